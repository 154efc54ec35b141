#include "silent_listener.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace quillmere::test {

SilentListener::SilentListener(const std::string& address) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return;
  socket_ = static_cast<std::intptr_t>(s);
  // No SO_REUSEADDR: on Windows it would let this bind over a listener that is still there.
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(443);
  ok_ = ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) == 1 &&
        ::bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
        ::listen(s, 8) == 0;
}

SilentListener::~SilentListener() {
  if (socket_ >= 0) {
    ::closesocket(static_cast<SOCKET>(socket_));
    WSACleanup();
  }
}

}  // namespace quillmere::test
