// kivo-sim: a stand-in for the Kivo wallet program, for tests, demos and trying things by
// hand. It keeps a Kivo vault below the data root the way Kivo does (registry under the
// vault lock, whole files replaced atomically) and answers the program's connect requests.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

#include "core/ascii_text.h"
#include "core/secure_wipe.h"
#include "tools/kivo-sim/command_line.h"
#include "tools/kivo-sim/connect_answers.h"
#include "tools/kivo-sim/kivo_window.h"
#include "tools/kivo-sim/wallet_create.h"
#include "tools/kivo-sim/wallet_edit.h"
#include "tools/kivo-sim/wallet_lock.h"
#include "vault/data_root.h"
#include "vault/vault_lock.h"

using namespace quillmere;
using namespace quillmere::kivosim;

namespace {

// Turns a command line into one action and an exit status. main takes the first word as the
// command and hands the rest, as an ArgReader cursor, to one run function, which reads its words
// to the end before it acts, so a bad command line changes nothing. The run functions then call
// the wallet, connect or window code and translate its outcome. Results go to standard output and
// complaints to standard error, so a script can read the two apart.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitTimedOut = 3;
constexpr int ExitNoWindow = 4;

constexpr const char* UsageText = R"(usage: kivo-sim <command> [options]

A stand-in for the Kivo wallet program. It works on the vault of the data root, found as the
program finds it: $LOCALAPPDATA/Orbisdale when LOCALAPPDATA is set and not empty, else
$XDG_DATA_HOME/Orbisdale, else ~/.local/share/Orbisdale.

Commands:
  create WALLET...        add wallets to the vault and register them in wallets.json;
                          prints the id of each new wallet on a line of its own
  single WALLET           write the older single-wallet file orbisdale_kivo.json (never
                          replaces one); WALLET without --id, --name and --active
  set TARGET CHANGE...    change members of a wallet file, keeping every other member
  lock TARGET [--password PASSWORD] [--companion]
                          --password: replace the wallet file by its sealed document
                          (AES-256-GCM, key from PBKDF2-HMAC-SHA256 of the password);
                          --companion: create the companion file wallet.json.seal
  unlock TARGET [--password PASSWORD]
                          restore the plain wallet file of a sealed one, remove the companion
  answer MODE [options]   answer connect requests as they arrive in <data root>/connect
  window [options]        show Kivo's window (class OrbisdaleKivoShell) and count the
                          registered messages "Orbisdale.PaynameAccepted" posted to it
  hold FILE DURATION      open FILE the way Kivo opens its files (shared for reading and
                          writing, not for deleting) and keep it open for DURATION; prints
                          "held" once it is open and "released" when it lets go
  hold-lock DURATION [--after PATH]
                          take the vault lock as Kivo does before it changes wallets.json
                          (byte 0 of wallets.lock; waits while another holds it) and keep it
                          for DURATION; prints "locked" once held and "released" when it lets
                          go; --after: first wait until PATH exists
  folder                  print the folder kivo-sim runs from, found as the program finds
                          its own
  help                    show this text

Copied to Kivo's file name (Kivo, Kivo.exe) and started without arguments, as the program's
launcher starts Kivo, it shows Kivo's window as "window --report kivo-window.txt
--close-after 1" would, the report in the folder it was started in.

WALLET begins with one of
  --mnemonic "WORDS"      a mnemonic wallet from 12 BIP39 words
  --priv HEX              a key-only wallet from a 64-hex-digit private key
and may go on with
  --pub HEX               key-only: the public key to store (66 hex digits)
  --address ADDRESS       key-only: the address to store
  --paymail LABEL         the wallet's paymail
  --id ID                 the wallet id (default: a fresh one, unique in the vault)
  --name NAME             the display name (default: "Wallet N")
  --active                make it the vault's active wallet

TARGET is --wallet ID (wallets/ID/wallet.json) or --single (orbisdale_kivo.json).
CHANGE is one of
  --recv N,N,N,N,N,N      the six receive counters
  --paymail LABEL         set the paymail      --no-paymail       remove it
  --ord-avatar TEXT       set the avatar       --no-ord-avatar    remove it

MODE is what each request gets:
  approve WALLET_ID       {"ok": true, "wallet_id": WALLET_ID}
  approve                 {"ok": true}
  deny                    {"ok": false}
  silent                  no reply, but the request counts as answered
  raw TEXT                TEXT, byte for byte, as the reply file
answer options (DURATION is a number with ms or s: 50ms, 1.5s):
  --count N               requests to answer before exiting, 0 for no limit (default 1)
  --timeout DURATION      exit after this long, 0s for no limit (default 30s)
  --poll DURATION         how often to look at the folder (default 50ms)
  --delay DURATION        wait before each answer (default 0ms)
Requests already waiting when it starts are answered too. For each request it prints
"<request id> <answer>" (approved [ID], denied, silent, raw) and flushes.

window options:
  --report FILE           rewrite FILE whole once the window is up and after each change:
                          "accepted N" and "window normal" or "window minimised", two lines
  --minimised             start minimised
  --close-after N         close after N messages (0: as soon as the window is up)
  --timeout DURATION      close after this long, 0s for no limit (default 30s)
At exit it prints "accepted N".

Exit status: 0 done, 1 failed, 2 bad command line, 3 answer or window reached its time
limit, 4 no window on this system (window).
)";

// For mistakes in the arguments, found before any work was started. Callers return its result
// directly, which makes it the exit status 2.
int usageError(const std::string& message) {
  std::fprintf(stderr, "kivo-sim: %s (kivo-sim help shows the usage)\n", message.c_str());
  return ExitUsage;
}

// For work that was tried and did not succeed, exit status 1. Unlike usageError it does not point
// to the help text.
int failure(const std::string& message) {
  std::fprintf(stderr, "kivo-sim: %s\n", message.c_str());
  return ExitFailed;
}

// Reads WALLET descriptions until the arguments end. Registry members (--id, --name,
// --active) are taken only when forRegistry is set.
bool readWallets(ArgReader& reader, bool forRegistry, std::vector<NewWallet>& wallets,
                 std::string& error) {
  // Options belong to the latest wallet begun. In "--mnemonic W --name A --priv K --active" the
  // name A goes to the first wallet and the active mark to the second. When this returns false,
  // wallets may already hold keys, so the caller has to wipe them in that case too.
  while (!atEnd(reader)) {
    const std::string flag = take(reader);
    std::string value;
    // The value is taken before the option is looked up, so an unknown word at the very end is
    // reported as lacking its value.
    const bool takesValue = flag != "--active";
    if (takesValue && !takeValue(reader, flag, value, error)) return false;
    if (flag == "--mnemonic" || flag == "--priv") {
      // The kind of a wallet is told by which of the two it holds.
      if (value.empty()) {
        error = flag + " needs a value";
        return false;
      }
      // The new entry comes first so that the next line can choose the member of wallets.back()
      // that receives the value.
      wallets.emplace_back();
      (flag == "--mnemonic" ? wallets.back().mnemonic : wallets.back().priv) = value;
      // The wallet holds its own copy by now. This one would otherwise leave the words or the key
      // in freed memory.
      wipeString(value);
      continue;
    }
    // For the single-wallet file the registry options fall through to the unknown option error,
    // --active among them.
    const bool known = flag == "--pub" || flag == "--address" || flag == "--paymail" ||
                       (forRegistry && (flag == "--id" || flag == "--name" || flag == "--active"));
    if (!known) {
      error = "unknown option " + flag;
      return false;
    }
    // Without this check wallets.back() below would be called on an empty vector.
    if (wallets.empty()) {
      error = flag + " must follow --mnemonic or --priv";
      return false;
    }
    NewWallet& wallet = wallets.back();
    // A non-empty mnemonic marks the other kind of wallet. This works because an empty value was
    // refused when the wallet was begun.
    if ((flag == "--pub" || flag == "--address") && !wallet.mnemonic.empty()) {
      error = flag + " is only for key-only wallets";
      return false;
    }
    // One of these six matches at this point. An option given twice for the same wallet keeps its
    // last value.
    if (flag == "--pub") wallet.pub = value;
    if (flag == "--address") wallet.address = value;
    if (flag == "--paymail") wallet.paymail = value;
    if (flag == "--id") wallet.id = value;
    if (flag == "--name") wallet.name = value;
    if (flag == "--active") wallet.active = true;
  }
  // Callers may count on at least one wallet after success, and runSingle uses front() on that
  // ground.
  if (wallets.empty()) {
    error = "no wallet given (--mnemonic or --priv)";
    return false;
  }
  return true;
}

// Takes --wallet ID or --single when it is the next word; true when it did.
bool readTarget(ArgReader& reader, WalletTarget& target, bool& given, std::string& error) {
  // The word is left in place when it is no target, so the caller can read it as an option.
  const std::string& next = peek(reader);
  if (next != "--wallet" && next != "--single") return false;
  // A second target is an error even when it repeats the first. The result is still true, so
  // callers must look at error before they go on.
  if (given) {
    error = "give one TARGET only (--wallet ID or --single)";
    return true;
  }
  given = true;
  if (take(reader) == "--single") {
    target.single = true;
    return true;
  }
  // The result can be dropped because a missing ID sets error, which both callers check after a
  // true result. That needs error to be empty on entry, and it is, since they return at the first
  // error.
  takeValue(reader, "--wallet", target.wallet_id, error);
  return true;
}

// Reads the wallets, creates them in one call and prints the new ids once that call has succeeded.
// A failure therefore prints no id, and a script never takes a partial list for a complete one.
int runCreate(ArgReader& reader) {
  std::vector<NewWallet> wallets;
  std::string error;
  if (!readWallets(reader, true, wallets, error)) {
    for (NewWallet& wallet : wallets) wipeNewWallet(wallet);
    return usageError(error);
  }
  std::vector<std::string> ids;
  const bool ok = createWallets(wallets, ids, error);
  // Done before the result is looked at, so that the failure path wipes the keys as well.
  for (NewWallet& wallet : wallets) wipeNewWallet(wallet);
  if (!ok) return failure(error);
  for (const std::string& id : ids) std::printf("%s\n", id.c_str());
  return ExitDone;
}

// Shares readWallets with create but without the registry options, and insists on exactly one
// wallet before anything is written.
int runSingle(ArgReader& reader) {
  std::vector<NewWallet> wallets;
  std::string error;
  bool ok = readWallets(reader, false, wallets, error);
  // readWallets already refuses none, so this catches two or more. Its own error is kept when it
  // failed.
  if (ok && wallets.size() != 1) {
    ok = false;
    error = "the single-wallet file holds one wallet";
  }
  if (!ok) {
    for (NewWallet& wallet : wallets) wipeNewWallet(wallet);
    return usageError(error);
  }
  ok = writeSingleWallet(wallets.front(), error);
  wipeNewWallet(wallets.front());
  return ok ? ExitDone : failure(error);
}

// Collects the changes in any order around the target and applies them in a single changeWallet
// call at the end. A mistake in a later option thus leaves the wallet file as it was.
int runSet(ArgReader& reader) {
  WalletTarget target;
  bool haveTarget = false;
  WalletChanges changes;
  std::string error;
  while (!atEnd(reader)) {
    if (readTarget(reader, target, haveTarget, error)) {
      if (!error.empty()) return usageError(error);
      continue;
    }
    const std::string flag = take(reader);
    std::string value;
    if (flag == "--no-paymail") {
      // Assigning an empty optional is how a removal is told from a member nobody mentioned. The
      // last option wins: "--no-paymail --paymail x" sets x, and the other order removes it.
      changes.paymail = std::optional<std::string>();
    } else if (flag == "--no-ord-avatar") {
      changes.ord_avatar = std::optional<std::string>();
    } else if (flag == "--recv" || flag == "--paymail" || flag == "--ord-avatar") {
      if (!takeValue(reader, flag, value, error)) return usageError(error);
      if (flag == "--paymail") changes.paymail = value;
      if (flag == "--ord-avatar") changes.ord_avatar = value;
      if (flag == "--recv") {
        // Parsed into a local array first, so changes.recv is set only from a complete list.
        // "0,4,0,0,0,9" gives recv[1] = 4 and recv[5] = 9, with the others 0.
        std::array<std::uint32_t, 6> recv{};
        if (!parseCounters(value, recv))
          return usageError("--recv takes six counters separated by commas, e.g. 0,4,0,0,0,9");
        changes.recv = recv;
      }
    } else {
      return usageError("unknown option " + flag);
    }
  }
  if (!haveTarget) return usageError("set needs --wallet ID or --single");
  // A target alone is refused here, so changeWallet is not called with nothing to change.
  if (!hasChanges(changes)) return usageError("set needs a change");
  return changeWallet(target, changes, error) ? ExitDone : failure(error);
}

// lock and unlock: TARGET and the options both take.
int runLockCommand(ArgReader& reader, bool locking) {
  WalletTarget target;
  bool haveTarget = false;
  LockRequest request;
  std::string error;
  while (!atEnd(reader)) {
    if (readTarget(reader, target, haveTarget, error)) {
      if (!error.empty()) return usageError(error);
      continue;
    }
    const std::string flag = take(reader);
    // Both commands accept a password, but --companion is known to lock alone. "unlock
    // --companion" ends in the unknown option error.
    if (flag == "--password") {
      std::string password;
      if (!takeValue(reader, flag, password, error)) return usageError(error);
      // The request keeps its own copy for the call below, so the local one is wiped at once.
      request.password = password;
      wipeString(password);
    } else if (locking && flag == "--companion") {
      request.companion = true;
    } else {
      return usageError("unknown option " + flag);
    }
  }
  if (!haveTarget) return usageError("give the wallet: --wallet ID or --single");
  // unlock may go without a password, and unlockWallet is then given an empty optional. lock with
  // neither option would have nothing to do.
  if (locking && !request.password && !request.companion)
    return usageError("lock needs --password, --companion or both");
  const bool ok =
      locking ? lockWallet(target, request, error) : unlockWallet(target, request.password, error);
  // Wiped after the call whether it succeeded or not, and before the error is printed.
  if (request.password) wipeString(*request.password);
  return ok ? ExitDone : failure(error);
}

// The mode comes first and decides whether a further word belongs to it; the rest are options with
// a value each. The options start from the defaults of AnswerOptions, so "answer deny" alone
// answers one request and gives up after 30 seconds.
int runAnswer(ArgReader& reader) {
  AnswerOptions options;
  std::string error;
  const std::string mode = take(reader);
  if (mode == "approve") {
    options.mode = AnswerMode::ApproveNoWallet;
    // The wallet id is optional, so the next word counts as one unless it begins with two dashes.
    // "approve --count 2" therefore approves without a wallet.
    if (!atEnd(reader) && !peek(reader).starts_with("--")) {
      options.mode = AnswerMode::ApproveWallet;
      options.wallet_id = take(reader);
      // An id that fails the check is refused here instead of being written into a reply. Raw mode
      // is the way to send such an id on purpose.
      if (!isUsableWalletId(options.wallet_id))
        return usageError("\"" + options.wallet_id +
                          "\" is not a wallet id (use raw for replies the program must refuse)");
    }
  } else if (mode == "deny") {
    options.mode = AnswerMode::Deny;
  } else if (mode == "silent") {
    options.mode = AnswerMode::Silent;
  } else if (mode == "raw") {
    options.mode = AnswerMode::Raw;
    if (!takeValue(reader, "raw", options.raw_text, error)) return usageError(error);
  } else {
    // An empty word here means that the arguments ended after the command.
    return usageError(mode.empty() ? "answer needs a MODE"
                                   : "unknown answer mode \"" + mode + "\"");
  }
  while (!atEnd(reader)) {
    const std::string flag = take(reader);
    std::string value;
    // Each option of answer takes a value, so it can be read before the option is known.
    if (!takeValue(reader, flag, value, error)) return usageError(error);
    if (flag == "--count") {
      if (!parseCounter(value, options.count)) return usageError("--count takes a number");
      continue;
    }
    // Picks the member to fill, so that one parse and one error message serve all three durations.
    // A null pointer marks an unknown option.
    std::chrono::milliseconds* duration = flag == "--timeout" ? &options.time_limit
                                          : flag == "--poll"  ? &options.poll_interval
                                          : flag == "--delay" ? &options.delay
                                                              : nullptr;
    if (!duration) return usageError("unknown option " + flag);
    if (!parseDuration(value, *duration))
      return usageError(flag + " takes a duration with ms or s, e.g. 50ms or 1.5s");
  }
  // A poll of "0s" is accepted, but without any sleep the watching loop would keep a processor
  // busy. One millisecond is the smallest step the type can hold.
  if (options.poll_interval.count() == 0) options.poll_interval = std::chrono::milliseconds(1);

  std::uint32_t answered = 0;
  switch (answerConnectRequests(options, answered, error)) {
    case AnswerOutcome::Done:
      return ExitDone;
    case AnswerOutcome::Failed:
      return failure(error);
    case AnswerOutcome::TimedOut:
      // With no limit on the count there is no total to show. With a count of 3 and one request
      // answered, the message says "1 of 3". Both cases exit with status 3, so an unlimited run
      // that reaches its time limit does not end with 0.
      if (options.count == 0)
        std::fprintf(stderr, "kivo-sim: time limit reached after answering %u requests\n",
                     answered);
      else
        std::fprintf(stderr, "kivo-sim: time limit reached after answering %u of %u requests\n",
                     answered, options.count);
      return ExitTimedOut;
  }
  // Reached if the outcome is none of the values above; each of those returns inside the switch.
  return ExitFailed;
}

// Fills WindowOptions and runs the window to its end. The final count goes to standard output when
// the window closed or timed out, but not when it failed.
int runWindow(ArgReader& reader) {
  WindowOptions options;
  std::string error;
  while (!atEnd(reader)) {
    const std::string flag = take(reader);
    // Handled before takeValue, which would otherwise swallow the next option as its value.
    if (flag == "--minimised") {
      options.start_minimised = true;
      continue;
    }
    std::string value;
    if (!takeValue(reader, flag, value, error)) return usageError(error);
    if (flag == "--report") {
      options.report_file = value;
    } else if (flag == "--close-after") {
      if (!parseCounter(value, options.close_after))
        return usageError("--close-after takes a number");
      // Needed because 0 is a meaningful count: "--close-after 0" closes at once, while leaving
      // the option out keeps the window until the time limit.
      options.close_after_given = true;
    } else if (flag == "--timeout") {
      if (!parseDuration(value, options.time_limit))
        return usageError("--timeout takes a duration with ms or s, e.g. 50ms or 1.5s");
    } else {
      return usageError("unknown option " + flag);
    }
  }
  std::uint32_t accepted = 0;
  const WindowOutcome outcome = runKivoWindow(options, accepted, error);
  // Has a status of its own so that a script can tell a system without such windows from a real
  // failure.
  if (outcome == WindowOutcome::NoWindow) {
    std::fprintf(stderr, "kivo-sim: %s\n", error.c_str());
    return ExitNoWindow;
  }
  if (outcome == WindowOutcome::Failed) return failure(error);
  std::printf("accepted %u\n", accepted);
  std::fflush(stdout);
  return outcome == WindowOutcome::TimedOut ? ExitTimedOut : ExitDone;
}

// The words are taken strictly in order, FILE and then DURATION, and all checks come before the
// file is opened.
int runHold(ArgReader& reader) {
  const std::string path = take(reader);
  std::chrono::milliseconds duration{};
  if (path.empty()) return usageError("hold needs FILE and DURATION");
  if (!parseDuration(take(reader), duration))
    return usageError("hold takes a duration with ms or s, e.g. 50ms or 1.5s");
  if (!atEnd(reader)) return usageError("hold takes FILE and DURATION only");
  // The vault lock's open is the one Kivo uses for its files too.
  const platform::LockFile file = platform::openLockFile(path);
  if (file == platform::InvalidLockFile) return failure("could not open " + path);
  std::printf("held\n");
  // Standard output is usually buffered when it goes to a pipe. Without the flush, whoever waits
  // for "held" would see it after the file had been let go.
  std::fflush(stdout);
  std::this_thread::sleep_for(duration);
  // Closed before "released" is printed, so a reader of that line finds the file no longer held by
  // this process.
  platform::closeLockFile(file);
  std::printf("released\n");
  std::fflush(stdout);
  return ExitDone;
}

// DURATION is the first word and --after may follow it. The wait for PATH comes before the lock is
// taken, because whoever makes PATH may need that lock to do so.
int runHoldLock(ArgReader& reader) {
  std::chrono::milliseconds duration{};
  if (!parseDuration(take(reader), duration))
    return usageError("hold-lock takes a duration with ms or s, e.g. 50ms or 1.5s");
  std::string after;
  std::string error;
  while (!atEnd(reader)) {
    const std::string flag = take(reader);
    if (flag != "--after") return usageError("unknown option " + flag);
    // A repeated --after replaces the earlier path, so the last one is waited for. That wait has
    // no time limit of its own.
    if (!takeValue(reader, flag, after, error)) return usageError(error);
  }
  // A program that takes the lock at its start is let through first when PATH is one it
  // makes under the lock: this waits for the lock behind it.
  while (!after.empty() && !platform::pathExists(after))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  acquireVaultLock();
  // acquireVaultLock gives no result here, so success is read from the lock's file handle. The
  // release on this path pairs with the acquire even though no file is held.
  if (vaultLock().file == platform::InvalidLockFile) {
    releaseVaultLock();
    return failure("could not lock " + dataRoot() + "/wallets.lock");
  }
  std::printf("locked\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(duration);
  // Let go before the line is printed, so that "released" is true by the time another program
  // reads it.
  releaseVaultLock();
  std::printf("released\n");
  std::fflush(stdout);
  return ExitDone;
}

int runFolder(ArgReader& reader) {
  if (!atEnd(reader)) return usageError("folder takes no options");
  const std::string folder = platform::programFolder();
  // An empty folder is treated as a failure, so a script does not read a blank line as a path.
  if (folder.empty()) return failure("the program folder is not known");
  std::printf("%s\n", folder.c_str());
  return ExitDone;
}

// Whether this program runs under Kivo's own file name.
bool runsAsKivo(const std::string& argv0) {
  std::string name = argv0;
  // Both separators are looked for, whatever the system. "C:\Apps\Kivo.exe" is cut after index 7
  // and lowered to "kivo.exe", which matches, while "bin/kivo-sim" gives "kivo-sim" and does not.
  // A name without a separator is compared whole.
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  name = toLowerAscii(name);
  return name == "kivo" || name == "kivo.exe";
}

}  // namespace

// Chooses between the two ways of being started, as Kivo itself or as a tool with commands. The
// exit status of the chosen run function is returned unchanged.
int main(int argc, char** argv) {
  // UTF-8 whatever the code page: a FILE of "hold" may be below a profile folder of any name.
  const std::vector<std::string> args = platform::commandLineArguments(argc, argv);
  // A size of 1 means the program's name and nothing else. With any argument, a copy named Kivo
  // behaves as kivo-sim.
  if (args.size() == 1 && runsAsKivo(args[0])) {
    // Goes through the same option parsing as the window command. No --timeout is given, so the 30
    // second default applies, and the relative report path is resolved against the current folder.
    ArgReader asKivo{{"--report", "kivo-window.txt", "--close-after", "1"}, 0};
    return runWindow(asKivo);
  }
  // Skips the program's name. The test for an empty list keeps the start from moving past the end.
  ArgReader reader{std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()), 0};
  const std::string command = take(reader);
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(UsageText, stdout);
    return ExitDone;
  }
  if (command == "create") return runCreate(reader);
  if (command == "single") return runSingle(reader);
  if (command == "set") return runSet(reader);
  if (command == "lock") return runLockCommand(reader, true);
  if (command == "unlock") return runLockCommand(reader, false);
  if (command == "answer") return runAnswer(reader);
  if (command == "window") return runWindow(reader);
  if (command == "hold") return runHold(reader);
  if (command == "hold-lock") return runHoldLock(reader);
  if (command == "folder") return runFolder(reader);
  // Told apart from an unknown command so that the message does not quote an empty word.
  if (command.empty()) return usageError("no command given");
  return usageError("unknown command \"" + command + "\"");
}
