// The connection tables (handle entries, stream and socket records with their free
// stacks) and the parser of "TCP/IP:port[:host]" texts.
#include <cmath>
#include <cstdlib>

#include "runtime/net/net_internal.h"
#include "runtime/platform/platform.h"

NetTables net_tables;

namespace {

// Reuses the most recently freed slot when there is one, else appends; a reused slot is reset to a
// zeroed record, so the caller starts from a clean record either way.
template <typename Record>
int32_t take(std::vector<Record> &list, std::vector<int32_t> &free_stack) {
  if (!free_stack.empty()) {
    int32_t r = free_stack.back();
    free_stack.pop_back();
    list[size_t(r)] = Record{};
    return r;
  }
  list.push_back(Record{});
  return int32_t(list.size() - 1);
}

int32_t socket_record_create(int os_socket, uint8_t role, uint16_t port) {
  NetTables &t = net_tables;
  int32_t s = take(t.sockets, t.free_sockets);
  t.sockets[size_t(s)] = SocketRecord{PROTOCOL_TCP_IP, role, os_socket, port};
  return s;
}

// Handles are negative so they never collide with file numbers: slot 0 becomes -1, slot 2 becomes
// -3.
int32_t handle_create(uint8_t kind, int32_t link) {
  NetTables &t = net_tables;
  int32_t r = take(t.handles, t.free_handles);
  t.handles[size_t(r)] = HandleEntry{kind, link};
  return -1 - r;
}

HandleEntry *entry_of(int32_t handle) {
  if (handle >= 0) return nullptr;
  // Widened to 64 bits so that even the most negative int32 maps to an index without overflow;
  // such an index just fails the size check.
  int64_t r = -1 - int64_t(handle);
  if (r >= int64_t(net_tables.handles.size())) return nullptr;
  HandleEntry *e = &net_tables.handles[size_t(r)];
  // A released slot keeps its place in the list, so a stale handle is caught here by its
  // HANDLE_FREE kind.
  return e->kind == HANDLE_FREE ? nullptr : e;
}

}  // namespace

int32_t net_stream_create(int os_socket, uint8_t role, uint16_t port) {
  NetTables &t = net_tables;
  // The socket record is made first because the stream record must hold its index.
  int32_t socket = socket_record_create(os_socket, role, port);
  int32_t s = take(t.streams, t.free_streams);
  // The reference is taken only after take, since take may grow the streams list and move its
  // records.
  StreamRecord &stream = t.streams[size_t(s)];
  stream.transport = PROTOCOL_TCP_IP;
  stream.socket_record = socket;
  return handle_create(HANDLE_STREAM, s);
}

int32_t net_host_create(int os_socket, uint16_t port) {
  return handle_create(HANDLE_HOST, socket_record_create(os_socket, ROLE_HOST, port));
}

StreamRecord *net_stream_of(int32_t handle) {
  HandleEntry *e = entry_of(handle);
  if (e == nullptr || e->kind != HANDLE_STREAM) return nullptr;
  return &net_tables.streams[size_t(e->link)];
}

SocketRecord *net_host_of(int32_t handle) {
  HandleEntry *e = entry_of(handle);
  if (e == nullptr || e->kind != HANDLE_HOST) return nullptr;
  return &net_tables.sockets[size_t(e->link)];
}

void net_stream_release(int32_t handle) {
  HandleEntry *e = entry_of(handle);
  if (e == nullptr || e->kind != HANDLE_STREAM) return;
  NetTables &t = net_tables;
  int32_t s = e->link;
  StreamRecord &stream = t.streams[size_t(s)];
  SocketRecord &socket = t.sockets[size_t(stream.socket_record)];
  platform_socket_close(socket.os_socket);
  socket = SocketRecord{};
  // The socket's index is pushed before the stream record is reset, which would zero
  // socket_record.
  t.free_sockets.push_back(stream.socket_record);
  std::free(stream.buffer);
  stream = StreamRecord{};
  t.free_streams.push_back(s);
  *e = HandleEntry{};
  // Recovers the slot index from the handle, inverting handle_create's -1 - r.
  t.free_handles.push_back(-1 - handle);
}

bool net_parse_spec(const uint8_t *text, int32_t length, ConnectionSpec *out) {
  std::vector<std::string> parts(1);
  for (int32_t i = 0; i < length; i++) {
    if (text[i] == ':')
      parts.emplace_back();
    else
      parts.back().push_back(char(text[i]));
  }
  *out = ConnectionSpec{};
  // The count is stored before any early false, so the caller can inspect it even for a rejected
  // text.
  out->parts = int32_t(parts.size());
  if (parts.size() < 2) return false;
  const std::string &kind = parts[0];
  const char *expected = "TCP/IP";
  if (kind.size() != 6) return false;
  for (size_t i = 0; i < 6; i++) {
    char c = kind[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != expected[i]) return false;
  }
  // The port is read as VAL reads a number and rounded to the nearest integer.
  BasicString port_text{};
  port_text.data = reinterpret_cast<uint8_t *>(parts[1].data());
  port_text.length = int32_t(parts[1].size());
  port_text.read_only = 1;
  long double port = std::nearbyint(rt_val(&port_text));
  // A NaN fails both comparisons, so port_valid stays false; "80.4" rounds to 80 and is accepted.
  if (port >= 0 && port <= 65535) {
    out->port_valid = true;
    out->port = uint16_t(port);
  }
  if (parts.size() >= 3) out->host = parts[2];
  return true;
}
