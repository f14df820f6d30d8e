// A program on the runtime that is the other end of the connection tests. Its first
// argument picks what the main module does; it reports on stdout, one line each.
//   host          opens a host on a free port, prints "port N" (from the connection
//                 address), accepts one connection and answers one exchange: it GETs a
//                 LONG a, a DOUBLE d, an INTEGER n and an n-byte string, then PUTs a * 2,
//                 d + 1, and the string upper-cased behind its INTEGER length; prints
//                 "served", then waits until the client has gone and ends
//   connect PORT  prints "connecting" and opens a client to PORT on loopback, then prints
//                 "returned HANDLE" and runs until shutdown parks it
//   put PORT      connects to PORT, prints "putting" and PUTs 64 MB, then prints
//                 "returned" and runs until shutdown parks it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/net/net.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/values/values.h"
#include "tests/support/program/test_program.h"

namespace {

std::string mode;
int port_argument = 0;

// What the generated code does after every statement, reduced to shutdown.
void statement_end() { program_park_on_stop("parking"); }

void pause_a_moment() {
  platform_sleep_ms(2);
  statement_end();
}

void wait_for_window() {
  program_wait_for_window(statement_end);
  say("ready");
}

// GET of a fixed-size variable, repeated (a BASIC loop on EOF) until it is filled.
void get_whole(int32_t handle, void *bytes, int64_t count) {
  do {
    net_get(handle, bytes, count);
    if (net_eof(handle)) pause_a_moment();
  } while (net_eof(handle) && pending_error.load() == 0);
}

BasicString *literal(const std::string &text) {
  return bstr_from_text(text.data(), int32_t(text.size()));
}

void serve_one_exchange() {
  // The address text names the port the system gave; the address service is left out.
  net_set_address_service("127.0.0.1", 1);
  int32_t host = rt_open_host(literal("TCP/IP:0"));
  BasicString *address = rt_connection_address(host);
  std::string text(reinterpret_cast<char *>(address->data), size_t(address->length));
  say("port " + text.substr(7, text.find(':', 7) - 7));
  int32_t connection = 0;
  while ((connection = rt_open_connection(host)) == 0) pause_a_moment();
  int32_t a = 0;
  double d = 0;
  int16_t n = 0;
  get_whole(connection, &a, 4);
  get_whole(connection, &d, 8);
  get_whole(connection, &n, 2);
  std::vector<uint8_t> bytes(size_t(n > 0 ? n : 0));
  get_whole(connection, bytes.data(), n);
  BasicString *upper = rt_ucase(bstr_from_text(bytes.data(), n));
  int32_t a2 = a * 2;
  double d1 = d + 1;
  net_put(connection, &a2, 4);
  net_put(connection, &d1, 8);
  int16_t length = int16_t(upper->length);
  net_put(connection, &length, 2);
  net_put(connection, upper->data, upper->length);
  say("served " + std::to_string(a) + " " + std::to_string(d) + " " +
      std::string(reinterpret_cast<char *>(bytes.data()), bytes.size()));
  say(pending_error.load() == 0 ? "no error" : "error " + std::to_string(pending_error.load()));
  net_close_all();
  program_finish();
}

void main_module() {
  wait_for_window();
  if (mode == "host") serve_one_exchange();
  std::string spec = "TCP/IP:" + std::to_string(port_argument) + ":127.0.0.1";
  if (mode == "connect") {
    say("connecting");
    int32_t handle = rt_open_client(literal(spec));
    say("returned " + std::to_string(handle));
  }
  if (mode == "put") {
    int32_t handle = rt_open_client(literal(spec));
    if (handle == 0) say("no connection");
    std::vector<uint8_t> big(64 * 1024 * 1024, 'x');
    say("putting");
    net_put(handle, big.data(), int64_t(big.size()));
    say("returned");
  }
  for (;;) pause_a_moment();
}

}  // namespace

// Under ThreadSanitizer: the software OpenGL driver's worker threads synchronise in ways
// the sanitizer cannot see; only the driver is excused.
extern "C" const char *__tsan_default_suppressions() { return "called_from_lib:swrast_dri.so\n"; }

int main(int argc, char **argv) {
  if (argc > 1) mode = argv[1];
  if (argc > 2) port_argument = atoi(argv[2]);
  runtime_main(argc, argv, main_module);
}
