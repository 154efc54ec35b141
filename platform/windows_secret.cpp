// Per-user secret protection on Windows: DPAPI, bound to the current user on this machine.
#include <windows.h>
#include <dpapi.h>
#include <wincrypt.h>

#include <climits>
#include <string>

#include "platform/platform.h"

namespace quillmere::platform {

namespace {

// Output blobs of DPAPI are LocalAlloc'ed; the plain text is wiped before it is freed.
struct LocalBlob {
  DATA_BLOB blob{0, nullptr};
  // Set by the caller when the blob will hold plain text; sealed output is freed without wiping.
  bool wipe = false;
  LocalBlob() = default;
  LocalBlob(const LocalBlob&) = delete;
  LocalBlob& operator=(const LocalBlob&) = delete;
  ~LocalBlob() {
    if (!blob.pbData) return;
    if (wipe) SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
  }
};

// Borrows the bytes without copying, so they must outlive the blob. The size is narrowed to DWORD,
// which is why both callers check it against INT_MAX first.
DATA_BLOB inputBlob(std::string_view bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                   reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

bool protectForUser(std::string_view plain, std::string& sealed) {
  sealed.clear();
  if (plain.size() > INT_MAX) return false;
  DATA_BLOB in = inputBlob(plain);
  LocalBlob out;
  // With CRYPTPROTECT_UI_FORBIDDEN the call fails rather than showing a prompt.
  if (!CryptProtectData(&in, L"Quillmere", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out.blob))
    return false;
  sealed.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
  return true;
}

bool unprotectForUser(std::string_view sealedBytes, SecretString& plain) {
  // Wiped before any check, so each failure return leaves plain empty instead of holding an
  // earlier secret.
  wipeSecret(plain);
  if (sealedBytes.empty() || sealedBytes.size() > INT_MAX) return false;
  DATA_BLOB in = inputBlob(sealedBytes);
  LocalBlob out;
  // Set before the call so that the destructor wipes the output on every way out, even if the
  // assign below throws.
  out.wipe = true;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.blob))
    return false;
  plain.assign(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
  return true;
}

}  // namespace quillmere::platform
