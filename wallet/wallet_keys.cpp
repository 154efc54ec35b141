/*
 * Turns a mnemonic into hex keys and addresses by way of a seed, a master key and a five-step
 * path. The caller's KeyCache carries the seed and master from one derivation to the next, so the
 * slow PBKDF2 step is not repeated for each key. deriveWalletKeys runs the payment, identity and
 * ordinals paths through the same routine, and intermediate private keys are wiped once their
 * public side is known.
 */
#include "wallet/wallet_keys.h"

#include <algorithm>

#include "core/hex.h"
#include "core/secure_wipe.h"
#include "wallet/bip32.h"
#include "wallet/bip39.h"
#include "wallet/secp256k1.h"

namespace quillmere {

namespace {

// Adding HardenedIndex marks a path step as hardened, written 44' in path notation; the last two
// steps of each path below are passed without it.
constexpr std::uint32_t Purpose = HardenedIndex + 44;
constexpr std::uint32_t CoinType = HardenedIndex + 236;
constexpr std::uint32_t PaymentAccount = HardenedIndex + 1;
constexpr std::uint32_t OrdinalsAccount = HardenedIndex + 5;
constexpr std::uint32_t IdentityAccount = HardenedIndex + 100;

// Makes sure the cache holds a master key; PBKDF2 runs only when it holds no seed either.
bool fillKeyCache(std::string_view mnemonic, KeyCache& cache) {
  // A cached master is used without looking at the mnemonic, so a cache left from another mnemonic
  // would yield that wallet's keys.
  if (cache.master_valid) return true;
  if (mnemonic.empty()) return false;
  if (!cache.seed_valid) {
    if (!mnemonicToSeed(mnemonic, cache.seed)) return false;
    cache.seed_valid = true;
  }
  ExtendedKey master;
  if (!masterKeyFromSeed(cache.seed, master)) {
    wipeKeyCache(cache);
    return false;
  }
  cache.master_key = master.key;
  cache.master_chain = master.chain;
  cache.master_valid = true;
  wipeExtendedKey(master);
  return true;
}

bool derivePrivateAlongPath(const KeyCache& cache, const KeyPath& path, std::string& privateHex) {
  // Works on a copy, so the cached master stays intact for the next path.
  ExtendedKey current{cache.master_key, cache.master_chain};
  for (std::uint32_t index : path) {
    // In place: the parent's private part is overwritten as soon as its child exists.
    if (!deriveChildPrivate(current, index, current)) return false;
  }
  privateHex = hexEncode(current.key);
  wipeExtendedKey(current);
  return true;
}

// derivePathKeys for a key of which only the public side is kept.
bool derivePublicOnly(std::string_view mnemonic, KeyCache& cache, const KeyPath& path,
                      std::string& publicHex, std::string& address) {
  std::string privateHex;
  const bool ok = derivePathKeys(mnemonic, cache, path, privateHex, publicHex, address);
  wipeString(privateHex);
  return ok;
}

}  // namespace

void wipeKeyCache(KeyCache& cache) {
  if (cache.seed_valid) wipeArray(cache.seed);
  wipeArray(cache.master_key);
  wipeArray(cache.master_chain);
  cache.seed_valid = false;
  cache.master_valid = false;
}

bool derivePathKeys(std::string_view mnemonic, KeyCache& cache, const KeyPath& path,
                    std::string& privateHex, std::string& publicHex, std::string& address) {
  wipeString(privateHex);
  publicHex.clear();
  address.clear();
  // The order matters: each step needs the result of the one before, and the first failure skips
  // the rest.
  bool ok = fillKeyCache(mnemonic, cache) && derivePrivateAlongPath(cache, path, privateHex) &&
            publicKeyFromPrivateHex(privateHex, publicHex);
  if (ok) {
    address = p2pkhAddressFromPublicHex(publicHex);
    ok = !address.empty();
  }
  if (!ok) {
    wipeString(privateHex);
    publicHex.clear();
    address.clear();
  }
  return ok;
}

void wipeWalletKeys(WalletKeys& keys) {
  wipeString(keys.payment_priv_hex);
  keys = WalletKeys{};
}

bool deriveWalletKeys(std::string_view mnemonic, KeyCache& cache, std::uint32_t recv1,
                      std::uint32_t recv5, std::uint32_t show, WalletKeys& keys) {
  wipeWalletKeys(keys);
  // With show 7 and recv1 3 the index is 3; with show 2 it stays 2.
  const std::uint32_t index = std::min(show, recv1);
  // The first derivation fills the cache, and the identity and ordinals paths then start from its
  // master.
  const bool ok =
      derivePathKeys(mnemonic, cache, {Purpose, CoinType, PaymentAccount, 0, index},
                     keys.payment_priv_hex, keys.payment_pub_hex, keys.payment_address) &&
      derivePublicOnly(mnemonic, cache, {Purpose, CoinType, IdentityAccount, 0, 0},
                       keys.identity_pub_hex, keys.identity_address);
  if (!ok) {
    wipeWalletKeys(keys);
    return false;
  }
  // Set only after both required keys exist, so a failed call leaves show at 0.
  keys.show = index;
  std::string ordinalsPublicHex;
  if (!derivePublicOnly(mnemonic, cache, {Purpose, CoinType, OrdinalsAccount, 0, recv5},
                        ordinalsPublicHex, keys.ordinals_address))
    keys.ordinals_address.clear();
  return true;
}

}  // namespace quillmere
