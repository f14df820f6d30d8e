// The connection tables shared by the files of this folder: handle entries, stream records
// and socket records, each reused through its own free stack.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/net/net.h"

enum HandleKind : uint8_t { HANDLE_FREE = 0, HANDLE_STREAM = 1, HANDLE_HOST = 2 };
enum SocketRole : uint8_t { ROLE_CLIENT = 1, ROLE_HOST = 2, ROLE_ACCEPTED = 3 };
constexpr uint8_t PROTOCOL_TCP_IP = 1;

struct HandleEntry {
  uint8_t kind;  // HandleKind
  int32_t link;  // stream record (stream) or socket record (host)
};

struct StreamRecord {
  uint8_t *buffer;  // received bytes not yet read lie at buffer[start, start + length)
  int64_t start;
  int64_t length;
  int64_t capacity;    // 0 until the first receive
  uint8_t short_read;  // the last fixed-size GET found too few bytes
  uint8_t transport;   // PROTOCOL_TCP_IP
  int32_t socket_record;
};

struct SocketRecord {
  uint8_t protocol;  // PROTOCOL_TCP_IP
  uint8_t role;      // SocketRole
  int os_socket;
  uint16_t port;  // for a host, the port it listens on
};

struct NetTables {
  std::vector<HandleEntry> handles;
  std::vector<StreamRecord> streams;
  std::vector<SocketRecord> sockets;
  std::vector<int32_t> free_handles, free_streams, free_sockets;
};
extern NetTables net_tables;

// The handle of a new stream (client or accepted connection) over an open socket.
int32_t net_stream_create(int os_socket, uint8_t role, uint16_t port);
// The handle of a new host over a listening socket.
int32_t net_host_create(int os_socket, uint16_t port);
// The record behind a handle of the given kind, or null when the handle is not one.
StreamRecord *net_stream_of(int32_t handle);
SocketRecord *net_host_of(int32_t handle);
// Closes a stream's socket and releases its three records.
void net_stream_release(int32_t handle);

// A parsed "TCP/IP:port[:host]" text.
struct ConnectionSpec {
  int32_t parts;    // number of ':'-separated parts
  bool port_valid;  // the port lies in 0..65535
  uint16_t port;
  std::string host;  // the third part, when there is one
};
// Splits and checks the text: false for a malformed one (fewer than 2 parts or a first part
// other than TCP/IP in any letter case). The part count is for the caller to check.
bool net_parse_spec(const uint8_t *text, int32_t length, ConnectionSpec *out);

// True once the process has begun to shut down: waits end then.
bool net_shutdown_begun();
// Connects a new socket to address:port, waiting in short steps; gives up at deadline_ms
// on clock_ms (-1: only the system's own time-out), on shutdown, or when refused. The
// connected socket, or -1.
int net_connect(uint32_t address, uint16_t port, int64_t deadline_ms);

// The address the external-address service's reply gives: the first dotted address (four
// groups of 1 to 3 digits, each at most 255) in the body of an HTTP reply, or in the whole
// text of a bare one. "" when there is none yet; complete says no more text will come (an
// address may then end with the text).
std::string net_address_in_reply(const std::string &reply, bool complete);
