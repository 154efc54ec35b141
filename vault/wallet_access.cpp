#include "vault/wallet_access.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "core/ascii_text.h"
#include "quillmere/build_config.h"
#include "vault/app_binding.h"
#include "vault/connect_exchange.h"
#include "vault/house_registry.h"
#include "vault/kivo_launcher.h"
#include "vault/vault_registry.h"
#include "vault/wallet_file.h"
#include "vault/wallet_mutex.h"
#include "vault/wallet_view.h"
#include "wallet/sealed.h"
#include "wallet/wallet_state.h"

namespace quillmere {

namespace {

// Set by an unbind that found the wallet mutex taken; whoever holds the mutex carries the
// unbind out as it lets go, so the button that asked never waits for a load or a connect
// that may itself be waiting for Kivo's vault lock.
std::atomic<bool>& unbindWanted() {
  static std::atomic<bool> wanted{false};
  return wanted;
}

// The caller holds the wallet mutex.
void unbindNow() {
  clearBinding();
  unloadWallet();
  publishWalletView();
}

// Carries out a wanted unbind if the mutex is free; one taken by another thread is left to
// that thread's release. The caller does not hold the wallet mutex.
void unbindIfWanted() {
  while (unbindWanted().load()) {
    std::unique_lock lock(walletMutex(), std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (unbindWanted().exchange(false)) unbindNow();
  }
}

// The wallet mutex for a scope. A wanted unbind is carried out before the work (so nothing
// works on a wallet already given up) and after it (so a load that was under way when the
// unbind came ends unbound). The recheck after the unlock closes the gap in which an unbind
// found the mutex taken just as it was being given back.
class WalletLock {
 public:
  explicit WalletLock(std::recursive_mutex& mutex) : mutex_(mutex) {
    mutex_.lock();
    if (unbindWanted().exchange(false)) unbindNow();
  }
  ~WalletLock() {
    if (unbindWanted().exchange(false)) unbindNow();
    mutex_.unlock();
    unbindIfWanted();
  }
  WalletLock(const WalletLock&) = delete;
  WalletLock& operator=(const WalletLock&) = delete;

 private:
  std::recursive_mutex& mutex_;
};

}  // namespace

std::string normalisePaymailLabel(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == '@' || text[begin] == '$' || text[begin] == ' ')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\r' || text[end - 1] == '\n'))
    --end;
  std::string label = text.substr(begin, end - begin);
  const std::size_t at = label.find('@');
  if (at != std::string::npos) label.resize(at);
  return toLowerAscii(label);
}

void unloadWallet() {
  wipeWalletState(walletState());
}

void ensureHousePaymail() {
  WalletState& state = walletState();
  if (!state.is_hd || state.identity_pub_hex.empty()) return;
  // The registry keeps a label in its own form ("ann+1" is claimed as "ann1"), and that form
  // is the label everywhere: the site and the vault must name the label the registry holds.
  state.paymail = normaliseHouseLabel(normalisePaymailLabel(state.paymail));
  bool fromRegistry = false;
  if (state.paymail.empty()) {
    state.paymail = labelForIdentity(state.identity_pub_hex);
    if (state.paymail.empty()) return;
    fromRegistry = true;
  }
  // A label the registry refuses (taken, over quota) is still this wallet's label here.
  claimHouseLabel(state.paymail, state.identity_pub_hex, state.payment_address);
  setWalletName(appBinding().bound_wallet_id, state.paymail);
  if (fromRegistry) saveWallet();
}

void refreshAfterConnect() {
  refreshWallet();
  ensureHousePaymail();
  const WalletState& state = walletState();
  if (!state.identity_pub_hex.empty()) syncAvatar(state.identity_pub_hex, state.ord_avatar);
}

ConnectResult connectWallet(ConnectTiming timing) {
  {
    WalletLock lock(walletMutex());
    if (!appBinding().bound_wallet_id.empty() && loadWallet()) {
      refreshAfterConnect();
      publishWalletView();
      return {ConnectStatus::Connected, {}};
    }
  }

  const std::string requestId = writeConnectRequest();
  if (requestId.empty())
    return {ConnectStatus::RequestNotWritten, "error: could not write connect request."};
  launchKivo();
  bool waitedForWholeReply = false;
  for (int attempt = 0;; ++attempt) {
    if (attempt == timing.polls)
      return {ConnectStatus::TimedOut,
              "error: Kivo did not approve in time. Open Kivo.exe and try Connect again."};
    std::this_thread::sleep_for(timing.interval);
    bool unparsed = false;
    const ConnectReply reply = pollConnectReply(requestId, unparsed);
    if (reply == ConnectReply::Approved) break;
    if (reply == ConnectReply::Pending) continue;
    // Kivo may be caught halfway through writing its reply: one that does not parse yet gets
    // the next poll before it counts as a refusal.
    if (unparsed && !waitedForWholeReply) {
      waitedForWholeReply = true;
      continue;
    }
    return {ConnectStatus::Denied, "error: connect denied in Kivo."};
  }

  WalletLock lock(walletMutex());
  unloadWallet();
  const bool loaded = loadWallet();
  if (loaded) refreshAfterConnect();
  publishWalletView();
  if (!loaded) {
    if (walletIsSealed(walletFilePath()))
      return {ConnectStatus::Locked, "error: This wallet is locked. Open it in Kivo."};
    return {ConnectStatus::NotLoaded, "error: approved, but the wallet would not load."};
  }
  return {ConnectStatus::Connected, {}};
}

void unbindWallet() {
  unbindWanted().store(true);
  unbindIfWanted();
}

// A load that read the file settles the house label (a claim in the house registry and the
// wallet's name in the vault registry, which may wait for the vault lock), so the loads after
// it only read. The window's copy follows either way; what the caller gets is what was
// published, before a wanted unbind is carried out as the lock goes.
WalletRead loadBoundWallet() {
  WalletLock lock(walletMutex());
  const WalletState& state = walletState();
  const bool wasLoaded = !state.payment_priv_hex.empty() && !state.payment_address.empty();
  const bool loaded = loadWallet();
  if (loaded && !wasLoaded) ensureHousePaymail();
  WalletRead read;
  read.view = publishWalletView();
  if (read.view.connected)
    read.status = WalletLoad::Connected;
  else if (loaded)  // a mnemonic wallet is connected only while it is bound
    read.status = state.is_hd ? WalletLoad::Unbound : WalletLoad::KeyOnly;
  else
    read.status =
        appBinding().bound_wallet_id.empty() ? WalletLoad::Unbound : WalletLoad::Unreadable;
  return read;
}

}  // namespace quillmere
