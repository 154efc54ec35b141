// The program's files as the driver reads them back: the settings file and its password.
#include "program_files.h"

#include <wincrypt.h>

#include <cstdio>

namespace gui {

// A file that cannot be opened reads the same as an empty one. Binary mode keeps line ends and
// zero bytes as they are on disk.
std::string readFile(const std::string& path) {
  std::string text;
  FILE* file = _wfopen(wide(path).c_str(), L"rb");
  if (!file) return text;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  fclose(file);
  return text;
}

// A folder at this path does not count as a file.
bool fileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool writeFile(const std::string& path, const std::string& text) {
  FILE* file = _wfopen(wide(path).c_str(), L"wb");
  if (!file) return false;
  const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands first so
  // that the file is closed even after a short write.
  return fclose(file) == 0 && written;
}

// A text search, not a parser: the first quoted occurrence of the key is taken, then the next
// colon, then the next quote. Failures come back as text starting with '<'.
std::string jsonStringMember(const std::string& document, const std::string& key) {
  // The settings file holds four plain strings; escapes are kept as written, which is all the
  // comparisons here need.
  const std::string opener = "\"" + key + "\"";
  size_t at = document.find(opener);
  if (at == std::string::npos) return "<missing " + key + ">";
  at = document.find(':', at + opener.size());
  if (at == std::string::npos) return "<bad " + key + ">";
  at = document.find('"', at);
  if (at == std::string::npos) return "<bad " + key + ">";
  std::string value;
  for (size_t i = at + 1; i < document.size() && document[i] != '"'; ++i) {
    // Copies the backslash and then the character after it, so an escaped quote does not end the
    // value: a\"b comes back as those four characters.
    if (document[i] == '\\' && i + 1 < document.size()) value.push_back(document[i++]);
    value.push_back(document[i]);
  }
  return value;
}

std::string settingsFile(const Session& session) { return dataRoot(session) + "\\payname\\ui.json"; }

std::string storedPassword(const Session& session) {
  const std::string base64 = jsonStringMember(readFile(settingsFile(session)), "pass");
  // An empty member or a marker such as "<missing pass>" goes back as it is, so a failed
  // comparison shows the reason.
  if (base64.empty() || base64[0] == '<') return base64;
  // The first call, without a buffer, only asks for the decoded size; the second fills the blob.
  DWORD size = 0;
  if (!CryptStringToBinaryA(base64.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
    return "<pass is not base64>";
  std::string blob(size, '\0');
  CryptStringToBinaryA(base64.c_str(), 0, CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(blob.data()),
                       &size, nullptr, nullptr);
  DATA_BLOB in{size, reinterpret_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
    return "<pass does not unprotect>";
  std::string clear(reinterpret_cast<char*>(out.pbData), out.cbData);
  // The system allocated this buffer, so LocalFree releases it, wiped first so that the password
  // does not linger in freed memory.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return clear;
}

}  // namespace gui
