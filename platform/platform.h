// The operating system, behind free functions. The windows*.cpp and posix*.cpp files beside it
// implement this header, split by concern; nothing outside platform/ and app/ calls the OS or
// tests for _WIN32.
//
// Every path and text here is UTF-8. The Windows side widens at the Win32 call and nowhere
// else; the POSIX side hands the bytes to the kernel as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/secret_memory.h"

namespace quillmere::platform {

// ---- Paths and folders ------------------------------------------------------------------

// The separator the data root uses between the base folder and "Orbisdale": '\\' on
// Windows, '/' elsewhere. Paths below the data root always use '/', which both accept.
char pathSeparator();

// The per-user base folder of the vault. Windows: the value of LOCALAPPDATA, or "." when it
// is unset or empty. POSIX: LOCALAPPDATA when set and not empty, else XDG_DATA_HOME, else
// ~/.local/share (and "." when even HOME is missing).
std::string localDataBase();

// Creates the folder and any missing parents. True when the folder exists afterwards.
// On POSIX new folders are made 0700: the vault holds wallet files.
bool createFolders(const std::string& path);

enum class PathKind { Missing, File, Folder, Other };

// The file system status of a path. A status query that fails for any reason is Missing.
PathKind pathKind(const std::string& path);
inline bool pathExists(const std::string& path) { return pathKind(path) != PathKind::Missing; }

// The folder that holds this program's own file (without a trailing separator), or empty.
std::string programFolder();

// The program's arguments as UTF-8, its own name first. Windows: read from the wide command
// line, since a console program's narrow argv is in the ANSI code page, which cannot hold every
// letter of a path or name ("Zoë 山田"). POSIX: argv as given.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The file name of a program of this platform: stem + ".exe" on Windows, the stem elsewhere.
std::string programFileName(std::string_view stem);

// Windows: from now on the process loads DLLs from System32 only, never from the program's
// folder (a Downloads folder, say), the working folder or PATH, where anyone could have put a
// DLL of a system name (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)). Called first
// thing at start. False when the system refused. POSIX: nothing to do, true.
bool restrictLibrarySearch();

// ---- Files ------------------------------------------------------------------------------

// Reads a whole file as bytes. False when it cannot be opened or read.
bool readFile(const std::string& path, std::string& bytes);
// The same for a file that holds a secret: the bytes are read straight into wiped memory, with
// no buffer of their own on the way.
bool readFile(const std::string& path, SecretString& bytes);

struct WriteOptions {
  // Text mode: "\n" becomes "\r\n" on Windows; nothing changes elsewhere.
  bool text = false;
  // The file may hold secrets (a mnemonic, a protected password): on POSIX it is created
  // 0600. Other files get 0644 less the umask.
  bool secret = false;
  // For a file that Kivo also holds open and expects rewritten in place (a wallet's
  // "wallet.json", "orbisdale_paymail.json"): when the replace is still refused after the
  // retry because another process holds the target open, the bytes are written into the
  // existing file instead of the write being dropped. That rewrite is not atomic.
  bool inPlaceFallback = false;
};

// Replaces the file atomically: the bytes go to temporaryPathFor(path) beside it, are flushed
// to the disk, and the temporary file is then moved over path in one step. Readers see the old
// file or the new one, never a part, and two writers of the same file at once each replace it
// whole (the last move wins). On any failure the old file is untouched, the temporary file is
// removed and the result is false. Windows refuses the replace while another process holds
// the target open: the move is retried for about a second before it counts as failed.
bool writeFileAtomic(const std::string& path, std::string_view bytes, WriteOptions options);

// The temporary file that writeFileAtomic uses for path on the calling thread: path + "." + a
// random number drawn once per process + "-" + the thread's id + ".tmp". Writers at the same
// time are different threads, of this process or another, so no two share one; a stale file of
// that name can only be this thread's own, left by a write that failed.
std::string temporaryPathFor(const std::string& path);

// Renames from over to, replacing an existing file; across volumes the file is copied and the
// source removed (MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED).
bool moveFileReplacing(const std::string& from, const std::string& to);

// Copies from to to, overwriting an existing file. The source stays.
bool copyFileReplacing(const std::string& from, const std::string& to);

// Deletes a file. False when nothing was deleted.
bool removeFile(const std::string& path);

// The names of the folder's entries, without "." and "..", in no set order. False when the
// folder cannot be listed.
bool listFolder(const std::string& path, std::vector<std::string>& names);

// Removes a folder that is empty. False when nothing was removed.
bool removeEmptyFolder(const std::string& path);

// ---- The vault's byte lock --------------------------------------------------------------

// An open lock file; Invalid when none is open.
using LockFile = std::intptr_t;
inline constexpr LockFile InvalidLockFile = -1;

// Opens the file for reading and writing, creating it when missing (CreateFileW with
// OPEN_ALWAYS, shared for read and write). InvalidLockFile on failure.
LockFile openLockFile(const std::string& path);
// Waits, without time limit, for an exclusive lock of byte 0 (LockFileEx without
// LOCKFILE_FAIL_IMMEDIATELY; fcntl F_SETLKW on POSIX). Kivo takes the same byte.
bool lockFirstByte(LockFile file);
void unlockFirstByte(LockFile file);
void closeLockFile(LockFile file);

// ---- Clock ------------------------------------------------------------------------------

// Milliseconds and whole seconds since 1970-01-01 00:00:00 UTC on the system clock.
std::int64_t unixTimeMillis();
std::int64_t unixTimeSeconds();

// ---- Per-user secret protection --------------------------------------------------------

// Seals bytes so that only the current user account on this machine can open them: DPAPI on
// Windows (description "Quillmere"); on POSIX AES-256-GCM under a random 32-byte key kept in
// an owner-only (0600) file in the user's config folder. False on any failure; a sealed blob
// from another user, machine or scheme does not open.
bool protectForUser(std::string_view plain, std::string& sealed);
bool unprotectForUser(std::string_view sealed, SecretString& plain);

// ---- DNS --------------------------------------------------------------------------------

struct SrvAnswer {
  std::uint16_t priority = 0;
  std::uint16_t weight = 0;
  std::uint16_t port = 0;
  std::string target;  // as the answer gives it, without a trailing dot
};

// The SRV records of the answer section for the name, in the order the resolver gave them
// (dnsapi's DnsQuery_A on Windows, res_query and ns_parse on POSIX). False when the query
// failed or the name has no SRV records.
bool querySrv(const std::string& name, std::vector<SrvAnswer>& answers);

// ---- Trust ------------------------------------------------------------------------------

// The DER encodings of the certificates of the system's root store, read afresh by each call
// (the caller keeps what it needs). Windows: the "ROOT" system store. POSIX: empty, since
// OpenSSL reads the system's CA file itself.
std::vector<std::string> systemRootCertificates();

// The system's verdict on the certificate chain a TLS server sent.
enum class ServerTrust {
  Trusted,
  UnknownIssuer,  // the chain does not end at a root the system trusts for servers
  NameMismatch,   // the server's certificate is not for the host name
  Expired,        // a certificate of the chain is outside its validity period
  Distrusted,     // a certificate of the chain is one the system refuses outright (Disallowed)
  WrongUsage,     // a certificate of the chain is not meant for server authentication
  Refused,        // any other fault of the chain, or no chain at all
};

// True where the system's own chain engine makes the trust decision for TLS servers
// (Windows: so that its automatic root update, its Disallowed store and the purposes given to
// each root apply); false where OpenSSL decides with the system's CA file (POSIX).
bool systemDecidesServerTrust();

// The system's verdict on a server's chain: chain[0] is the server's own certificate and the
// rest what it sent along (DER, in the order sent), host the name the client connects to.
// Windows: CertGetCertificateChain for server authentication, with the sent certificates as
// the only extra store, then CertVerifyCertificateChainPolicy with the SSL policy for host.
// Revocation is not checked, as with OpenSSL. POSIX: always Refused (nothing calls it there).
ServerTrust checkServerChain(const std::vector<std::string>& chain, const std::string& host);

// ---- Windows of other programs, the shell -----------------------------------------------

// Finds a top-level window by class; when there is one, restores it if minimised and asks
// for it to come to the front. False when no such window exists (always so on a POSIX
// system without a display).
bool raiseWindowOfClass(const std::string& className);

// Posts the registered message of that name, both parameters 0, to the top-level window of
// that class. False when there is no such window or the post failed.
bool postRegisteredMessage(const std::string& className, const std::string& messageName);

// Starts a program detached from this one, with the given working folder.
bool startDetached(const std::string& program, const std::string& workingFolder);

// Opens a URL in the user's browser.
bool openUrl(const std::string& url);

// Shows a file selected in its folder.
bool showFileInFolder(const std::string& path);

// ---- Embedded resources -----------------------------------------------------------------

// The WordPress plugin text carried inside the program: RCDATA 2 on Windows, a byte array
// generated from plugin/quillmere.php at build time elsewhere.
std::string_view embeddedPluginText();

}  // namespace quillmere::platform
