// Opening connections: a client connecting to a host by name, a host listening on a port,
// and accepting a waiting connection of a host.
#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/net/net_internal.h"
#include "runtime/platform/platform.h"

namespace {

// Longest single sleep of a wait, so shutdown is seen quickly.
constexpr int WAIT_STEP_MS = 9;

// The parsed text of spec, or error 5 when it is malformed or has another part count.
bool parse_or_error(BasicString *spec, int32_t parts, ConnectionSpec *out) {
  bool ok = spec != nullptr && net_parse_spec(spec->data, spec->length, out);
  if (rt_error_pending()) return false;  // VAL itself failed
  if (!ok || out->parts != parts) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return false;
  }
  return true;
}

}  // namespace

bool net_shutdown_begun() { return rt_control.stop_all.load() != 0; }

int net_connect(uint32_t address, uint16_t port, int64_t deadline_ms) {
  int s = -1;
  int started = platform_tcp_connect_start(address, port, &s);
  if (started < 0) return -1;
  if (started == 1) return s;
  // The system's connect time-out still applies: it ends the attempt with an error.
  for (;;) {
    if (net_shutdown_begun() || (deadline_ms >= 0 && clock_ms() >= deadline_ms)) break;
    int step = WAIT_STEP_MS;
    if (deadline_ms >= 0 && deadline_ms - clock_ms() < step) step = int(deadline_ms - clock_ms());
    if (platform_socket_wait(s, SOCKET_WAIT_WRITE, step) == 0) continue;
    int result = platform_tcp_connect_result(s);
    if (result == 1) return s;
    if (result < 0) break;
  }
  platform_socket_close(s);
  return -1;
}

int32_t rt_open_client(BasicString *spec) {
  if (rt_error_pending()) return 0;
  ConnectionSpec parsed;
  if (!parse_or_error(spec, 3, &parsed)) return 0;
  if (!parsed.port_valid) return 0;
  uint32_t address = 0;
  if (!platform_resolve_ipv4(parsed.host, &address, net_shutdown_begun)) return 0;
  int s = net_connect(address, parsed.port, -1);
  if (s < 0) return 0;
  return net_stream_create(s, ROLE_CLIENT, parsed.port);
}

int32_t rt_open_host(BasicString *spec) {
  if (rt_error_pending()) return 0;
  ConnectionSpec parsed;
  if (!parse_or_error(spec, 2, &parsed)) return 0;
  if (!parsed.port_valid) return 0;
  uint16_t bound = 0;
  int s = platform_tcp_listen(parsed.port, &bound);
  if (s < 0) return 0;
  return net_host_create(s, bound);
}

int32_t rt_open_connection(int32_t host) {
  if (rt_error_pending()) return 0;
  SocketRecord *listener = net_host_of(host);
  if (listener == nullptr) {
    rt_error(ERR_INVALID_HANDLE);
    return 0;
  }
  int s = platform_tcp_accept(listener->os_socket);
  if (s < 0) return 0;
  uint16_t port = listener->port;  // the tables may move when the new records are made
  return net_stream_create(s, ROLE_ACCEPTED, port);
}
