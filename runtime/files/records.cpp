// GET and PUT of variables, variable-length strings and FIELD records in RANDOM and
// BINARY files, and SEEK, LOC, LOF and EOF.
#include <cstring>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/net/net.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int64_t LONG_HEADER_FROM = 32768;

// The file of a GET or PUT, or nullptr with the error raised.
FileRecord *transfer_file(int32_t n, bool for_write) {
  if (n < 0) {
    files_network_number(n);
    return nullptr;
  }
  FileRecord *f = file_for_number(n);
  if (f == nullptr) return nullptr;
  if (f->mode != MODE_RANDOM && f->mode != MODE_BINARY) {
    rt_error(ERR_BAD_FILE_MODE);
    return nullptr;
  }
  if (for_write ? !f->can_write : !f->can_read) {
    rt_error(ERR_PATH_FILE_ACCESS);
    return nullptr;
  }
  return f;
}

// Byte offset of 1-based record or byte number p; raises 63 when p is below 1 or the
// offset cannot be represented.
bool offset_of(const FileRecord *f, int64_t p, int64_t *offset) {
  if (p < 1) {
    rt_error(ERR_BAD_RECORD_NUMBER);
    return false;
  }
  int64_t step = f->mode == MODE_RANDOM ? f->record_length : 1;
  int64_t result;
  if (__builtin_mul_overflow(p - 1, step, &result) || result >= PLATFORM_LOCK_LIMIT) {
    rt_error(ERR_BAD_RECORD_NUMBER);
    return false;
  }
  *offset = result;
  return true;
}

// Where a transfer starts: the given position, or the current one.
bool transfer_start(FileRecord *f, int64_t position, int32_t passed, int64_t *start) {
  if (passed & 1) return offset_of(f, position, start);
  *start = f->position;
  return true;
}

// A RANDOM transfer always leaves the position at the end of its record.
void to_record_end(FileRecord *f, int64_t start) {
  if (f->mode == MODE_RANDOM) f->position = start + f->record_length;
}

void put_le(uint8_t *p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = uint8_t(v >> (8 * i));
}

uint64_t get_le(const uint8_t *p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; i++) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

}  // namespace

void rt_get(int32_t n, int64_t position, void *bytes, int64_t length, int32_t passed) {
  if (rt_error_pending()) return;
  if (n < 0) return net_get(n, bytes, length);  // a connection: no position
  FileRecord *f = transfer_file(n, false);
  int64_t start;
  if (f == nullptr || !transfer_start(f, position, passed, &start)) return;
  if (f->mode == MODE_RANDOM && length > f->record_length) {
    rt_error(ERR_BAD_RECORD_LENGTH);
    return;
  }
  if (file_raise(file_read_low(f, start, static_cast<uint8_t *>(bytes), length))) return;
  to_record_end(f, start);
}

void rt_put(int32_t n, int64_t position, const void *bytes, int64_t length, int32_t passed) {
  if (rt_error_pending()) return;
  if (n < 0) return net_put(n, bytes, length);
  FileRecord *f = transfer_file(n, true);
  int64_t start;
  if (f == nullptr || !transfer_start(f, position, passed, &start)) return;
  if (f->mode == MODE_RANDOM && length > f->record_length) {
    rt_error(ERR_BAD_RECORD_LENGTH);
    return;
  }
  if (file_raise(file_write_low(f, start, static_cast<const uint8_t *>(bytes), length))) return;
  to_record_end(f, start);
}

void rt_get_string(int32_t n, int64_t position, BasicString *s, int32_t passed) {
  if (rt_error_pending()) return;
  if (n < 0) return net_get_string(n, s);
  FileRecord *f = transfer_file(n, false);
  int64_t start;
  if (f == nullptr || !transfer_start(f, position, passed, &start)) return;
  if (f->mode == MODE_BINARY) {
    std::vector<uint8_t> bytes(size_t(s->length));
    if (file_raise(file_read_low(f, start, bytes.data(), s->length))) return;
    file_assign_bytes(s, bytes.data(), bytes.size());
    return;
  }
  int64_t record = f->record_length;
  if (record <= 1) {
    rt_error(ERR_BAD_RECORD_LENGTH);
    return;
  }
  // The header first, then only the bytes it announces: a long record costs no more
  // than the string it holds.
  uint8_t head[8];
  int64_t head_bytes = record < 8 ? record : 8;
  if (file_raise(file_read_low(f, start, head, head_bytes))) return;
  if (f->last_read == 0) {  // nothing left of the file: the empty string
    to_record_end(f, start);
    file_assign_bytes(s, nullptr, 0);
    return;
  }
  uint64_t first = get_le(head, 2);
  int64_t header = 2, length = int64_t(first);
  if (first & 0x8000) {
    header = 8;
    length = record < 8 ? -1 : int64_t((first & 0x7FFF) | (get_le(head + 2, 6) << 15));
  }
  if (length < 0 || length > record - header) {
    // A header that cannot be right: nothing changes and the record can be read again.
    f->position = start;
    rt_error(ERR_BAD_RECORD_LENGTH);
    return;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (file_raise(file_read_low(f, start + header, bytes.data(), length))) return;
  to_record_end(f, start);
  file_assign_bytes(s, bytes.data(), bytes.size());
}

void rt_put_string(int32_t n, int64_t position, BasicString *s, int32_t passed) {
  if (rt_error_pending()) return;
  if (n < 0) return net_put(n, s->data, s->length);
  FileRecord *f = transfer_file(n, true);
  int64_t start;
  if (f == nullptr || !transfer_start(f, position, passed, &start)) return;
  if (f->mode == MODE_BINARY) {
    file_raise(file_write_low(f, start, s->data, s->length));
    return;
  }
  int64_t length = s->length;
  int64_t header = length < LONG_HEADER_FROM ? 2 : 8;
  if (header + length > f->record_length) {
    rt_error(ERR_BAD_RECORD_LENGTH);
    return;
  }
  std::vector<uint8_t> bytes(size_t(header + length));
  if (header == 2) {
    put_le(bytes.data(), uint64_t(length), 2);
  } else {
    put_le(bytes.data(), (uint64_t(length) & 0x7FFF) | 0x8000, 2);
    put_le(bytes.data() + 2, uint64_t(length) >> 15, 6);
  }
  if (length > 0) std::memcpy(bytes.data() + header, s->data, size_t(length));
  if (file_raise(file_write_low(f, start, bytes.data(), int64_t(bytes.size())))) return;
  to_record_end(f, start);
}

// GET and PUT of a whole record through the FIELD buffer of a RANDOM file.
static void transfer_record(int32_t n, int64_t record, int32_t passed, bool writing) {
  if (rt_error_pending()) return;
  FileRecord *f = transfer_file(n, writing);
  if (f == nullptr) return;
  if (f->mode != MODE_RANDOM) {
    rt_error(ERR_BAD_FILE_MODE);
    return;
  }
  int64_t start;
  if (!transfer_start(f, record, passed, &start)) return;
  int status = writing ? file_write_low(f, start, f->record_buffer, f->record_length)
                       : file_read_low(f, start, f->record_buffer, f->record_length);
  if (file_raise(status)) return;
  to_record_end(f, start);
  if (!writing) field_refresh(f);
}

void rt_get_record(int32_t n, int64_t record, int32_t passed) {
  transfer_record(n, record, passed, false);
}

void rt_put_record(int32_t n, int64_t record, int32_t passed) {
  transfer_record(n, record, passed, true);
}

// ---- SEEK, LOC, LOF, EOF ------------------------------------------------------------------------

void rt_seek(int32_t n, int64_t position) {
  if (rt_error_pending()) return;
  FileRecord *f = file_for_number(n);
  int64_t offset;
  if (f == nullptr || !offset_of(f, position, &offset)) return;
  file_raise(file_seek_low(f, offset));
}

int64_t rt_seek_pos(int32_t n) {
  if (rt_error_pending()) return 0;
  FileRecord *f = file_for_number(n);
  if (f == nullptr) return 0;
  if (f->mode == MODE_RANDOM) return f->position / f->record_length + 1;
  return f->position + 1;
}

int64_t rt_loc(int32_t n) {
  if (rt_error_pending()) return 0;
  FileRecord *f = file_for_number(n);
  if (f == nullptr) return 0;
  if (f->com.port != 0) {
    int64_t unread = f->ahead_start + f->ahead_length - f->position;
    return platform_serial_waiting(f->fd) + (unread > 0 ? unread : 0);
  }
  switch (f->mode) {
    case MODE_RANDOM: return f->position / f->record_length + 1;
    case MODE_BINARY: return f->position;
    default: return f->position == 0 ? 1 : (f->position - 1) / 128 + 1;
  }
}

int64_t rt_lof(int32_t n) {
  if (rt_error_pending()) return 0;
  if (n < 0) return net_lof(n);
  FileRecord *f = file_for_number(n);
  return f == nullptr ? 0 : file_size_low(f);
}

int32_t rt_eof(int32_t n) {
  if (rt_error_pending()) return 0;
  if (n < 0) return net_eof(n);
  FileRecord *f = file_for_number(n);
  if (f == nullptr) return 0;
  if (f->com.port != 0) {
    // A serial line is at its end while nothing waits to be read.
    int64_t unread = f->ahead_start + f->ahead_length - f->position;
    return unread > 0 || platform_serial_waiting(f->fd) > 0 ? 0 : -1;
  }
  if (f->mode == MODE_INPUT) {
    if (file_at_end(f)) return -1;
    // A text file a DOS editor wrote ends in a Ctrl-Z, where the readers stop: so does EOF.
    int next = file_next_byte(f);
    if (next >= 0) {
      file_back_byte(f);
      return 0;
    }
    if (next != SEQ_END) file_raise(next);
    return -1;
  }
  return f->at_end ? -1 : 0;
}
