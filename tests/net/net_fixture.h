// Fixture for the connection tests: the runtime's strings, a clean error state, and peers
// that are real loopback sockets of the test's own (bound to port 0), driven from the test
// thread or a helper thread.
#pragma once
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#endif
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/net/net.h"
#include "runtime/values/values.h"
#include "tests/support/runtime_fixture.h"

// The peers' few socket calls, the same under Windows Sockets (run under wine) and POSIX.
#ifdef _WIN32
inline int peer_socket() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started ? int(socket(AF_INET, SOCK_STREAM, 0)) : -1;
}
inline void peer_close(int fd) { closesocket(SOCKET(unsigned(fd))); }
inline int peer_accept(int fd) { return int(accept(SOCKET(unsigned(fd)), nullptr, nullptr)); }
inline long peer_recv(int fd, void *bytes, size_t count) {
  return recv(SOCKET(unsigned(fd)), static_cast<char *>(bytes), int(count), 0);
}
inline long peer_send(int fd, const void *bytes, size_t count) {
  return send(SOCKET(unsigned(fd)), static_cast<const char *>(bytes), int(count), 0);
}
using peer_length_t = int;
#else
inline int peer_socket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
inline void peer_close(int fd) { close(fd); }
inline int peer_accept(int fd) { return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
inline long peer_recv(int fd, void *bytes, size_t count) { return recv(fd, bytes, count, 0); }
inline long peer_send(int fd, const void *bytes, size_t count) {
  return send(fd, bytes, count, MSG_NOSIGNAL);
}
using peer_length_t = socklen_t;
#endif

// Whether the socket becomes readable within timeout_ms.
inline bool peer_readable(int fd, int timeout_ms) {
  fd_set readable;
  FD_ZERO(&readable);
#ifdef _WIN32
  FD_SET(SOCKET(unsigned(fd)), &readable);
#else
  FD_SET(fd, &readable);
#endif
  timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  return select(fd + 1, &readable, nullptr, nullptr, &limit) == 1;
}

// Waits until everything the peer sent has left its side (on loopback: it waits at the
// receiver).
inline void peer_wait_sent(int fd) {
#ifdef _WIN32
  (void)fd;  // no query for the send queue: loopback hands bytes over within a moment
  usleep(200000);
#else
  int unsent = 1;
  for (int i = 0; i < 5000 && unsent > 0; i++) {
    ioctl(fd, TIOCOUTQ, &unsent);
    if (unsent > 0) usleep(1000);
  }
#endif
}

// A blocking loopback listener of the test's own on a free port.
struct PeerListener {
  int fd = -1;
  uint16_t port = 0;
  explicit PeerListener(int backlog = 16) {
    fd = peer_socket();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
      peer_close(fd);
      fd = -1;
      return;
    }
    peer_length_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~PeerListener() {
    if (fd >= 0) peer_close(fd);
  }
  // The next connection, waiting at most timeout_ms; -1 when none came.
  int accept_one(int timeout_ms = 5000) const {
    if (!peer_readable(fd, timeout_ms)) return -1;
    return peer_accept(fd);
  }
};

// A blocking connection of the test's own to a loopback port; -1 when refused.
inline int peer_connect(uint16_t port) {
  int fd = peer_socket();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    peer_close(fd);
    return -1;
  }
  return fd;
}

inline bool peer_send_all(int fd, const void *bytes, size_t count) {
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    long n = peer_send(fd, p, count);
    if (n <= 0) return false;
    p += n;
    count -= size_t(n);
  }
  return true;
}

inline bool peer_send_text(int fd, const std::string &text) {
  return peer_send_all(fd, text.data(), text.size());
}

// Reads exactly count bytes (false when the connection ends first or timeout_ms passes
// without data).
inline bool peer_receive_exact(int fd, void *bytes, size_t count, int timeout_ms = 5000) {
  char *p = static_cast<char *>(bytes);
  while (count > 0) {
    if (!peer_readable(fd, timeout_ms)) return false;
    long n = peer_recv(fd, p, count);
    if (n <= 0) return false;
    p += n;
    count -= size_t(n);
  }
  return true;
}

// Makes a connection end with a reset (RST) instead of an orderly close when it is closed.
inline void peer_set_reset_on_close(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
}

// A port on loopback with nobody listening: bound by the test, then released.
inline uint16_t closed_port() {
  PeerListener l;
  uint16_t port = l.port;
  return port;  // the listener closes here
}

class NetTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    mark = bstr_temp_mark();
  }
  void TearDown() override {
    net_close_all();
    bstr_free_temporaries(mark, 0);
    for (BasicString *s : permanents) bstr_free(s);
    pending_error.store(0);
  }

  static uint32_t error() { return pending_error.load(); }
  static void clear_error() { pending_error.store(0); }

  static BasicString *text(const std::string &t) {
    return bstr_from_text(t.data(), int32_t(t.size()));
  }
  static std::string text_of(const BasicString *s) {
    return s->length == 0 ? std::string()
                          : std::string(reinterpret_cast<const char *>(s->data), size_t(s->length));
  }
  BasicString *variable() {
    BasicString *s = bstr_new(0, 0);
    permanents.push_back(s);
    return s;
  }

  int32_t open_client(uint16_t port, const std::string &host = "127.0.0.1") {
    return rt_open_client(text("TCP/IP:" + std::to_string(port) + ":" + host));
  }

  // A client handle connected to a fresh listener, and the listener's side of it.
  bool connected_pair(PeerListener &listener, int32_t *handle, int *peer) {
    *handle = open_client(listener.port);
    if (*handle >= 0) return false;
    *peer = listener.accept_one();
    return *peer >= 0;
  }

  // GET of a string repeated until count bytes came or timeout_ms passed.
  std::string get_until(int32_t handle, size_t count, int timeout_ms = 10000) {
    std::string all;
    BasicString *target = variable();
    for (int waited = 0; all.size() < count && waited < timeout_ms; waited++) {
      net_get_string(handle, target);
      if (target->length == 0) usleep(1000);
      all += text_of(target);
    }
    return all;
  }

  uint32_t mark = 0;
  std::vector<BasicString *> permanents;
};
