// The connection address of a host and the external-address query, against a responder on
// loopback that stands in for the web service: well-formed and hostile replies, replies in
// pieces, a closed port, a silent service, a flood, and shutdown during the query.
#include <atomic>
#include <chrono>
#include <thread>

#include "runtime/runtime.h"
#include "tests/net/net_fixture.h"

namespace {

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Answers one request with the pieces (a pause of 50 ms between them), then closes the
// connection, or holds it open until the client goes when hold_open is set.
struct Responder {
  PeerListener listener;
  std::vector<std::string> pieces;
  bool hold_open = false;
  std::string request;
  std::thread thread;

  void start() {
    thread = std::thread([this] {
      int fd = listener.accept_one(10000);
      if (fd < 0) return;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        long n = peer_recv(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
      }
      for (size_t i = 0; i < pieces.size(); i++) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer_send_text(fd, pieces[i]);
      }
      if (hold_open)
        while (peer_recv(fd, buffer, sizeof buffer) > 0) {
        }
      peer_close(fd);
    });
  }
  ~Responder() {
    if (thread.joinable()) thread.join();
  }
};

class NetAddress : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    host = rt_open_host(text("TCP/IP:0"));
    ASSERT_LT(host, 0);
    // The host's port, read with the service pointed at a port nobody listens on.
    net_set_address_service("127.0.0.1", closed_port());
    std::string address = text_of(rt_connection_address(host));
    port_text = address.substr(7, address.find(':', 7) - 7);
  }
  void TearDown() override {
    net_set_address_service(nullptr, 0);
    NetTest::TearDown();
  }

  // The address part of rt_connection_address with the service at the responder.
  std::string query(Responder &responder) {
    net_set_address_service("127.0.0.1", responder.listener.port);
    responder.start();
    std::string text = text_of(rt_connection_address(host));
    std::string prefix = "TCP/IP:" + port_text + ":";
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    return text.substr(prefix.size());
  }

  int32_t host = 0;
  std::string port_text;
};

const std::string ok_header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

TEST_F(NetAddress, TheServiceIsAskedOnceAndItsAnswerBecomesTheAddress) {
  Responder responder;
  responder.pieces = {
      "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n"
      "203.0.113.7\n"};
  EXPECT_EQ(query(responder), "203.0.113.7");
  responder.thread.join();
  EXPECT_EQ(responder.request.rfind("GET /ip.php HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u)
      << responder.request;
  EXPECT_EQ(responder.request.substr(responder.request.size() - 4), "\r\n\r\n");
  EXPECT_NE(std::stoi(port_text), 0);  // port 0 reports the port the system gave
  EXPECT_EQ(error(), 0u);
}

TEST_F(NetAddress, OnlyAWellFormedAddressInTheBodyIsTaken) {
  struct Case {
    std::vector<std::string> pieces;
    const char *address;
  };
  const Case cases[] = {
      {{"HTTP/1.1 200 OK\r\nX-Forwarded-For: 10.0.0.5\r\n\r\n198.51.100.20\n"}, "198.51.100.20"},
      {{ok_header + "999.1.2.3 then 8.8.4.4\n"}, "8.8.4.4"},
      {{ok_header + "1.2..3 and 5.6.7.8"}, "5.6.7.8"},
      {{ok_header + "1.2.3.4.5 9.9.9.9 "}, "9.9.9.9"},
      {{ok_header + "1234.1.1.1 0001.2.3.4"}, "127.0.0.1"},
      {{ok_header + "your address is 192.0.2.1"}, "192.0.2.1"},  // ends with the data
      {{ok_header + "no address here"}, "127.0.0.1"},
      {{ok_header + "<html>256.1.1.1</html>"}, "127.0.0.1"},
      {{ok_header}, "127.0.0.1"},
      {{""}, "127.0.0.1"},
      {{"192.0.2.55\n"}, "192.0.2.55"},  // a bare text reply
      {{"HTTP/1.1 200 OK\nServer: 1.2.3.4\n\n10.20.30.40\n"}, "10.20.30.40"},
      {{"HTTP/1.1 200 OK\r\nX-A: 1.1.1.1\r\n"}, "127.0.0.1"},  // the body never came
      // In pieces: a part of an address is not taken for a whole one.
      {{"HTTP/1.1 200 OK\r\n", "\r\n192.0.", "2.77", "\n"}, "192.0.2.77"},
  };
  for (const Case &c : cases) {
    Responder responder;
    responder.pieces = c.pieces;
    EXPECT_EQ(query(responder), c.address) << c.pieces[0];
  }
  EXPECT_EQ(error(), 0u);
}

TEST_F(NetAddress, PiecesOfAnAddressOnAnOpenConnectionAreAwaited) {
  Responder responder;
  responder.pieces = {ok_header + "100.64.", "0.1", "23 "};
  responder.hold_open = true;
  EXPECT_EQ(query(responder), "100.64.0.123");
}

TEST_F(NetAddress, WithoutTheServiceTheAddressIsLoopbackAtOnce) {
  net_set_address_service("127.0.0.1", closed_port());
  int64_t start = now_ms();
  EXPECT_EQ(text_of(rt_connection_address(host)), "TCP/IP:" + port_text + ":127.0.0.1");
  EXPECT_LT(now_ms() - start, 2000);
  net_set_address_service("no-such-host.invalid", 80);
  EXPECT_EQ(text_of(rt_connection_address(host)), "TCP/IP:" + port_text + ":127.0.0.1");
}

TEST_F(NetAddress, ASilentServiceIsGivenUpAfterTheTimeLimit) {
  Responder responder;
  responder.hold_open = true;
  int64_t start = now_ms();
  EXPECT_EQ(query(responder), "127.0.0.1");
  int64_t waited = now_ms() - start;
  EXPECT_GE(waited, NET_ADDRESS_QUERY_MS - 100);
  EXPECT_LT(waited, NET_ADDRESS_QUERY_MS + 3000);
}

TEST_F(NetAddress, AFloodWithoutAnAddressEndsTheQueryEarly) {
  Responder responder;
  responder.pieces = {ok_header + std::string(1 << 20, 'x')};
  responder.hold_open = true;
  int64_t start = now_ms();
  EXPECT_EQ(query(responder), "127.0.0.1");
  EXPECT_LT(now_ms() - start, NET_ADDRESS_QUERY_MS - 1000);
}

TEST_F(NetAddress, ShutdownEndsTheQuery) {
  Responder responder;
  responder.hold_open = true;
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rt_control.stop_all = 1;
    while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  int64_t start = now_ms();
  EXPECT_EQ(query(responder), "127.0.0.1");
  int64_t waited = now_ms() - start;
  done = true;
  stopper.join();
  rt_control.stop_all = 0;
  EXPECT_LT(waited, NET_ADDRESS_QUERY_MS - 1000);
}

TEST_F(NetAddress, OnlyHostHandlesHaveAnAddress) {
  PeerListener listener;
  int32_t client = open_client(listener.port);
  ASSERT_LT(client, 0);
  for (int32_t handle : {client, int32_t(0), int32_t(-1000000), int32_t(5)}) {
    clear_error();
    EXPECT_EQ(text_of(rt_connection_address(handle)), "") << handle;
    EXPECT_EQ(error(), 52u) << handle;
  }
  clear_error();
  pending_error.store(5);
  EXPECT_EQ(text_of(rt_connection_address(host)), "");
  EXPECT_EQ(error(), 5u);
}

}  // namespace
