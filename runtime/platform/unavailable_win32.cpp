// Services not yet built for Windows: serial ports and TCP/IP sockets. Each fails the way
// the host reports a device or connection that is not there, so the program gets the same
// BASIC error it gets on Linux when the port or the network is missing.
#include "runtime/platform/platform.h"

// ---- serial ports: every port is a device that cannot be opened -------------------------
int platform_serial_open(int, const PlatformSerialSettings &, PlatformFile *out) {
  *out = PlatformFile{};
  return PLATFORM_DEVICE_FAILED;
}
bool platform_serial_wait(int, bool, int) { return false; }
int platform_serial_read(int, void *, int64_t, int64_t *got) {
  *got = 0;
  return PLATFORM_DEVICE_FAILED;
}
int platform_serial_write(int, const void *, int64_t, int64_t *written) {
  *written = 0;
  return PLATFORM_DEVICE_FAILED;
}
int64_t platform_serial_waiting(int) { return 0; }
void platform_set_serial_path(PlatformSerialPath) {}

// ---- TCP/IP: no name resolves and no connection or port can be opened ---------------------
bool platform_resolve_ipv4(const std::string &, uint32_t *, bool (*)()) { return false; }
void platform_set_name_lookup(PlatformNameLookup) {}
int platform_tcp_connect_start(uint32_t, uint16_t, int *socket_out) {
  *socket_out = -1;
  return -1;
}
int platform_tcp_connect_result(int) { return -1; }
int platform_tcp_listen(uint16_t, uint16_t *bound_port) {
  *bound_port = 0;
  return -1;
}
int platform_tcp_accept(int) { return -1; }
int platform_socket_wait(int, int, int) { return 1; }
int64_t platform_socket_receive(int, void *, int64_t) { return SOCKET_FAILED; }
int64_t platform_socket_send(int, const void *, int64_t) { return SOCKET_FAILED; }
int64_t platform_socket_pending(int) { return 0; }
void platform_socket_close(int) {}
