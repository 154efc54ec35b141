// The texts the main window shows, worked out from plain values so that each rule is checked
// without a window: the status lines, the wallet panel, the name preview, the restored name
// and the labels the busy state gives and takes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vault/wallet_access.h"
#include "vault/wallet_view.h"

namespace quillmere {

namespace text {
inline constexpr char Title[] = "Quillmere";
inline constexpr char Subtitle[] = "A payment name beside your Kivo paymail.";
inline constexpr char AlreadyWorking[] = "Already working.";
inline constexpr char AlreadyConnected[] = "Already connected. Unbind to pick another wallet.";
inline constexpr char WaitingForKivo[] = "Waiting for Kivo to approve.";
inline constexpr char Connected[] = "Connected.";
inline constexpr char KivoDidNotConnect[] = "Kivo did not connect.";
inline constexpr char Unbound[] = "Unbound. Connect again to pick a wallet in Kivo.";
inline constexpr char Wait[] = "Wait...";
inline constexpr char ConnectKivo[] = "Connect Kivo";
inline constexpr char NoHousePaymail[] = "No house paymail yet";
inline constexpr char KivoKept[] = "Kivo kept ";
inline constexpr char NameHintEmpty[] = "name@your-site";
// Failing to start a worker has no sentence of the core's; this is the shell's own.
inline constexpr char CouldNotStart[] = "Could not start the work. Try again.";
}  // namespace text

// The buttons the busy state disables, in the order it walks them.
inline constexpr int BusyButtons[] = {1001, 1002, 1003, 1005, 1006, 1007};

// The text a button gets back when it stops reading "Wait...": empty for any other button.
std::string labelAfterWait(int buttonId);

// The alias a job works on: trimmed field text, ASCII letters lower-cased.
std::string jobAlias(std::string_view fieldText);

// NameHint for the field's text (trimmed here) and the site as typed.
std::string nameHintText(std::string_view fieldText, const std::string& site);

struct WalletPanelTexts {
  std::string house, address, kept;
};

// keptNames is the line of names recorded for the wallet (names joined by ", ").
WalletPanelTexts walletPanelTexts(const WalletView& view, const std::string& keptNames);

// The name NameEdit gets back: the alias of the first recorded name when the line of names
// has an "@", else the stored alias; empty leaves the field as it is.
std::string restoredName(const std::string& storedAlias, const std::string& keptNames);

// Whether a finished connect connected: status is the ConnectStatus the message carries, text
// the text posted with it, null when none was (the message did not come from a connect
// worker, so its status vouches for nothing).
bool connectSucceeded(std::uintptr_t status, const std::string* text);

// The status line after a connect that did not succeed.
std::string connectFailureText(const char* result);

}  // namespace quillmere
