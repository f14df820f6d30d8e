// GET, PUT, LOF, EOF and CLOSE on connections to real loopback peers: short reads, strings,
// large transfers to slow readers, peers that flood, reset or vanish, bad handles, and a
// PUT that waits ending on shutdown.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "runtime/runtime.h"
#include "tests/net/net_fixture.h"

namespace {

using NetTransfer = NetTest;

// Values stay within 0..250, and the i / 251 term shifts each run of 251 bytes, so i = 0 gives 0,
// i = 1 gives 7, and i = 251 gives 1 rather than 0; a block that arrives at the wrong offset
// therefore shows up as a mismatch.
uint8_t pattern_byte(size_t i) { return uint8_t((i * 7 + i / 251) % 251); }

// Deterministic content, so a received buffer can be compared byte for byte with what was sent.
std::vector<uint8_t> pattern(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; i++) bytes[i] = pattern_byte(i);
  return bytes;
}

// Polls LOF until at least count bytes are buffered (or 5 s pass).
int64_t wait_lof(int32_t handle, int64_t count) {
  int64_t lof = 0;
  // The assignment sits inside the condition, so the result is either the first LOF that reached
  // count (possibly more than count) or the last value polled before 5000 tries ran out.
  for (int i = 0; i < 5000 && (lof = net_lof(handle)) < count; i++) usleep(1000);
  return lof;
}

// A fixed GET is all or nothing: with 3 of 4 bytes buffered it neither writes the variable nor
// consumes input.
TEST_F(NetTransfer, AShortGetLeavesTheVariableAndSetsEofUntilTheRestArrives) {
  PeerListener listener;
  int32_t handle;
  int peer;
  // connected_pair fails when the handle is not negative, because successful handles are negative;
  // peer is set only on success.
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  EXPECT_EQ(net_eof(handle), 0);
  ASSERT_TRUE(peer_send_all(peer, "\x01\x02\x03", 3));
  EXPECT_EQ(wait_lof(handle, 3), 3);
  // A sentinel, so any write by the short GET would show.
  uint32_t value = 0xDEADBEEF;
  net_get(handle, &value, 4);
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(net_eof(handle), -1);
  EXPECT_EQ(net_lof(handle), 3);  // nothing was taken

  ASSERT_TRUE(peer_send_all(peer, "\x04\x05", 2));
  EXPECT_EQ(wait_lof(handle, 5), 5);
  net_get(handle, &value, 4);
  // The four bytes 01 02 03 04 read into a little-endian uint32_t give 0x04030201, and one byte is
  // left over.
  EXPECT_EQ(value, 0x04030201u);
  EXPECT_EQ(net_eof(handle), 0);
  EXPECT_EQ(net_lof(handle), 1);
  BasicString *rest = variable();
  // A string GET takes whatever remains, here the single byte 05.
  net_get_string(handle, rest);
  EXPECT_EQ(text_of(rest), "\x05");
  EXPECT_EQ(error(), 0u);
  peer_close(peer);
}

TEST_F(NetTransfer, AStringGetTakesEverythingSoFarAndClearsEof) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  BasicString *s = variable();
  bstr_set(s, text("old"));
  // With nothing buffered, the string GET still replaces "old" with an empty string.
  net_get_string(handle, s);
  EXPECT_EQ(text_of(s), "");  // nothing has arrived
  double d = 0;
  // Raises EOF on purpose, so the string GET below can be seen clearing it.
  net_get(handle, &d, 8);
  EXPECT_EQ(net_eof(handle), -1);

  // The explicit length keeps the embedded NUL; CR LF and NUL all come through, because a string
  // GET copies bytes rather than lines.
  std::string sent("line one\r\nline two\0end", 23);
  ASSERT_TRUE(peer_send_text(peer, sent));
  EXPECT_EQ(wait_lof(handle, 23), 23);
  net_get_string(handle, s);
  EXPECT_EQ(text_of(s), sent);
  EXPECT_EQ(net_eof(handle), 0);
  EXPECT_EQ(net_lof(handle), 0);
  peer_close(peer);
}

TEST_F(NetTransfer, NumbersAndStringsTravelBothWaysInOrder) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  int16_t i16 = -2;
  int32_t i32 = 123456789;
  double d = 3.25;
  net_put(handle, &i16, 2);
  net_put(handle, &i32, 4);
  net_put(handle, &d, 8);
  BasicString *s = variable();
  bstr_set(s, text("hello"));
  net_put(handle, s->data, s->length);
  // 2 + 4 + 8 + 5 = 19 bytes, at offsets 0, 2, 6 and 14, in the order they were PUT with no
  // padding between them.
  char got[19];
  ASSERT_TRUE(peer_receive_exact(peer, got, sizeof got));
  int16_t g16;
  int32_t g32;
  double gd;
  memcpy(&g16, got, 2);
  memcpy(&g32, got + 2, 4);
  memcpy(&gd, got + 6, 8);
  EXPECT_EQ(g16, -2);
  EXPECT_EQ(g32, 123456789);
  EXPECT_EQ(gd, 3.25);
  EXPECT_EQ(std::string(got + 14, 5), "hello");

  // And back: the peer's numbers arrive as the same bytes.
  ASSERT_TRUE(peer_send_all(peer, got, sizeof got));
  EXPECT_EQ(wait_lof(handle, 19), 19);
  int16_t r16 = 0;
  int32_t r32 = 0;
  double rd = 0;
  net_get(handle, &r16, 2);
  net_get(handle, &r32, 4);
  net_get(handle, &rd, 8);
  EXPECT_EQ(r16, -2);
  EXPECT_EQ(r32, 123456789);
  EXPECT_EQ(rd, 3.25);
  // After the three fixed GETs have taken 14 bytes, the string GET gets the last 5.
  net_get_string(handle, s);
  EXPECT_EQ(text_of(s), "hello");
  EXPECT_EQ(error(), 0u);
  peer_close(peer);
}

TEST_F(NetTransfer, TenMegabytesToASlowReaderArriveWholeAndInOrder) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  const size_t total = 10 * 1024 * 1024;
  std::vector<uint8_t> sent = pattern(total);
  std::vector<uint8_t> received;
  // The peer drains on its own thread while net_put runs; a peer that never reads would leave the
  // PUT waiting, as in APutThatWaitsEndsWhenShutdownBegins.
  std::thread reader([&] {
    std::vector<uint8_t> piece(8192);
    while (received.size() < total) {
      long n = peer_recv(peer, piece.data(), piece.size());
      if (n <= 0) break;
      received.insert(received.end(), piece.begin(), piece.begin() + n);
      // The pause keeps the reader slower than the sender, so the PUT must cope with a full send
      // queue many times over.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  net_put(handle, sent.data(), int64_t(sent.size()));
  reader.join();
  EXPECT_EQ(received.size(), total);
  EXPECT_TRUE(received == sent) << "the bytes arrived out of order or changed";
  peer_close(peer);
}

TEST_F(NetTransfer, AFloodingPeerIsHeldAtTheBoundAndLosesNothing) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  // Three full bounds plus a remainder that is not a multiple of the bound, so the last piece is
  // partial.
  const size_t total = size_t(NET_RECEIVE_LIMIT) * 3 + 12345;
  std::vector<uint8_t> sent = pattern(total);
  // The flooder blocks once the runtime stops taking bytes, so it runs on its own thread and is
  // joined only after the reading.
  std::thread flooder([&] { peer_send_all(peer, sent.data(), sent.size()); });
  // Without reading, the buffer fills to the bound and stops there.
  int64_t lof = wait_lof(handle, NET_RECEIVE_LIMIT);
  EXPECT_EQ(lof, NET_RECEIVE_LIMIT);
  // Gives the flooder time to push more, so the second check shows that the bound holds rather
  // than that it had not yet been reached.
  usleep(50000);
  EXPECT_EQ(net_lof(handle), NET_RECEIVE_LIMIT);
  // Reading on, everything arrives in order.
  std::string all = get_until(handle, total, 20000);
  flooder.join();
  ASSERT_EQ(all.size(), total);
  EXPECT_EQ(memcmp(all.data(), sent.data(), total), 0);
  peer_close(peer);
}

TEST_F(NetTransfer, AFixedGetLargerThanTheBoundStillCompletes) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  const size_t size = size_t(NET_RECEIVE_LIMIT) + 100;
  // One extra byte: afterwards LOF is 1, which shows the GET took exactly size bytes.
  std::vector<uint8_t> sent = pattern(size + 1);
  std::thread sender([&] { peer_send_all(peer, sent.data(), sent.size()); });
  std::vector<uint8_t> variable(size, 0);
  // A GET bigger than the receive bound cannot wait for everything to be buffered first; each
  // retry must still leave the variable whole or untouched.
  for (int i = 0; i < 10000; i++) {
    net_get(handle, variable.data(), int64_t(size));
    if (net_eof(handle) == 0) break;
    usleep(1000);
  }
  sender.join();
  EXPECT_EQ(net_eof(handle), 0);
  EXPECT_TRUE(std::equal(variable.begin(), variable.end(), sent.begin()));
  EXPECT_EQ(wait_lof(handle, 1), 1);
  peer_close(peer);
}

TEST_F(NetTransfer, ALargeGetOfBytesWaitingInTheSystemThenASmallOne) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  const size_t size = 65536;
  std::vector<uint8_t> sent = pattern(size + 3);
  ASSERT_TRUE(peer_send_all(peer, sent.data(), sent.size()));
  // On loopback, nothing left in the sender's queue means it all waits at the receiver.
  peer_wait_sent(peer);
  std::vector<uint8_t> variable(size, 0);
  // A single attempt with no retry: it must pull every byte already waiting at the socket, not
  // only what the buffer held before.
  net_get(handle, variable.data(), int64_t(size));
  EXPECT_EQ(net_eof(handle), 0);
  EXPECT_TRUE(std::equal(variable.begin(), variable.end(), sent.begin()));
  uint32_t value = 0xABCDEF01;
  net_get(handle, &value, 4);
  // Only 3 bytes remain, so this 4-byte GET fails as a whole and leaves the value and LOF as they
  // were.
  EXPECT_EQ(net_eof(handle), -1);
  EXPECT_EQ(value, 0xABCDEF01u);
  EXPECT_EQ(net_lof(handle), 3);
  peer_close(peer);
}

// A full buffer whose front part has been read: a GET that needs more room than is left
// behind the unread bytes gets it.
TEST_F(NetTransfer, LargeGetsFromAFullBufferComplete) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  const size_t total = size_t(NET_RECEIVE_LIMIT) * 2;
  std::vector<uint8_t> sent = pattern(total);
  std::thread sender([&] { peer_send_all(peer, sent.data(), sent.size()); });
  EXPECT_EQ(wait_lof(handle, NET_RECEIVE_LIMIT), NET_RECEIVE_LIMIT);
  size_t offset = 0;
  // The sizes sum to 7/16 + 12/16 + 13/16 = 2 bounds minus 5. Each GET meets a buffer whose front
  // has been read and needs more than the room left behind the unread bytes.
  for (size_t size : {size_t(NET_RECEIVE_LIMIT) * 7 / 16, size_t(NET_RECEIVE_LIMIT) * 12 / 16,
                      size_t(NET_RECEIVE_LIMIT) * 13 / 16 - 5}) {
    std::vector<uint8_t> variable(size, 0);
    net_get(handle, variable.data(), int64_t(size));
    // A GET that fails with EOF takes nothing, so repeating it reads again from the same offset in
    // the stream.
    for (int i = 0; i < 5000 && net_eof(handle); i++) {
      usleep(1000);
      net_get(handle, variable.data(), int64_t(size));
    }
    ASSERT_EQ(net_eof(handle), 0) << size;
    EXPECT_TRUE(std::equal(variable.begin(), variable.end(), sent.begin() + long(offset))) << size;
    offset += size;
  }
  // Exactly 5 bytes remain after the three GETs.
  EXPECT_EQ(get_until(handle, total - offset).size(), total - offset);
  sender.join();
  peer_close(peer);
}

TEST_F(NetTransfer, APeerThatResetsMidTransferEndsThePutQuietly) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  std::thread resetter([&] {
    std::vector<uint8_t> piece(65536);
    size_t got = 0;
    while (got < 200000) {
      long n = peer_recv(peer, piece.data(), piece.size());
      if (n <= 0) break;
      got += size_t(n);
    }
    // A zero linger makes the close send a reset while the runtime is still in the middle of the
    // 64 MB PUT.
    peer_set_reset_on_close(peer);
    peer_close(peer);
  });
  std::vector<uint8_t> big = pattern(64 * 1024 * 1024);
  net_put(handle, big.data(), int64_t(big.size()));  // returns: no hang, no SIGPIPE
  resetter.join();
  // A PUT on the reset connection is dropped quietly: no error, and the string GET and LOF below
  // find nothing.
  net_put(handle, big.data(), 1000);
  BasicString *s = variable();
  net_get_string(handle, s);
  EXPECT_EQ(text_of(s), "");
  EXPECT_EQ(net_lof(handle), 0);
  EXPECT_EQ(error(), 0u);
}

TEST_F(NetTransfer, APeerThatVanishedNeverKillsTheProcess) {
#ifndef _WIN32
  // The default action of SIGPIPE ends the process: sending must not raise it.
  struct sigaction old_action {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  // With the default action in place, any SIGPIPE from the runtime's sends would end the test
  // process; the old action is put back at the end.
  sigaction(SIGPIPE, &default_action, &old_action);
#endif
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  ASSERT_TRUE(peer_send_text(peer, "bye"));
  peer_close(peer);
  EXPECT_EQ(get_until(handle, 3), "bye");
  // The first send to the closed peer draws a reset from it, so later sends meet a broken
  // connection, which is the case where SIGPIPE would arise.
  for (int i = 0; i < 50; i++) {
    net_put(handle, "more", 4);
    usleep(1000);
  }
  EXPECT_EQ(net_lof(handle), 0);
  EXPECT_EQ(error(), 0u);
#ifndef _WIN32
  sigaction(SIGPIPE, &old_action, nullptr);
#endif
}

TEST_F(NetTransfer, APutThatWaitsEndsWhenShutdownBegins) {
  PeerListener listener;
  int32_t handle;
  int peer;
  // The peer never reads, so once the system's buffers fill, the 64 MB PUT can only wait.
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));  // the peer never reads
  std::vector<uint8_t> big(64 * 1024 * 1024, 'x');
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rt_control.stop_all = 1;
    while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  auto start = std::chrono::steady_clock::now();
  net_put(handle, big.data(), int64_t(big.size()));
  auto waited = std::chrono::steady_clock::now() - start;
  done = true;
  stopper.join();
  // Cleared before the checks, so the stop flag does not stay raised for the teardown or for later
  // tests.
  rt_control.stop_all = 0;
  // At least 250 ms shows the PUT really was blocked until the stop came at 300 ms; under 5 s
  // shows that the stop ended it.
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(5));
  peer_close(peer);
}

TEST_F(NetTransfer, HostsUnknownAndClosedHandlesRaiseFiftyTwo) {
  PeerListener listener;
  int32_t closed = open_client(listener.port);
  ASSERT_LT(closed, 0);
  net_close(closed);
  int32_t host = rt_open_host(text("TCP/IP:0"));
  ASSERT_LT(host, 0);
  // The host handle, a closed handle and numbers that were never handed out; 0 and 3 are not
  // negative, so they are never connection numbers.
  for (int32_t handle : {host, closed, int32_t(-1000000), INT32_MIN, int32_t(0), int32_t(3)}) {
    uint32_t value = 7;
    BasicString *s = variable();
    bstr_set(s, text("kept"));
    struct Call {
      const char *name;
      std::function<void()> run;
    };
    // Each operation runs for every handle with the error cleared first, so each one must raise 52
    // by itself; LOF and EOF also report 0.
    const Call calls[] = {
        {"GET", [&] { net_get(handle, &value, 4); }},
        {"GET$", [&] { net_get_string(handle, s); }},
        {"PUT", [&] { net_put(handle, "x", 1); }},
        {"LOF", [&] { EXPECT_EQ(net_lof(handle), 0); }},
        {"EOF", [&] { EXPECT_EQ(net_eof(handle), 0); }},
    };
    for (const Call &call : calls) {
      clear_error();
      call.run();
      EXPECT_EQ(error(), 52u) << call.name << " " << handle;
    }
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(text_of(s), "kept");
    clear_error();
    net_close(handle);  // closing never raises an error
    EXPECT_EQ(error(), 0u);
  }
}

TEST_F(NetTransfer, CloseAllEndsEveryStreamAndThePeersSeeTheEnd) {
  PeerListener listener;
  int32_t a, b;
  int peer_a, peer_b;
  ASSERT_TRUE(connected_pair(listener, &a, &peer_a));
  ASSERT_TRUE(connected_pair(listener, &b, &peer_b));
  net_close_all();
  char c;
  // recv blocks until the close arrives; 0 means an orderly end, where a reset would give -1.
  EXPECT_EQ(peer_recv(peer_a, &c, 1), 0);  // an orderly end of the stream
  EXPECT_EQ(peer_recv(peer_b, &c, 1), 0);
  net_put(a, "x", 1);
  EXPECT_EQ(error(), 52u);
  peer_close(peer_a);
  peer_close(peer_b);
}

TEST_F(NetTransfer, NothingMovesWhileAnErrorIsPending) {
  PeerListener listener;
  int32_t handle;
  int peer;
  ASSERT_TRUE(connected_pair(listener, &handle, &peer));
  ASSERT_TRUE(peer_send_text(peer, "data"));
  EXPECT_EQ(wait_lof(handle, 4), 4);
  // While an error is pending, the 4 buffered bytes stay put: the string GET takes none, LOF
  // reports 0 and the PUT sends nothing; once the error is cleared, the data is still there.
  pending_error.store(5);
  BasicString *s = variable();
  net_get_string(handle, s);
  net_put(handle, "x", 1);
  EXPECT_EQ(net_lof(handle), 0);
  EXPECT_EQ(text_of(s), "");
  EXPECT_EQ(error(), 5u);
  clear_error();
  net_get_string(handle, s);
  EXPECT_EQ(text_of(s), "data");
  EXPECT_FALSE(peer_readable(peer, 100));  // the PUT sent nothing
  peer_close(peer);
}

}  // namespace
