/*
 * Works out the main window's wording from plain arguments, without touching a window or keeping
 * state. The name preview and the job alias go through the same normalising step, so the preview
 * shows the name in the form a job uses.
 */
#include "app/shell_texts.h"

#include "core/ascii_text.h"
#include "paymail/paymail_name.h"
#include "site/site_url.h"

namespace quillmere {

std::string labelAfterWait(int buttonId) {
  switch (buttonId) {
    case 1001: return "Connect";
    case 1005: return "Install plugin";
    case 1006: return "Publish";
    case 1007: return "Remove";
    default: return {};
  }
}

std::string jobAlias(std::string_view fieldText) {
  return toLowerAscii(trimSpaces(fieldText));
}

std::string nameHintText(std::string_view fieldText, const std::string& site) {
  const std::string alias = jobAlias(fieldText);
  const SiteUrl url = normaliseSite(site);
  // Both halves must be usable: a site host without a dot, such as localhost, gets the placeholder
  // even when the alias is valid.
  if (isPaymailAlias(alias) && url.ok && url.host.find('.') != std::string::npos)
    return alias + "@" + url.host;
  return text::NameHintEmpty;
}

WalletPanelTexts walletPanelTexts(const WalletView& view, const std::string& keptNames) {
  if (!view.connected) return {text::ConnectKivo, {}, {}};
  WalletPanelTexts texts;
  texts.house = view.house_paymail.empty() ? std::string(text::NoHousePaymail) : view.house_paymail;
  texts.address = view.payment_address;
  if (!keptNames.empty()) texts.kept = text::KivoKept + keptNames;
  return texts;
}

std::string restoredName(const std::string& storedAlias, const std::string& keptNames) {
  const std::size_t at = keptNames.find('@');
  if (!keptNames.empty() && at != std::string::npos) return keptNames.substr(0, at);
  return storedAlias;
}

bool connectSucceeded(std::uintptr_t status, const std::string* text) {
  return text != nullptr && status == static_cast<std::uintptr_t>(ConnectStatus::Connected);
}

std::string connectFailureText(const char* result) {
  if (result == nullptr || *result == '\0') return text::KivoDidNotConnect;
  return result;
}

}  // namespace quillmere
