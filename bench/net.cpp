// Throughput of PUT and GET over loopback against a plain blocking socket pair in the same
// run. The other end is a thread with a plain blocking socket that drains (for PUT) or
// sends without pause (for GET), so each figure is the cost of one side.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/net/net.h"
#include "runtime/values/values.h"

namespace {

// A connected loopback pair: `near` is ours, `far` the peer thread's.
struct LoopbackPair {
  int near = -1, far = -1;
};

LoopbackPair plain_pair() {
  LoopbackPair p;
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
  listen(listener, 1);
  socklen_t length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length);
  p.near = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  connect(p.near, reinterpret_cast<sockaddr *>(&a), sizeof a);
  p.far = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  return p;
}

// A runtime client handle and the peer's plain socket.
int32_t runtime_pair(int *far) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
  listen(listener, 1);
  socklen_t length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length);
  std::string spec = "TCP/IP:" + std::to_string(ntohs(a.sin_port)) + ":127.0.0.1";
  BasicString text{};
  text.data = reinterpret_cast<uint8_t *>(spec.data());
  text.length = int32_t(spec.size());
  text.read_only = 1;
  int32_t handle = rt_open_client(&text);
  *far = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  return handle;
}

// The peer: drains everything until the connection ends.
std::thread drainer(int fd) {
  return std::thread([fd] {
    std::vector<char> buffer(1 << 20);
    while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
    }
  });
}

// The peer: sends without pause until the connection ends.
std::thread flooder(int fd) {
  return std::thread([fd] {
    std::vector<char> buffer(1 << 20, 'x');
    while (send(fd, buffer.data(), buffer.size(), MSG_NOSIGNAL) > 0) {
    }
  });
}

void BM_RuntimePut(benchmark::State &state) {
  int far = -1;
  int32_t handle = runtime_pair(&far);
  std::thread peer = drainer(far);
  std::vector<char> chunk(size_t(state.range(0)), 'p');
  for (auto _ : state) net_put(handle, chunk.data(), int64_t(chunk.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  net_close(handle);
  peer.join();
  close(far);
}

void BM_PlainSend(benchmark::State &state) {
  LoopbackPair p = plain_pair();
  std::thread peer = drainer(p.far);
  std::vector<char> chunk(size_t(state.range(0)), 'p');
  for (auto _ : state) {
    size_t sent = 0;
    while (sent < chunk.size()) {
      ssize_t n = send(p.near, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  close(p.near);
  peer.join();
  close(p.far);
}

// GET of a fixed-size variable, repeated (as a BASIC loop on EOF does) until it is filled.
void BM_RuntimeGet(benchmark::State &state) {
  int far = -1;
  int32_t handle = runtime_pair(&far);
  std::thread peer = flooder(far);
  std::vector<char> variable(size_t(state.range(0)));
  for (auto _ : state) {
    do net_get(handle, variable.data(), int64_t(variable.size()));
    while (net_eof(handle));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  net_close(handle);
  peer.join();
  close(far);
}

void BM_PlainRecv(benchmark::State &state) {
  LoopbackPair p = plain_pair();
  std::thread peer = flooder(p.far);
  std::vector<char> variable(size_t(state.range(0)));
  for (auto _ : state) recv(p.near, variable.data(), variable.size(), MSG_WAITALL);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  close(p.near);
  peer.join();
  close(p.far);
}

BENCHMARK(BM_RuntimePut)->Arg(16)->Arg(4096)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_PlainSend)->Arg(16)->Arg(4096)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_RuntimeGet)->Arg(16)->Arg(4096)->Arg(65536)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BM_PlainRecv)->Arg(16)->Arg(4096)->Arg(65536)->Arg(1 << 20)->UseRealTime();

}  // namespace
