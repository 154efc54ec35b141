/*
 * Turns a text into a password-protected JSON document and back, with OpenSSL doing the
 * cryptography. Both directions run the password through deriveKey and use the result as the
 * AES-256-GCM key: sealText makes a random salt and nonce and records them as hex beside the
 * iteration count, tag and ciphertext, and openSealedText checks those members before repeating
 * the derivation from them. Nothing is kept between calls, and the key is a local that is wiped as
 * soon as the cipher step is done.
 */
#include "tools/kivo-sim/sealing.h"

#include <array>
#include <climits>
#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/hex.h"
#include "core/secure_wipe.h"

namespace quillmere::kivosim {

namespace {

constexpr std::size_t SaltBytes = 16;
constexpr std::size_t NonceBytes = 12;
constexpr std::size_t TagBytes = 16;
using SealKey = std::array<std::uint8_t, 32>;

// Far above what Kivo writes, low enough that a damaged count cannot keep us busy for hours.
constexpr std::int64_t MaxIterations = 10'000'000;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool deriveKey(std::string_view password, const Bytes& salt, std::uint32_t iterations,
               SealKey& key) {
  // OpenSSL takes these lengths and the count as int, so a larger value would change in the casts
  // below.
  if (password.size() > INT_MAX || iterations > INT_MAX) return false;
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), static_cast<int>(iterations),
                           EVP_sha256(), static_cast<int>(key.size()), key.data()) == 1;
}

// Sets up AES-256-GCM with a 12-byte nonce for encrypting (encrypt = 1) or decrypting (0).
bool startCipher(EVP_CIPHER_CTX* context, int encrypt, const SealKey& key, const Bytes& nonce) {
  // The order matters: the first call picks the cipher, the control call then fixes the nonce
  // length, and only after that can key and nonce be loaded. The null cipher in the last call
  // keeps the one already chosen.
  return EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) == 1 &&
         EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                             nullptr) == 1 &&
         EVP_CipherInit_ex(context, nullptr, nullptr, key.data(), nonce.data(), encrypt) == 1;
}

bool encrypt(std::string_view plain, const SealKey& key, const Bytes& nonce, Bytes& cipher,
             Bytes& tag) {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context || !startCipher(context.get(), 1, key, nonce)) return false;
  // GCM is a stream mode: the ciphertext is exactly as long as the text.
  cipher.assign(plain.size(), 0);
  int written = 0;
  if (EVP_EncryptUpdate(context.get(), cipher.data(), &written,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1)
    return false;
  int tail = 0;
  if (EVP_EncryptFinal_ex(context.get(), cipher.data() + written, &tail) != 1) return false;
  if (static_cast<std::size_t>(written) + static_cast<std::size_t>(tail) != plain.size())
    return false;
  // The tag exists only once the final step has run, so it is fetched last.
  tag.assign(TagBytes, 0);
  return EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes),
                             tag.data()) == 1;
}

// The tag is checked by the final step: a wrong key or a changed byte anywhere fails there.
bool decrypt(const Bytes& cipher, const SealKey& key, const Bytes& nonce, Bytes& tag,
             std::string& plain) {
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context || !startCipher(context.get(), 0, key, nonce)) return false;
  plain.assign(cipher.size(), '\0');
  int written = 0;
  int tail = 0;
  // The update writes decrypted bytes into plain before anything is verified. The expected tag
  // must therefore be set before the final step, and a failure at any point wipes what was
  // written.
  const bool ok =
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                        cipher.data(), static_cast<int>(cipher.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                          tag.data()) == 1 &&
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written,
                          &tail) == 1;
  if (!ok) {
    wipeString(plain);
    return false;
  }
  plain.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(tail));
  return true;
}

// The bytes of a hex member of exactly the given length; empty when absent or malformed.
Bytes hexMember(const Json& document, const char* name, std::size_t length) {
  // A length of 0 accepts any size, as the ciphertext needs; with 16, a member of 30 hex digits
  // decodes to 15 bytes and comes back empty.
  auto it = document.find(name);
  if (it == document.end() || !it->is_string()) return {};
  Bytes bytes = hexDecode(it->get_ref<const std::string&>());
  if (length != 0 && bytes.size() != length) return {};
  return bytes;
}

}  // namespace

bool sealText(std::string_view plain, std::string_view password, Json& sealed) {
  // openSealedText refuses an empty ciphertext, so an empty text could not be opened again; the
  // upper bound keeps the int cast in encrypt exact.
  if (plain.empty() || plain.size() > INT_MAX) return false;
  Bytes salt(SaltBytes);
  Bytes nonce(NonceBytes);
  // GCM must not see the same nonce twice under one key; a fresh salt also gives each sealing its
  // own key, even for an unchanged password.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
      RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
    return false;
  SealKey key{};
  Bytes cipher;
  Bytes tag;
  const bool ok =
      deriveKey(password, salt, SealIterations, key) && encrypt(plain, key, nonce, cipher, tag);
  wipeArray(key);
  if (!ok) return false;
  // Assigned only on success, so a failed call leaves the caller's document as it was.
  sealed = {{"lock", SealMarker},      {"kdf", SealKdf},         {"iter", SealIterations},
            {"salt", hexEncode(salt)}, {"iv", hexEncode(nonce)}, {"tag", hexEncode(tag)},
            {"ct", hexEncode(cipher)}};
  return true;
}

bool openSealedText(const Json& sealed, std::string_view password, std::string& plain) {
  plain.clear();
  if (!sealed.is_object()) return false;
  auto lock = sealed.find("lock");
  auto kdf = sealed.find("kdf");
  auto iter = sealed.find("iter");
  if (lock == sealed.end() || *lock != SealMarker || kdf == sealed.end() || *kdf != SealKdf ||
      iter == sealed.end() || !iter->is_number_integer())
    return false;
  // Read as signed 64-bit so that a stored -1 fails the range check instead of becoming a huge
  // count; what passes, 1 to 10,000,000, fits the 32-bit cast below.
  const std::int64_t iterations = iter->get<std::int64_t>();
  if (iterations < 1 || iterations > MaxIterations) return false;
  const Bytes salt = hexMember(sealed, "salt", SaltBytes);
  const Bytes nonce = hexMember(sealed, "iv", NonceBytes);
  Bytes tag = hexMember(sealed, "tag", TagBytes);
  const Bytes cipher = hexMember(sealed, "ct", 0);
  if (salt.empty() || nonce.empty() || tag.empty() || cipher.empty() || cipher.size() > INT_MAX)
    return false;
  SealKey key{};
  const bool ok = deriveKey(password, salt, static_cast<std::uint32_t>(iterations), key) &&
                  decrypt(cipher, key, nonce, tag, plain);
  wipeArray(key);
  return ok;
}

}  // namespace quillmere::kivosim
