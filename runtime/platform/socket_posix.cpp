// TCP/IP over POSIX sockets. Sockets are close-on-exec (a child process must not keep a
// listening port busy) and non-blocking from creation, so the caller decides how to wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "runtime/platform/name_lookup_internal.h"
#include "runtime/platform/platform.h"

namespace {

int new_stream_socket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

sockaddr_in ipv4_address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = address;
  return a;
}

// A single system call moves at most this much, so byte counts fit every size type.
constexpr int64_t TRANSFER_STEP_MAX = INT_MAX;

}  // namespace

// The host calls behind name_lookup.cpp.
bool host_parse_ipv4(const std::string &text, uint32_t *address) {
  in_addr numeric{};
  if (inet_pton(AF_INET, text.c_str(), &numeric) != 1) return false;
  *address = numeric.s_addr;
  return true;
}

bool host_system_lookup(const std::string &host, uint32_t *address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool ok = found->ai_family == AF_INET && found->ai_addr != nullptr;
  if (ok) *address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return ok;
}

int platform_tcp_connect_start(uint32_t address, uint16_t port, int *socket_out) {
  int s = new_stream_socket();
  if (s < 0) return -1;
  sockaddr_in a = ipv4_address(address, port);
  int r = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  if (r == 0) {
    *socket_out = s;
    return 1;
  }
  if (errno == EINPROGRESS || errno == EINTR) {
    *socket_out = s;
    return 0;
  }
  close(s);
  return -1;
}

int platform_tcp_connect_result(int socket) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return -1;
  // No pending error can still mean "not yet" after a wait that ended early: only a known
  // peer address proves the connection.
  sockaddr_in peer{};
  socklen_t peer_length = sizeof peer;
  if (getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &peer_length) == 0) return 1;
  return errno == ENOTCONN ? 0 : -1;
}

int platform_tcp_listen(uint16_t port, uint16_t *bound_port) {
  int s = new_stream_socket();
  if (s < 0) return -1;
  // Without it a host restarted on the same port fails while old connections linger.
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = ipv4_address(htonl(INADDR_ANY), port);
  if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, SOMAXCONN) != 0) {
    close(s);
    return -1;
  }
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (getsockname(s, reinterpret_cast<sockaddr *>(&bound), &length) != 0) {
    close(s);
    return -1;
  }
  *bound_port = ntohs(bound.sin_port);
  return s;
}

int platform_tcp_accept(int listener) {
  for (;;) {
    int s = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s >= 0) return s;
    // A connection that was reset while it waited is gone; look at the next one.
    if (errno == ECONNABORTED || errno == EINTR) continue;
    return -1;
  }
}

int platform_socket_wait(int socket, int what, int timeout_ms) {
  pollfd p{};
  p.fd = socket;
  if (what & SOCKET_WAIT_READ) p.events |= POLLIN;
  if (what & SOCKET_WAIT_WRITE) p.events |= POLLOUT;
  int r = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : 1;
  return r > 0 ? 1 : 0;
}

int64_t platform_socket_receive(int socket, void *bytes, int64_t count) {
  if (count <= 0) return 0;
  if (count > TRANSFER_STEP_MAX) count = TRANSFER_STEP_MAX;
  for (;;) {
    ssize_t r = recv(socket, bytes, size_t(count), 0);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return SOCKET_WOULD_BLOCK;
    return SOCKET_FAILED;
  }
}

int64_t platform_socket_send(int socket, const void *bytes, int64_t count) {
  if (count <= 0) return 0;
  if (count > TRANSFER_STEP_MAX) count = TRANSFER_STEP_MAX;
  for (;;) {
    // MSG_NOSIGNAL: a peer that went away gives EPIPE here instead of ending the process.
    ssize_t r = send(socket, bytes, size_t(count), MSG_NOSIGNAL);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return SOCKET_WOULD_BLOCK;
    return SOCKET_FAILED;
  }
}

int64_t platform_socket_pending(int socket) {
  int count = 0;
  if (ioctl(socket, FIONREAD, &count) != 0 || count < 0) return 0;
  return count;
}

void platform_socket_close(int socket) {
  if (socket >= 0) close(socket);
}
