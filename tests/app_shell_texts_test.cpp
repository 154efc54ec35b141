// The texts of the main window: the text of its controls, the name preview, the wallet
// panel, the restored name, and the connect outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/shell_texts.h"
#include "app/wide_text.h"

namespace quillmere {
namespace {

// Checks the functions that turn typed text, a wallet view and a connect outcome into the strings
// the window shows or the work uses. They take plain values and return text or a bool, so the
// tests need neither controls nor a vault. Wide control text comes out as UTF-8, and unusable
// input gives an empty string, a placeholder or a default sentence.
TEST(ControlText, TrimsButKeepsInnerSpaces) {
  EXPECT_EQ(controlTextOf(L"  Jane Doe \r\n"), "Jane Doe");
  EXPECT_EQ(controlTextOf(L""), "");
}

// Spaces go everywhere, since a password may be shown in groups of four, but tabs and line ends go
// only at the ends: the tab inside "a\tb" stays. Letters beyond ASCII become UTF-8, so U+20AC
// turns into three bytes.
TEST(ControlText, APasswordLosesEverySpaceButNothingElse) {
  const struct {
    const wchar_t* field;
    const char* pass;
  } cases[] = {
      {L" abcd EFGH ijkl MNOP qrst UVWX \r\n", "abcdEFGHijklMNOPqrstUVWX"},
      {L"\t a\tb \n", "a\tb"},
      {L"p\x00E9ss w\x20ACrd", "p\xC3\xA9ssw\xE2\x82\xACrd"},
      {L"   ", ""},
      {L"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string_view(passwordOfControlText(c.field)), c.pass) << c.pass;
}

// Both halves must be usable or the whole placeholder appears. A site may be a bare host or an
// https URL, of which only the lower-cased host is kept; http, a host without a dot and a name
// with an inner space all fall back.
TEST(NameHint, Table) {
  struct Case {
    const char* field;
    const char* site;
    const char* expected;
  } cases[] = {
      {"shop", "localhost", "name@your-site"},
      {"shop", "https://Shop.Test/blog", "shop@shop.test"},
      {"  News ", "shop.test", "news@shop.test"},
      {"", "shop.test", "name@your-site"},
      {"bad name", "shop.test", "name@your-site"},
      {"shop", "http://shop.test", "name@your-site"},
      {"shop", "", "name@your-site"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nameHintText(c.field, c.site), c.expected) << c.field << " / " << c.site;
}

TEST(JobAlias, TrimmedAndLowerCasedAsciiOnly) {
  EXPECT_EQ(jobAlias("  Alice.B "), "alice.b");
  EXPECT_EQ(jobAlias("\xC3\x89va"), "\xC3\x89va");
}

TEST(WalletPanel, ConnectedUnboundAndWithoutHouseLabel) {
  WalletView view{true, "1Addr", "02key", "alice@kivo.example"};
  WalletPanelTexts t = walletPanelTexts(view, "shop@shop.test, news@shop.test");
  EXPECT_EQ(t.house, "alice@kivo.example");
  EXPECT_EQ(t.address, "1Addr");
  EXPECT_EQ(t.kept, "Kivo kept shop@shop.test, news@shop.test");

  view.house_paymail.clear();
  t = walletPanelTexts(view, "");
  EXPECT_EQ(t.house, "No house paymail yet");
  EXPECT_EQ(t.kept, "");

  view.connected = false;  // names recorded on the PC are not shown for no wallet
  // The view still holds "1Addr" and its key here, so the blank address comes from the connected
  // flag alone.
  t = walletPanelTexts(view, "shop@shop.test");
  EXPECT_EQ(t.house, "Connect Kivo");
  EXPECT_EQ(t.address, "");
  EXPECT_EQ(t.kept, "");
}

TEST(RestoredName, RecordedNameBeatsTheStoredAlias) {
  EXPECT_EQ(restoredName("shop", "news@shop.test, other@shop.test"), "news");
  EXPECT_EQ(restoredName("shop", ""), "shop");
  EXPECT_EQ(restoredName("shop", "no at sign"), "shop");
  EXPECT_EQ(restoredName("", ""), "");
}

// Only the status decides, and only with a text that a connect worker posted beside it.
TEST(ConnectResult, SuccessIsTheConnectedStatusWithAPostedText) {
  // An empty text still counts as posted, because only a null pointer means that none came. The
  // status is a plain integer here, so values outside the enum have to be refused too.
  const std::string none;
  const std::string denied = "error: connect denied in Kivo.";
  const auto status = [](ConnectStatus s) { return static_cast<std::uintptr_t>(s); };
  struct Case {
    std::uintptr_t status;
    const std::string* text;
    bool succeeded;
  } cases[] = {
      {status(ConnectStatus::Connected), &none, true},
      {status(ConnectStatus::Connected), &denied, true},
      {status(ConnectStatus::Connected), nullptr, false},
      {status(ConnectStatus::Denied), &denied, false},
      {status(ConnectStatus::RequestNotWritten), &none, false},
      {status(ConnectStatus::TimedOut), &none, false},
      {status(ConnectStatus::Locked), &none, false},
      {status(ConnectStatus::NotLoaded), &none, false},
      {status(ConnectStatus::NotLoaded) + 1, &none, false},  // no status has this value
  };
  for (const Case& c : cases)
    EXPECT_EQ(connectSucceeded(c.status, c.text), c.succeeded) << c.status << " " << !c.text;
  // Any text that is not empty passes through unchanged, even "Success", as the wording has no say
  // in the outcome. Null and empty share one default.
  EXPECT_EQ(connectFailureText("Success"), "Success");
  EXPECT_EQ(connectFailureText(""), "Kivo did not connect.");
  EXPECT_EQ(connectFailureText(nullptr), "Kivo did not connect.");
  EXPECT_EQ(connectFailureText("error: connect denied in Kivo."), "error: connect denied in Kivo.");
}

// The ids are written as numbers, so renumbering a control means changing them here as well. Any
// other id gets an empty string.
TEST(BusyState, LabelsComeBackOnlyForTheWaitingButtons) {
  EXPECT_EQ(labelAfterWait(1001), "Connect");
  EXPECT_EQ(labelAfterWait(1005), "Install plugin");
  EXPECT_EQ(labelAfterWait(1006), "Publish");
  EXPECT_EQ(labelAfterWait(1007), "Remove");
  EXPECT_EQ(labelAfterWait(1002), "");
  EXPECT_EQ(labelAfterWait(0), "");
}

}  // namespace
}  // namespace quillmere
