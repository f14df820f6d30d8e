// rt_connection_address and the external-address query: one HTTP request to a fixed web
// service whose reply holds the caller's address as text. The query uses a socket of its
// own (no handle of the program's, no program code runs meanwhile), is timed on the
// monotonic clock, and trusts nothing in the reply but a well-formed dotted address.
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/net/net_internal.h"
#include "runtime/platform/platform.h"

const char *const NET_ADDRESS_SERVICE_HOST = "ipv4.icanhazip.com";

namespace {

constexpr uint16_t SERVICE_PORT = 80;
constexpr int WAIT_STEP_MS = 9;
// A reply longer than this is not the short text the service sends.
constexpr size_t REPLY_LIMIT = 65536;
const char *const FALLBACK_ADDRESS = "127.0.0.1";

std::string service_host = NET_ADDRESS_SERVICE_HOST;
uint16_t service_port = SERVICE_PORT;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first dotted address of text: four groups of one to three digits, each at most 255,
// ended by any other character (or, when the text is complete, by its end). A run of
// digits and dots of another shape is skipped whole.
std::string first_address(const std::string &text, bool complete) {
  size_t i = 0;
  while (i < text.size()) {
    if (!is_digit(text[i])) {
      i++;
      continue;
    }
    size_t start = i;
    int groups = 1, digits = 0, value = 0;
    bool well_formed = true;
    for (; i < text.size() && (is_digit(text[i]) || text[i] == '.'); i++) {
      if (text[i] == '.') {
        if (digits == 0) well_formed = false;
        groups++;
        digits = value = 0;
        continue;
      }
      if (++digits > 3) {
        well_formed = false;
        continue;
      }
      value = value * 10 + (text[i] - '0');
      if (value > 255) well_formed = false;
    }
    if (i == text.size() && !complete) return "";  // the candidate may go on
    if (well_formed && groups == 4 && digits > 0) return text.substr(start, i - start);
  }
  return "";
}

// The part of the reply that holds the answer: the body after the header's blank line when
// the reply is an HTTP response, the whole text otherwise. Empty while the headers have not
// all arrived.
std::string reply_body(const std::string &reply, bool *headers_done) {
  *headers_done = true;
  if (reply.compare(0, 5, "HTTP/") != 0 &&
      std::string("HTTP/").compare(0, reply.size(), reply) != 0)
    return reply;
  size_t end = reply.find("\r\n\r\n");
  size_t skip = 4;
  if (end == std::string::npos) {
    end = reply.find("\n\n");
    skip = 2;
  }
  if (end == std::string::npos) {
    *headers_done = false;
    return "";
  }
  return reply.substr(end + skip);
}

// The query's time limit, also for looking up the service's name (program thread only).
int64_t query_deadline_ms = 0;
bool query_given_up() { return net_shutdown_begun() || clock_ms() >= query_deadline_ms; }

// The machine's address as the service reports it, "" when it cannot be found in time.
std::string query_external_address() {
  int64_t deadline = clock_ms() + NET_ADDRESS_QUERY_MS;
  query_deadline_ms = deadline;
  uint32_t address = 0;
  if (!platform_resolve_ipv4(service_host, &address, query_given_up)) return "";
  int s = net_connect(address, service_port, deadline);
  if (s < 0) return "";
  std::string request =
      "GET /ip.php HTTP/1.1\r\nHost: " + service_host + "\r\nConnection: close\r\n\r\n";
  size_t sent = 0;
  while (sent < request.size() && clock_ms() < deadline && !net_shutdown_begun()) {
    int64_t n = platform_socket_send(s, request.data() + sent, int64_t(request.size() - sent));
    if (n == SOCKET_FAILED) break;
    if (n > 0)
      sent += size_t(n);
    else
      platform_socket_wait(s, SOCKET_WAIT_WRITE, WAIT_STEP_MS);
  }
  std::string reply, found;
  bool closed = sent < request.size();
  while (!closed && clock_ms() < deadline && !net_shutdown_begun()) {
    platform_socket_wait(s, SOCKET_WAIT_READ, WAIT_STEP_MS);
    char piece[4096];
    for (;;) {
      int64_t n = platform_socket_receive(s, piece, sizeof piece);
      if (n == SOCKET_WOULD_BLOCK) break;
      if (n <= 0) {  // the service has answered all it will
        closed = true;
        break;
      }
      reply.append(piece, size_t(n));
      if (reply.size() >= REPLY_LIMIT) {
        closed = true;
        break;
      }
    }
    found = net_address_in_reply(reply, closed);
    if (!found.empty()) break;
  }
  platform_socket_close(s);
  return found;
}

}  // namespace

std::string net_address_in_reply(const std::string &reply, bool complete) {
  bool headers_done = false;
  std::string body = reply_body(reply, &headers_done);
  return headers_done ? first_address(body, complete) : "";
}

void net_set_address_service(const char *host, uint16_t port) {
  service_host = host != nullptr ? host : NET_ADDRESS_SERVICE_HOST;
  service_port = host != nullptr ? port : SERVICE_PORT;
}

BasicString *rt_connection_address(int32_t host) {
  if (rt_error_pending()) return bstr_new(0, 1);
  SocketRecord *listener = net_host_of(host);
  if (listener == nullptr || listener->protocol != PROTOCOL_TCP_IP) {
    rt_error(ERR_BAD_FILE_NAME_OR_NUMBER);
    return bstr_new(0, 1);
  }
  std::string address = query_external_address();
  if (address.empty()) address = FALLBACK_ADDRESS;
  std::string text = "TCP/IP:" + std::to_string(listener->port) + ":" + address;
  BasicString *result = bstr_new(uint32_t(text.size()), 1);
  std::memcpy(result->data, text.data(), text.size());
  return result;
}
