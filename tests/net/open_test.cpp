// Opening connections against real loopback peers: the TCP/IP text, clients, hosts,
// accepting, handle numbering and reuse, and a connect that waits ending on shutdown.
#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/files/files.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "tests/net/net_fixture.h"

namespace {

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

using NetOpen = NetTest;

struct SpecCase {
  const char *text;
  bool host;       // rt_open_host, else rt_open_client
  uint32_t error;  // the error raised
};

TEST_F(NetOpen, MalformedTextsRaiseFiveAndReturnZero) {
  const SpecCase cases[] = {
      {"TCP/IP:80", false, 5},         // a client needs a host part
      {"TCP/IP:80:a:b", false, 5},     // too many parts
      {"UDP:80:localhost", false, 5},  // another protocol
      {"TCP:80:localhost", false, 5},
      {"TCP/IPX:80:localhost", false, 5},
      {"", false, 5},
      {"TCP/IP", false, 5},     // fewer than two parts
      {"TCP/IP:1:2", true, 5},  // a host has exactly two parts
      {"TCP/IP:1:2:3", true, 5},
      {"TCP/IP", true, 5},
      {"HTTP:80", true, 5},
      {"", true, 5},
      {"TCP/IP:70000:localhost", false, 0},  // well-formed, the open just fails
      {"TCP/IP:-1:localhost", false, 0},
      {"TCP/IP:65535.6:localhost", false, 0},  // rounds to 65536
      {"TCP/IP:70000", true, 0},
      {"TCP/IP:-3", true, 0},
  };
  for (const SpecCase &c : cases) {
    clear_error();
    int32_t handle = c.host ? rt_open_host(text(c.text)) : rt_open_client(text(c.text));
    EXPECT_EQ(handle, 0) << c.text;
    EXPECT_EQ(error(), c.error) << c.text;
  }
  clear_error();
  EXPECT_EQ(rt_open_client(nullptr), 0);
  EXPECT_EQ(error(), 5u);
}

TEST_F(NetOpen, ClientConnectsInAnyLetterCaseWithTheRoundedPort) {
  PeerListener listener;
  ASSERT_GE(listener.fd, 0);
  const std::string port = std::to_string(listener.port);
  for (const std::string &spec :
       {"TCP/IP:" + port + ":127.0.0.1", "tcp/ip:" + port + ":localhost",
        "Tcp/Ip:" + port + ".4:127.0.0.1", "TCP/IP: " + port + ":127.0.0.1"}) {
    int32_t handle = rt_open_client(text(spec));
    EXPECT_LT(handle, 0) << spec;
    EXPECT_EQ(error(), 0u) << spec;
    int peer = listener.accept_one(2000);
    EXPECT_GE(peer, 0) << spec;
    if (peer >= 0) peer_close(peer);
    net_close(handle);
  }
}

TEST_F(NetOpen, RefusedOrUnresolvableClientsReturnZeroAtOnce) {
  uint16_t port = closed_port();
  int64_t start = now_ms();
  EXPECT_EQ(open_client(port), 0);
  EXPECT_LT(now_ms() - start, 2000);
  EXPECT_EQ(open_client(port, ""), 0);                               // no host name
  EXPECT_EQ(open_client(port, "no-such-host.invalid"), 0);           // never resolves
  EXPECT_EQ(open_client(port, std::string("127.0.0.1\0x", 11)), 0);  // no cut-off names
  EXPECT_EQ(error(), 0u);
}

TEST_F(NetOpen, HostsAcceptConnectionsAndExchangeBytesBothWays) {
  int32_t host = rt_open_host(text("TCP/IP:0"));
  ASSERT_LT(host, 0);
  // Port 0 listens on a free port; the address text reports the one it got.
  net_set_address_service("127.0.0.1", closed_port());
  std::string address = text_of(rt_connection_address(host));
  net_set_address_service(nullptr, 0);
  ASSERT_EQ(address.rfind("TCP/IP:", 0), 0u) << address;
  uint16_t port = uint16_t(std::stoi(address.substr(7)));
  ASSERT_NE(port, 0);

  int64_t start = now_ms();
  EXPECT_EQ(rt_open_connection(host), 0);  // nothing is waiting
  EXPECT_LT(now_ms() - start, 1000);

  int peer = peer_connect(port);
  ASSERT_GE(peer, 0);
  int32_t connection = 0;
  for (int i = 0; i < 2000 && connection == 0; i++) {
    connection = rt_open_connection(host);
    if (connection == 0) usleep(1000);
  }
  ASSERT_LT(connection, 0);
  EXPECT_NE(connection, host);
  EXPECT_EQ(rt_open_connection(host), 0);  // only one was waiting

  ASSERT_TRUE(peer_send_text(peer, "question"));
  EXPECT_EQ(get_until(connection, 8), "question");
  net_put(connection, "answer", 6);
  char reply[6];
  ASSERT_TRUE(peer_receive_exact(peer, reply, 6));
  EXPECT_EQ(std::string(reply, 6), "answer");
  EXPECT_EQ(error(), 0u);
  peer_close(peer);
}

TEST_F(NetOpen, APortInUseGivesZeroAndClosingAHostKeepsItListening) {
  int32_t host = rt_open_host(text("TCP/IP:0"));
  ASSERT_LT(host, 0);
  net_set_address_service("127.0.0.1", closed_port());
  std::string address = text_of(rt_connection_address(host));
  net_set_address_service(nullptr, 0);
  std::string port = address.substr(7, address.find(':', 7) - 7);
  EXPECT_EQ(rt_open_host(text("TCP/IP:" + port)), 0);
  EXPECT_EQ(error(), 0u);

  net_close(host);  // hosts stay open
  net_close_all();  // also for CLOSE without a number
  int peer = peer_connect(uint16_t(std::stoi(port)));
  ASSERT_GE(peer, 0);
  int32_t connection = 0;
  for (int i = 0; i < 2000 && connection == 0; i++) {
    connection = rt_open_connection(host);
    if (connection == 0) usleep(1000);
  }
  EXPECT_LT(connection, 0);
  peer_close(peer);
}

TEST_F(NetOpen, AcceptingNeedsAHostHandle) {
  PeerListener listener;
  int32_t client = open_client(listener.port);
  ASSERT_LT(client, 0);
  for (int32_t handle : {client, 0, 1, -1000000, INT32_MIN}) {
    clear_error();
    EXPECT_EQ(rt_open_connection(handle), 0) << handle;
    EXPECT_EQ(error(), 258u) << handle;
  }
}

TEST_F(NetOpen, HandlesAreNegativeAndAClosedOneIsReused) {
  PeerListener listener;
  int32_t a = open_client(listener.port);
  int32_t b = open_client(listener.port);
  ASSERT_LT(a, 0);
  ASSERT_LT(b, 0);
  EXPECT_NE(a, b);
  net_close(a);
  int32_t c = open_client(listener.port);
  EXPECT_EQ(c, a);  // the freed entry comes back first
  // The closed and reopened handle works; the other one is untouched.
  net_put(c, "c", 1);
  net_put(b, "b", 1);
  EXPECT_EQ(error(), 0u);
}

// A resolver that takes long (an unreachable name server) holds the program only until
// shutdown begins; a quick one still gives its address. The stand-in takes two seconds.
bool slow_lookup(const std::string &host, uint32_t *address) {
  std::this_thread::sleep_for(std::chrono::seconds(2));
  *address = htonl(INADDR_LOOPBACK);
  return host == "slow.example";
}

TEST_F(NetOpen, ALookupThatWaitsEndsWhenShutdownBegins) {
  platform_set_name_lookup(slow_lookup);
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    rt_control.stop_all = 1;
    while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  int64_t start = now_ms();
  int32_t handle = rt_open_client(text("TCP/IP:80:slow.example"));
  int64_t waited = now_ms() - start;
  done = true;
  stopper.join();
  rt_control.stop_all = 0;
  EXPECT_EQ(handle, 0);
  EXPECT_GE(waited, 150);   // it waited for the resolver
  EXPECT_LT(waited, 1500);  // and left when the shutdown began, before the resolver answered
  uint32_t address = 0;
  EXPECT_TRUE(platform_resolve_ipv4("slow.example", &address));  // without give-up: the answer
  EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
  platform_set_name_lookup(nullptr);
  EXPECT_TRUE(platform_resolve_ipv4("localhost", &address));
  EXPECT_EQ(error(), 0u);
}

TEST_F(NetOpen, NothingHappensWhileAnErrorIsPending) {
  PeerListener listener;
  pending_error.store(52);
  EXPECT_EQ(open_client(listener.port), 0);
  EXPECT_EQ(rt_open_host(text("TCP/IP:0")), 0);
  EXPECT_EQ(listener.accept_one(200), -1);  // no connection was made
  EXPECT_EQ(error(), 52u);
}

// A listener with a backlog of 0 takes one connection into its queue; further connection
// attempts get no answer and wait, as they would for a host that does not respond.
TEST_F(NetOpen, AConnectThatWaitsEndsWhenShutdownBegins) {
  PeerListener listener(0);
  int filler = peer_connect(listener.port);
  ASSERT_GE(filler, 0);
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rt_control.stop_all = 1;
    while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  int64_t start = now_ms();
  int32_t handle = open_client(listener.port);
  int64_t waited = now_ms() - start;
  done = true;
  stopper.join();
  rt_control.stop_all = 0;
  EXPECT_EQ(handle, 0);
  EXPECT_GE(waited, 250);   // it did wait for the answer
  EXPECT_LT(waited, 5000);  // and stopped with the shutdown, long before the system's time-out
  peer_close(filler);
}

}  // namespace

// The file statements reach a connection through its negative number: PUT and GET of
// values and strings, LOF, EOF and CLOSE, as a program writes them.
TEST_F(NetOpen, FileStatementsOnANegativeNumberUseTheConnection) {
  int32_t host = rt_open_host(text("TCP/IP:0"));
  ASSERT_LT(host, 0);
  net_set_address_service("127.0.0.1", closed_port());
  std::string address = text_of(rt_connection_address(host));
  net_set_address_service(nullptr, 0);
  const uint16_t port = uint16_t(std::stoi(address.substr(7)));
  int32_t client = rt_open_client(text("TCP/IP:" + std::to_string(port) + ":127.0.0.1"));
  ASSERT_LT(client, 0);
  int32_t connection = 0;
  for (int i = 0; i < 2000 && connection == 0; i++) {
    connection = rt_open_connection(host);
    if (connection == 0) usleep(1000);
  }
  ASSERT_LT(connection, 0);

  const int32_t sent = 0x12345678;
  rt_put(client, 0, &sent, 4, 0);
  rt_put_string(client, 0, text("abc"), 0);
  for (int i = 0; i < 2000 && rt_lof(connection) < 7; i++) usleep(1000);
  EXPECT_EQ(rt_lof(connection), 7);
  int32_t received = 0;
  rt_get(connection, 0, &received, 4, 0);
  EXPECT_EQ(received, sent);
  EXPECT_EQ(rt_eof(connection), 0);
  BasicString *rest = bstr_new(0, 0);
  rt_get_string(connection, 0, rest, 0);
  EXPECT_EQ(text_of(rest), "abc");
  rt_get(connection, 0, &received, 4, 0);  // nothing more has come
  EXPECT_EQ(rt_eof(connection), -1);
  EXPECT_EQ(error(), 0u);

  rt_close(client, 1);
  rt_get(client, 0, &received, 4, 0);  // closed: no longer a connection
  EXPECT_EQ(error(), uint32_t(ERR_BAD_FILE_NAME_OR_NUMBER));
}
