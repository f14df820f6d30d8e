// TCP/IP connections: client, host and connection handles, and the bytes moved over them
// by GET, PUT, EOF, LOF and CLOSE of negative file numbers (the file layer hands those
// here). Handles are negative: list entry r has handle -1 - r. Every socket is
// non-blocking, so reading never waits: a GET takes what has arrived so far. Program
// thread only. Waits (connecting, sending) sleep in short steps and end once shutdown has
// begun (rt_control.stop_all).
#pragma once
#include <cstdint>

#include "runtime/values/values.h"

// ---- opening -----------------------------------------------------------------------------
// "TCP/IP:port:host" -> a client handle, 0 when the host cannot be found or the connection
// is refused (also a port outside 0..65535). Error 5 for a malformed text. Waits while the
// connection is under way (a host name being looked up, then the connection), up to the
// system's own time-outs or shutdown.
int32_t rt_open_client(BasicString *spec);
// "TCP/IP:port" -> a host handle listening on every local address, 0 when the port cannot
// be opened (in use, or outside 0..65535). Port 0 listens on a free port the system picks,
// which rt_connection_address reports. Error 5 for a malformed text.
int32_t rt_open_host(BasicString *spec);
// The next waiting connection of a host -> its handle, 0 at once when none is waiting.
// Error 258 when host is not a host handle.
int32_t rt_open_connection(int32_t host);
// "TCP/IP:port:address" of a host handle: its port and the machine's address as the
// external-address service reports it ("127.0.0.1" when it cannot be found). Error 52 and
// "" for anything but a host handle. Waits up to NET_ADDRESS_QUERY_MS for the service,
// looking up its name included, less when shutdown begins.
BasicString *rt_connection_address(int32_t host);

// ---- the file statements for negative numbers -----------------------------------------------
// Each raises 52 for a host handle or a handle that is not open, and does nothing while an
// error is pending.
// GET of a fixed-size variable: fills bytes[0..count) when that many bytes have arrived and
// clears the short-read flag; otherwise leaves bytes alone and sets the flag.
void net_get(int32_t handle, void *bytes, int64_t count);
// GET of a variable-length string: target becomes everything received so far (maybe "").
void net_get_string(int32_t handle, BasicString *target);
// PUT: sends all count bytes in order, waiting while the system's buffer is full. A
// connection that breaks (peer reset or gone) ends the sending quietly, as does shutdown.
void net_put(int32_t handle, const void *bytes, int64_t count);
// LOF: the number of bytes received and not yet read by GET.
int64_t net_lof(int32_t handle);
// EOF: -1 while the last fixed-size GET found too few bytes, else 0.
int32_t net_eof(int32_t handle);
// CLOSE #handle: closes a client or accepted connection. A host handle stays open (its
// port keeps listening until the process ends); an unknown handle is ignored. No error.
void net_close(int32_t handle);
// CLOSE without a number: closes every client and accepted connection; hosts stay open.
void net_close_all();

// ---- limits --------------------------------------------------------------------------------
// Received bytes held per connection before GET takes them; beyond it data waits in the
// system (the peer is slowed down by TCP's own flow control, nothing is lost).
constexpr int64_t NET_RECEIVE_LIMIT = 16 * 1024 * 1024;
// How long rt_connection_address waits for the external-address service.
constexpr int64_t NET_ADDRESS_QUERY_MS = 5000;

// ---- the external-address service -----------------------------------------------------------
// The web host asked "GET /ip.php" on port 80 for the machine's external address; fixed when
// the program is built.
extern const char *const NET_ADDRESS_SERVICE_HOST;
// Test seam: asks host:port instead (nullptr restores the built-in service). The shipped
// program never installs one.
void net_set_address_service(const char *host, uint16_t port);
