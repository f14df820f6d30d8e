// Moving bytes over a stream: the bounded receive buffer, GET of fixed-size variables and
// of strings, PUT, LOF, EOF and CLOSE.
#include <cstdlib>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/net/net_internal.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int WAIT_STEP_MS = 9;
constexpr int64_t FIRST_CAPACITY = 1024;
// From this size on, a GET whose bytes have all arrived skips the buffer.
constexpr int64_t DIRECT_GET_MIN = 4096;

// The stream behind handle, or error 52 and null.
StreamRecord *stream_or_error(int32_t handle) {
  StreamRecord *stream = net_stream_of(handle);
  if (stream == nullptr) rt_error(ERR_BAD_FILE_NAME_OR_NUMBER);
  return stream;
}

int os_socket_of(const StreamRecord &stream) {
  return net_tables.sockets[size_t(stream.socket_record)].os_socket;
}

// Makes free room after the buffered bytes: moves them to the front, or doubles the
// capacity up to limit. want is what a waiting GET needs in one piece (0: nothing). False
// when there is no room to make.
bool make_room(StreamRecord &stream, int64_t limit, int64_t want) {
  if (stream.capacity == 0) {
    int64_t first = FIRST_CAPACITY < limit ? FIRST_CAPACITY : limit;
    stream.buffer = static_cast<uint8_t *>(std::malloc(size_t(first)));
    if (stream.buffer == nullptr) return false;
    stream.capacity = first;
    return true;
  }
  if (stream.start + stream.length < stream.capacity) return true;
  // Moving the bytes to the front pays off once the read part is at least half the buffer
  // (so each byte is moved a bounded number of times, however small the GETs), or when a
  // GET needs the room.
  if (stream.start > 0 &&
      (stream.start >= stream.capacity / 2 || stream.capacity - stream.start < want)) {
    std::memmove(stream.buffer, stream.buffer + stream.start, size_t(stream.length));
    stream.start = 0;
    return true;
  }
  if (stream.capacity >= limit) return false;  // more than half the bound is buffered
  int64_t grown = stream.capacity * 2 < limit ? stream.capacity * 2 : limit;
  void *bigger = std::realloc(stream.buffer, size_t(grown));
  if (bigger == nullptr) return false;  // the bytes wait in the system instead
  stream.buffer = static_cast<uint8_t *>(bigger);
  stream.capacity = grown;
  return true;
}

// Appends whatever has arrived, holding at most NET_RECEIVE_LIMIT bytes, or want when a GET
// of a larger variable waits. A GET (want > 0) stops taking bytes once it has enough: the
// rest waits in the system, and a small buffer stays in the processor's cache. A closed or
// broken connection simply delivers nothing more.
void receive(StreamRecord &stream, int64_t want = 0) {
  int64_t limit = want > NET_RECEIVE_LIMIT ? want : NET_RECEIVE_LIMIT;
  int64_t enough = want > 0 ? want : limit;
  int socket = os_socket_of(stream);
  while (stream.length < enough) {
    if (!make_room(stream, limit, want)) return;
    int64_t end = stream.start + stream.length;
    int64_t room = stream.capacity - end;
    if (room > limit - stream.length) room = limit - stream.length;
    int64_t got = platform_socket_receive(socket, stream.buffer + end, room);
    if (got <= 0) return;
    stream.length += got;
    if (got < room) return;  // everything waiting has been taken
  }
}

// Receives exactly count bytes into bytes, which the system holds already. Should the
// connection break half-way, what did arrive is kept in the buffer for the next GET and
// the result is false (the variable then holds a part of it: the connection is gone).
bool receive_direct(StreamRecord &stream, uint8_t *bytes, int64_t count) {
  int socket = os_socket_of(stream);
  int64_t got = 0;
  while (got < count) {
    int64_t n = platform_socket_receive(socket, bytes + got, count - got);
    if (n <= 0) break;
    got += n;
  }
  if (got == count) return true;
  while (stream.capacity - stream.start - stream.length < got)
    if (!make_room(stream, got > NET_RECEIVE_LIMIT ? got : NET_RECEIVE_LIMIT, got)) return false;
  std::memcpy(stream.buffer + stream.start + stream.length, bytes, size_t(got));
  stream.length += got;
  return false;
}

void consume(StreamRecord &stream, int64_t count) {
  stream.start += count;
  stream.length -= count;
  if (stream.length == 0) stream.start = 0;
}

}  // namespace

void net_get(int32_t handle, void *bytes, int64_t count) {
  if (rt_error_pending()) return;
  StreamRecord *stream = stream_or_error(handle);
  if (stream == nullptr) return;
  if (count < 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  // A large variable with nothing buffered and all its bytes waiting in the system is
  // filled straight from the socket, saving a copy through the buffer.
  if (stream->length == 0 && count >= DIRECT_GET_MIN &&
      platform_socket_pending(os_socket_of(*stream)) >= count &&
      receive_direct(*stream, static_cast<uint8_t *>(bytes), count)) {
    stream->short_read = 0;
    return;
  }
  // With enough bytes buffered already, the result is the same without asking the system.
  if (stream->length < count) receive(*stream, count);
  if (stream->length < count) {
    stream->short_read = 1;
    return;
  }
  if (count > 0) std::memcpy(bytes, stream->buffer + stream->start, size_t(count));
  consume(*stream, count);
  stream->short_read = 0;
}

void net_get_string(int32_t handle, BasicString *target) {
  if (rt_error_pending()) return;
  StreamRecord *stream = stream_or_error(handle);
  if (stream == nullptr || target == nullptr) return;
  receive(*stream);
  // A string holds at most 2^31 - 1 bytes; anything beyond stays for the next GET.
  int64_t count = stream->length < INT32_MAX ? stream->length : INT32_MAX;
  BasicString *value = bstr_new(uint32_t(count), 1);
  if (count > 0) std::memcpy(value->data, stream->buffer + stream->start, size_t(count));
  consume(*stream, count);
  stream->short_read = 0;
  bstr_set(target, value);
}

void net_put(int32_t handle, const void *bytes, int64_t count) {
  if (rt_error_pending()) return;
  StreamRecord *stream = stream_or_error(handle);
  if (stream == nullptr || count <= 0) return;
  int socket = os_socket_of(*stream);
  const uint8_t *next = static_cast<const uint8_t *>(bytes);
  // Everything is sent in order; the program is not told about a broken connection, as
  // it is not told when the peer closes its side (GET just finds nothing more).
  while (count > 0) {
    int64_t sent = platform_socket_send(socket, next, count);
    if (sent == SOCKET_FAILED) return;
    if (sent > 0) {
      next += sent;
      count -= sent;
      continue;
    }
    if (net_shutdown_begun()) return;
    platform_socket_wait(socket, SOCKET_WAIT_WRITE, WAIT_STEP_MS);
  }
}

int64_t net_lof(int32_t handle) {
  if (rt_error_pending()) return 0;
  StreamRecord *stream = stream_or_error(handle);
  if (stream == nullptr) return 0;
  receive(*stream);
  return stream->length;
}

int32_t net_eof(int32_t handle) {
  if (rt_error_pending()) return 0;
  StreamRecord *stream = stream_or_error(handle);
  if (stream == nullptr) return 0;
  return stream->short_read ? -1 : 0;
}

void net_close(int32_t handle) { net_stream_release(handle); }

void net_close_all() {
  for (size_t r = 0; r < net_tables.handles.size(); r++)
    if (net_tables.handles[r].kind == HANDLE_STREAM) net_stream_release(-1 - int32_t(r));
}
