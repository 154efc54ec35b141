// Per-user secret protection on POSIX, in place of DPAPI: AES-256-GCM under a random key that
// lives in an owner-only file of the user's config folder. Only the user account that can read
// that file can open a sealed blob; a blob from another account, machine or key does not open.
//
// Sealed blob: version (1 byte) | nonce (12) | cipher text (as long as the plain text) |
// tag (16). The version byte is also the associated data, so it cannot be changed unnoticed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix_io.h"

namespace quillmere::platform {

using posix::envText;
using posix::Fd;
using posix::writeAll;

namespace {

constexpr std::size_t KeySize = 32;
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;
constexpr unsigned char BlobVersion = 1;
constexpr char KeyFileName[] = "secret.key";

// The key never outlives the one operation that needs it.
struct UserKey {
  unsigned char bytes[KeySize];
  UserKey() = default;
  UserKey(const UserKey&) = delete;
  UserKey& operator=(const UserKey&) = delete;
  ~UserKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// $XDG_CONFIG_HOME/Orbisdale, or ~/.config/Orbisdale. The base directory rules ignore a
// relative XDG_CONFIG_HOME; so do we, rather than keep a key relative to the working folder.
std::string keyFolder() {
  std::string base = envText("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = envText("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/Orbisdale";
}

// Creates the folder 0700 when missing. One that another account owns, or that others may
// write to, is refused: whoever can write there can swap the key for one of their own.
bool usableKeyFolder(const std::string& folder) {
  if (folder.empty() || !createFolders(folder)) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

enum class KeyRead { Ok, Missing, Refused };

// A key file must be a regular file of this account, readable by it alone, of exactly the key
// size: anything else may have been planted or damaged, and is not used.
KeyRead readKey(const std::string& path, UserKey& key) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.fd < 0) return errno == ENOENT ? KeyRead::Missing : KeyRead::Refused;
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0 || st.st_size != static_cast<off_t>(KeySize))
    return KeyRead::Refused;
  std::size_t got = 0;
  while (got < KeySize) {
    ssize_t n = ::read(fd.fd, key.bytes + got, KeySize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return KeyRead::Refused;
    got += static_cast<std::size_t>(n);
  }
  return KeyRead::Ok;
}

// Writes a new key to a temporary file and links it into place. link() never replaces an
// existing name, so when two processes race, the first link wins and the loser reads the
// winner's key: both end up sealing with the same one, and no reader ever sees half a key.
bool createKey(const std::string& folder, const std::string& path) {
  UserKey key;
  if (RAND_priv_bytes(key.bytes, static_cast<int>(KeySize)) != 1) return false;
  std::string temp = folder + "/.secret.key.XXXXXX";
  Fd fd(::mkstemp(temp.data()));  // mkstemp creates the file 0600
  if (fd.fd < 0) return false;
  bool ok = ::fchmod(fd.fd, 0600) == 0 &&
            writeAll(fd.fd, std::string_view(reinterpret_cast<const char*>(key.bytes), KeySize)) &&
            ::fsync(fd.fd) == 0;
  if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(temp.c_str());
  if (ok) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
  }
  return ok;
}

// Sealing may create the key; opening never does, since a fresh key opens nothing.
bool loadKey(bool createWhenMissing, UserKey& key) {
  const std::string folder = keyFolder();
  if (!usableKeyFolder(folder)) return false;
  const std::string path = folder + "/" + KeyFileName;
  KeyRead state = readKey(path, key);
  if (state == KeyRead::Missing && createWhenMissing && createKey(folder, path))
    state = readKey(path, key);
  return state == KeyRead::Ok;
}

const unsigned char* bytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* bytesOf(std::string& text) {
  return reinterpret_cast<unsigned char*>(text.data());
}

unsigned char* bytesOf(SecretString& text) {
  return reinterpret_cast<unsigned char*>(text.data());
}

}  // namespace

bool protectForUser(std::string_view plain, std::string& sealed) {
  sealed.clear();
  if (plain.size() > static_cast<std::size_t>(INT_MAX) - TagSize - NonceSize - 1) return false;
  UserKey key;
  if (!loadKey(true, key)) return false;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return false;

  std::string blob(1 + NonceSize + plain.size() + TagSize, '\0');
  unsigned char* out = bytesOf(blob);
  out[0] = BlobVersion;
  unsigned char* nonce = out + 1;
  unsigned char* cipherText = nonce + NonceSize;
  unsigned char* tag = cipherText + plain.size();
  int length = 0;
  if (RAND_bytes(nonce, static_cast<int>(NonceSize)) != 1 ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1 ||
      EVP_EncryptUpdate(context.get(), nullptr, &length, out, 1) != 1 ||
      EVP_EncryptUpdate(context.get(), cipherText, &length, bytesOf(plain),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagSize), tag) != 1)
    return false;
  sealed = std::move(blob);
  return true;
}

bool unprotectForUser(std::string_view sealed, SecretString& plain) {
  wipeSecret(plain);
  if (sealed.size() < 1 + NonceSize + TagSize || sealed[0] != static_cast<char>(BlobVersion) ||
      sealed.size() > static_cast<std::size_t>(INT_MAX))
    return false;
  UserKey key;
  if (!loadKey(false, key)) return false;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return false;

  const unsigned char* in = bytesOf(sealed);
  const unsigned char* nonce = in + 1;
  const unsigned char* cipherText = nonce + NonceSize;
  const std::size_t cipherSize = sealed.size() - 1 - NonceSize - TagSize;
  // The tag is handed over as a copy: the ctrl call takes a non-const pointer.
  unsigned char tag[TagSize];
  std::copy(cipherText + cipherSize, cipherText + cipherSize + TagSize, tag);

  SecretString result(cipherSize, '\0');
  int length = 0;
  const bool ok =
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1 &&
      EVP_DecryptUpdate(context.get(), nullptr, &length, in, 1) == 1 &&
      EVP_DecryptUpdate(context.get(), bytesOf(result), &length, cipherText,
                        static_cast<int>(cipherSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagSize), tag) ==
          1 &&
      EVP_DecryptFinal_ex(context.get(), bytesOf(result) + length, &length) == 1;
  if (!ok) {
    // GCM hands out the plain text before the tag is checked; a blob that fails the check must
    // not leave its guessed-at contents behind.
    OPENSSL_cleanse(result.data(), result.size());
    return false;
  }
  plain = std::move(result);
  return true;
}

}  // namespace quillmere::platform
