#include "wallet/secp256k1.h"

#include <array>
#include <cstdint>
#include <memory>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include "core/base58.h"
#include "core/digests.h"
#include "core/hex.h"
#include "core/secure_wipe.h"

namespace quillmere {

namespace {

struct EcPointFree {
  void operator()(EC_POINT* point) const { EC_POINT_free(point); }
};
struct BnClearFree {
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

constexpr std::size_t PrivateKeyBytes = 32;
constexpr std::size_t CompressedPointBytes = 33;

}  // namespace

const EC_GROUP* secp256k1Group() {
  // Building the group costs more than a derivation step, and every key of a wallet needs
  // several points, so one group serves the whole process. It is never freed: a detached
  // worker may still be deriving while the process exits.
  static const EC_GROUP* const group = EC_GROUP_new_by_curve_name(NID_secp256k1);
  return group;
}

bool publicKeyFromPrivateHex(std::string_view privateHex, std::string& publicHex) {
  publicHex.clear();
  const EC_GROUP* group = secp256k1Group();
  if (!group) return false;
  Bytes key = hexDecode(privateHex);
  if (key.size() != PrivateKeyBytes) {
    wipeBytes(key);
    return false;
  }
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_secure_new());
  std::unique_ptr<BIGNUM, BnClearFree> k(BN_secure_new());
  std::unique_ptr<EC_POINT, EcPointFree> point(EC_POINT_new(group));
  const bool scalarSet =
      ctx && k && point && BN_bin2bn(key.data(), static_cast<int>(key.size()), k.get());
  wipeBytes(key);
  if (!scalarSet) return false;
  // The scalar is secret: keep the multiplication on the constant-time path.
  BN_set_flags(k.get(), BN_FLG_CONSTTIME);
  if (EC_POINT_mul(group, point.get(), k.get(), nullptr, nullptr, ctx.get()) != 1) return false;

  std::array<std::uint8_t, CompressedPointBytes> encoded{};
  // The point at infinity (k = 0 or the order) encodes as one byte and is refused here.
  const std::size_t length = EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_COMPRESSED,
                                                encoded.data(), encoded.size(), ctx.get());
  if (length != CompressedPointBytes) return false;
  publicHex = hexEncode(encoded);
  return true;
}

std::string p2pkhAddressFromPublicHex(std::string_view publicHex) {
  const Bytes key = hexDecode(publicHex);
  if (key.size() != CompressedPointBytes) return {};
  Hash160 hash;
  if (!hash160(key, hash)) return {};
  return base58CheckEncode(0x00, hash);
}

}  // namespace quillmere
