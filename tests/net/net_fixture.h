// Fixture for the connection tests: the runtime's strings, a clean error state, and peers
// that are real loopback sockets of the test's own (bound to port 0), driven from the test
// thread or a helper thread.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/net/net.h"
#include "runtime/values/values.h"
#include "tests/support/runtime_fixture.h"

// A blocking loopback listener of the test's own on a free port.
struct PeerListener {
  int fd = -1;
  uint16_t port = 0;
  explicit PeerListener(int backlog = 16) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, backlog) != 0) {
      close(fd);
      fd = -1;
      return;
    }
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~PeerListener() {
    if (fd >= 0) close(fd);
  }
  // The next connection, waiting at most timeout_ms; -1 when none came.
  int accept_one(int timeout_ms = 5000) const {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
};

// A blocking connection of the test's own to a loopback port; -1 when refused.
inline int peer_connect(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool peer_send_all(int fd, const void *bytes, size_t count) {
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    ssize_t n = send(fd, p, count, MSG_NOSIGNAL);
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
    pollfd w{fd, POLLIN, 0};
    if (poll(&w, 1, timeout_ms) != 1) return false;
    ssize_t n = recv(fd, p, count, 0);
    if (n <= 0) return false;
    p += n;
    count -= size_t(n);
  }
  return true;
}

// Makes a connection end with a reset (RST) instead of an orderly close when it is closed.
inline void peer_set_reset_on_close(int fd) {
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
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
