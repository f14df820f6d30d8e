// TCP/IP over Windows Sockets. The socket layer is started once, by the first call that
// needs it. Sockets are not inherited by child processes (a child must not keep a listening
// port busy) and are non-blocking from creation, so the caller decides how to wait.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <climits>

#include "runtime/platform/name_lookup_internal.h"
#include "runtime/platform/platform.h"

namespace {

bool sockets_started() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// The platform's socket numbers are ints: Windows keeps socket handles within 32 bits.
SOCKET as_socket(int s) { return SOCKET(unsigned(s)); }

// A socket nobody else inherits, in non-blocking mode; -1 when the system refuses.
int prepared(SOCKET s) {
  if (s == INVALID_SOCKET) return -1;
  u_long non_blocking = 1;
  if (ioctlsocket(s, FIONBIO, &non_blocking) != 0 ||
      !SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0)) {
    closesocket(s);
    return -1;
  }
  return int(s);
}

int new_stream_socket() {
  if (!sockets_started()) return -1;
  return prepared(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                             WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

sockaddr_in ipv4_address(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = address;
  return a;
}

// A single call moves at most this much (the system's byte counts are ints).
constexpr int64_t TRANSFER_STEP_MAX = INT_MAX;

bool would_block(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }

}  // namespace

// The host calls behind name_lookup.cpp.
bool host_parse_ipv4(const std::string &text, uint32_t *address) {
  if (!sockets_started()) return false;
  in_addr numeric{};
  if (inet_pton(AF_INET, text.c_str(), &numeric) != 1) return false;
  *address = numeric.s_addr;
  return true;
}

bool host_system_lookup(const std::string &host, uint32_t *address) {
  if (!sockets_started()) return false;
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
  if (connect(as_socket(s), reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
    *socket_out = s;
    return 1;
  }
  if (would_block(WSAGetLastError())) {
    *socket_out = s;
    return 0;
  }
  closesocket(as_socket(s));
  return -1;
}

int platform_tcp_connect_result(int socket) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(as_socket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error),
                 &length) != 0 ||
      error != 0)
    return -1;
  // A failed connection is reported through the exception set, not SO_ERROR alone: a
  // zero-time select tells the two apart.
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(as_socket(socket), &failed);
  timeval now{0, 0};
  if (select(0, nullptr, nullptr, &failed, &now) == 1) return -1;
  // Only a known peer address proves the connection.
  sockaddr_in peer{};
  int peer_length = sizeof peer;
  if (getpeername(as_socket(socket), reinterpret_cast<sockaddr *>(&peer), &peer_length) == 0)
    return 1;
  return WSAGetLastError() == WSAENOTCONN ? 0 : -1;
}

int platform_tcp_listen(uint16_t port, uint16_t *bound_port) {
  int s = new_stream_socket();
  if (s < 0) return -1;
  // Windows lets a later program bind a port in use when asked to reuse addresses; a host
  // here owns its port alone, and old connections lingering there never block a restart.
  BOOL on = TRUE;
  setsockopt(as_socket(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&on),
             sizeof on);
  sockaddr_in a = ipv4_address(htonl(INADDR_ANY), port);
  if (bind(as_socket(s), reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      listen(as_socket(s), SOMAXCONN) != 0) {
    closesocket(as_socket(s));
    return -1;
  }
  sockaddr_in bound{};
  int length = sizeof bound;
  if (getsockname(as_socket(s), reinterpret_cast<sockaddr *>(&bound), &length) != 0) {
    closesocket(as_socket(s));
    return -1;
  }
  *bound_port = ntohs(bound.sin_port);
  return s;
}

int platform_tcp_accept(int listener) {
  for (;;) {
    SOCKET s = accept(as_socket(listener), nullptr, nullptr);
    if (s != INVALID_SOCKET) {
      int prepared_socket = prepared(s);
      if (prepared_socket >= 0) return prepared_socket;
      continue;  // the system refused to set it up: it is closed, try the next one
    }
    // A connection that was reset while it waited is gone; look at the next one.
    const int error = WSAGetLastError();
    if (error == WSAECONNRESET || error == WSAEINTR) continue;
    return -1;
  }
}

int platform_socket_wait(int socket, int what, int timeout_ms) {
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  if (what & SOCKET_WAIT_READ) FD_SET(as_socket(socket), &readable);
  if (what & SOCKET_WAIT_WRITE) FD_SET(as_socket(socket), &writable);
  // A connection that fails shows in the exception set only.
  FD_SET(as_socket(socket), &failed);
  if (timeout_ms < 0) timeout_ms = 0;
  timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  int r = select(0, &readable, &writable, &failed, &limit);
  if (r < 0) return WSAGetLastError() == WSAEINTR ? 0 : 1;
  return r > 0 ? 1 : 0;
}

int64_t platform_socket_receive(int socket, void *bytes, int64_t count) {
  if (count <= 0) return 0;
  if (count > TRANSFER_STEP_MAX) count = TRANSFER_STEP_MAX;
  for (;;) {
    int r = recv(as_socket(socket), static_cast<char *>(bytes), int(count), 0);
    if (r >= 0) return r;
    const int error = WSAGetLastError();
    if (error == WSAEINTR) continue;
    if (would_block(error)) return SOCKET_WOULD_BLOCK;
    return SOCKET_FAILED;
  }
}

int64_t platform_socket_send(int socket, const void *bytes, int64_t count) {
  if (count <= 0) return 0;
  if (count > TRANSFER_STEP_MAX) count = TRANSFER_STEP_MAX;
  for (;;) {
    int r = send(as_socket(socket), static_cast<const char *>(bytes), int(count), 0);
    if (r >= 0) return r;
    const int error = WSAGetLastError();
    if (error == WSAEINTR) continue;
    if (would_block(error)) return SOCKET_WOULD_BLOCK;
    return SOCKET_FAILED;
  }
}

int64_t platform_socket_pending(int socket) {
  u_long count = 0;
  if (ioctlsocket(as_socket(socket), FIONREAD, &count) != 0) return 0;
  return int64_t(count);
}

void platform_socket_close(int socket) {
  if (socket >= 0) closesocket(as_socket(socket));
}
