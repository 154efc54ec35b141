/*
 * Derives private keys down a BIP32 tree, one step per call. A seed gives the master key; a child
 * comes from an HMAC, keyed with the parent's chain code, over the parent's key data and the
 * index. The left half of that HMAC is added to the parent key and the right half becomes the
 * child's chain code. A path is walked by feeding each result into the next call. Buffers that
 * held secrets are wiped before returning, and the big numbers are cleared as they are freed.
 */
#include "wallet/bip32.h"

#include <algorithm>
#include <memory>
#include <string>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/hex.h"
#include "core/secure_wipe.h"
#include "wallet/secp256k1.h"

namespace quillmere {

namespace {

struct BnClearFree {
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Bignum = std::unique_ptr<BIGNUM, BnClearFree>;

using Hmac512 = std::array<std::uint8_t, 64>;

bool hmacSha512(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                Hmac512& mac) {
  unsigned int length = 0;
  return HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
              mac.data(), &length) != nullptr &&
         length == mac.size();
}

// Most significant byte first, as BIP32 serialises an index: 44' is 0x8000002C and is written as
// 80 00 00 2C.
void putIndex(std::uint32_t index, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(index >> 24);
  out[1] = static_cast<std::uint8_t>(index >> 16);
  out[2] = static_cast<std::uint8_t>(index >> 8);
  out[3] = static_cast<std::uint8_t>(index);
}

// Fills data with the HMAC input of the child: the parent's compressed public key for a
// normal child, a zero byte and the private key for a hardened one, then the index.
bool childHmacData(const ExtendedKey& parent, std::uint32_t index,
                   std::array<std::uint8_t, 37>& data) {
  if (index >= HardenedIndex) {
    data[0] = 0;
    std::copy(parent.key.begin(), parent.key.end(), data.begin() + 1);
  } else {
    std::string keyHex = hexEncode(parent.key);
    std::string publicHex;
    const bool ok = publicKeyFromPrivateHex(keyHex, publicHex);
    wipeString(keyHex);
    if (!ok) return false;
    const Bytes point = hexDecode(publicHex);
    if (point.size() != 33) return false;
    std::copy(point.begin(), point.end(), data.begin());
  }
  // Both branches fill bytes 0 to 32, so the index takes bytes 33 to 36, the last four of the 37.
  putIndex(index, data.data() + 33);
  return true;
}

// child key = (IL + parent key) mod n, refusing IL >= n and a zero result.
bool addToParentKey(const std::uint8_t* il, const ExtendedKey& parent,
                    std::array<std::uint8_t, 32>& childKey) {
  const EC_GROUP* group = secp256k1Group();
  if (!group) return false;
  const BIGNUM* order = EC_GROUP_get0_order(group);
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_secure_new());
  Bignum tweak(BN_secure_new());
  Bignum parentKey(BN_secure_new());
  Bignum sum(BN_secure_new());
  if (!order || !ctx || !tweak || !parentKey || !sum) return false;
  if (!BN_bin2bn(il, 32, tweak.get()) || BN_cmp(tweak.get(), order) >= 0) return false;
  if (!BN_bin2bn(parent.key.data(), static_cast<int>(parent.key.size()), parentKey.get()))
    return false;
  if (BN_mod_add(sum.get(), tweak.get(), parentKey.get(), order, ctx.get()) != 1) return false;
  if (BN_is_zero(sum.get())) return false;
  // Padded to the full 32 bytes, because a plain conversion drops leading zeros: a sum of 5 must
  // come out as 31 zero bytes and then 05.
  return BN_bn2binpad(sum.get(), childKey.data(), static_cast<int>(childKey.size())) ==
         static_cast<int>(childKey.size());
}

}  // namespace

void wipeExtendedKey(ExtendedKey& key) {
  wipeArray(key.key);
  wipeArray(key.chain);
}

bool masterKeyFromSeed(std::span<const std::uint8_t> seed, ExtendedKey& master) {
  static constexpr std::string_view Salt = "Bitcoin seed";
  Hmac512 mac;
  const bool ok =
      hmacSha512({reinterpret_cast<const std::uint8_t*>(Salt.data()), Salt.size()}, seed, mac);
  if (ok) {
    std::copy_n(mac.begin(), 32, master.key.begin());
    std::copy_n(mac.begin() + 32, 32, master.chain.begin());
  } else {
    wipeExtendedKey(master);
  }
  wipeArray(mac);
  return ok;
}

bool deriveChildPrivate(const ExtendedKey& parent, std::uint32_t index, ExtendedKey& child) {
  std::array<std::uint8_t, 37> data{};
  Hmac512 mac{};
  // Built apart from child, which may be the same object as parent: the parent's key must stay
  // whole until the sum is made, and child changes only once the outcome is known.
  ExtendedKey result;
  // Each step needs the output of the one before it, so the chain stops at the first failure.
  bool ok = childHmacData(parent, index, data) && hmacSha512(parent.chain, data, mac) &&
            addToParentKey(mac.data(), parent, result.key);
  if (ok) std::copy_n(mac.begin() + 32, 32, result.chain.begin());
  wipeArray(data);
  wipeArray(mac);
  if (ok)
    child = result;
  else
    wipeExtendedKey(child);
  wipeExtendedKey(result);
  return ok;
}

}  // namespace quillmere
