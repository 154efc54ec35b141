/*
 * Locks a wallet file by sealing its text, adding a companion file, or both, and undoes either.
 * Locking and unlocking both handle the document first and the companion last, so the companion is
 * touched only once the document step has succeeded. The cryptography is left to sealText and
 * openSealedText.
 */
#include "tools/kivo-sim/wallet_lock.h"

#include "core/json_file.h"
#include "core/secure_wipe.h"
#include "platform/platform.h"
#include "tools/kivo-sim/sealing.h"
#include "wallet/sealed.h"

namespace quillmere::kivosim {

bool lockWallet(const WalletTarget& target, const LockRequest& request, std::string& error) {
  const std::string path = targetFile(target, error);
  if (path.empty()) return false;
  // The exact bytes are sealed, so that an unlock gives back the very file we read.
  std::string plain;
  if (!platform::readFile(path, plain)) {
    error = (platform::pathExists(path) ? "cannot read " : "no wallet file at ") + path;
    return false;
  }
  // Parsed only to check what the file holds; the sealing uses the text itself. Both answers are
  // taken before the document is wiped.
  Json document = parseJson(plain);
  const bool sealed = isSealedDocument(document);
  const bool object = document.is_object();
  wipeWalletDocument(document);
  if (sealed || !object) {
    wipeString(plain);
    error = sealed ? path + " is sealed already" : path + " is not a JSON object";
    return false;
  }
  if (request.password) {
    Json sealedDocument;
    const bool ok = sealText(plain, *request.password, sealedDocument);
    wipeString(plain);
    if (!ok) {
      error = "could not seal " + path;
      return false;
    }
    // The file is replaced atomically, so a failed write leaves the plain wallet in place.
    if (!platform::writeFileAtomic(path, jsonText(sealedDocument, 2),
                                   {.text = true, .secret = true})) {
      error = "cannot write " + path;
      return false;
    }
  }
  wipeString(plain);
  const std::string companion = path + ".seal";
  if (request.companion && !platform::pathExists(companion) &&
      !platform::writeFileAtomic(companion, "", {.text = true, .secret = true})) {
    error = "cannot write " + companion;
    return false;
  }
  return true;
}

bool unlockWallet(const WalletTarget& target, const std::optional<std::string>& password,
                  std::string& error) {
  const std::string path = targetFile(target, error);
  if (path.empty()) return false;
  const std::string companion = path + ".seal";
  const bool hasCompanion = platform::pathExists(companion);
  const Json document = readJsonFile(path);
  const bool sealed = isSealedDocument(document);
  // A companion alone needs no password: the plain document is then left untouched and just the
  // companion goes.
  if (!sealed && !hasCompanion) {
    error = path + " is not locked";
    return false;
  }
  // Open the document before touching the companion, so that a wrong password changes
  // nothing at all.
  if (sealed) {
    if (!password) {
      error = path + " is sealed: give its --password";
      return false;
    }
    std::string plain;
    if (!openSealedText(document, *password, plain)) {
      error = "wrong password, or the sealed document of " + path + " is damaged";
      return false;
    }
    // Binary: the sealed text already holds the line ends the file had.
    const bool ok = platform::writeFileAtomic(path, plain, {.text = false, .secret = true});
    wipeString(plain);
    if (!ok) {
      error = "cannot write " + path;
      return false;
    }
  }
  // If this fails after a sealed document was restored, a second call finds a plain document with
  // a companion and only has to remove that.
  if (hasCompanion && !platform::removeFile(companion)) {
    error = "cannot remove " + companion;
    return false;
  }
  return true;
}

}  // namespace quillmere::kivosim
