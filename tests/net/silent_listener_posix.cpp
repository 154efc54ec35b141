/*
 * Binds and listens in the constructor and closes the socket in the destructor, with no accept
 * call between them.
 */
#include "silent_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillmere::test {

SilentListener::SilentListener(const std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socket_ = fd;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(443);
  // The chain stops at the first failure, so text that is not a dotted IPv4 address never reaches
  // bind.
  ok_ = fd >= 0 && ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) == 1 &&
        ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
        ::listen(fd, 8) == 0;
}

SilentListener::~SilentListener() {
  if (socket_ >= 0) ::close(static_cast<int>(socket_));
}

}  // namespace quillmere::test
