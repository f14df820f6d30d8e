// The low layer: open-file records over host files with 64-bit positions, a read-ahead
// for sequential input and a write-behind for sequential output. Results are the small
// negative codes of FileResult.
#include <cstring>

#include "runtime/files/files_internal.h"
#include "runtime/platform/platform.h"

namespace {

// CREATE_NEVER opens only an existing file and CREATE_EMPTY creates or truncates. CREATE_ALWAYS
// and CREATE_FALLBACK open or create without truncating.
PlatformOpen open_request(const FileRecord *f, int kind) {
  PlatformOpen how{};
  how.read = f->can_read;
  how.write = f->can_write;
  how.deny_read = f->deny_read;
  how.deny_write = f->deny_write;
  how.kind = kind == CREATE_NEVER   ? PLATFORM_OPEN_EXISTING
             : kind == CREATE_EMPTY ? PLATFORM_OPEN_TRUNCATE
                                    : PLATFORM_OPEN_ALWAYS;
  return how;
}

// For CREATE_FALLBACK with both rights, a failed read-write open is retried as read-only and then
// as write-only. The rights left on the record are those of the open that succeeded.
int open_ordinary(FileRecord *f, const std::string &name, int kind) {
  PlatformFile file;
  int code = platform_file_open(name, open_request(f, kind), &file);
  if (code != 0 && kind == CREATE_FALLBACK && f->can_read && f->can_write) {
    f->can_write = 0;
    code = platform_file_open(name, open_request(f, kind), &file);
    if (code != 0) {
      f->can_write = 1;
      f->can_read = 0;
      code = platform_file_open(name, open_request(f, kind), &file);
    }
  }
  if (code != 0) return code;
  f->fd = file.fd;
  f->seekable = file.seekable;
  return FILE_OK;
}

// Another open's LOCK on these bytes forbids the access (the host's locks are advisory;
// every access asks, as a mandatory lock would refuse it).
int lock_check(FileRecord *f, int64_t position, int64_t count) {
  // A non-seekable file or an empty access has nothing to test.
  if (!f->seekable || count <= 0) return FILE_OK;
  return platform_file_lock_test(f->fd, position, count);
}

int host_read(FileRecord *f, int64_t position, uint8_t *buffer, int64_t count, int64_t *got) {
  // A serial port skips the lock test and waits, up to the DS time-out, for the full count.
  if (f->com.port != 0) return serial_read(f, buffer, count, true, got);
  if (int code = lock_check(f, position, count)) return code;
  return platform_file_read(f->fd, f->seekable ? position : -1, buffer, count, got);
}

int host_write(FileRecord *f, int64_t position, const uint8_t *bytes, int64_t count) {
  if (f->com.port != 0) return serial_write(f, bytes, count);
  if (int code = lock_check(f, position, count)) return code;
  return platform_file_write(f->fd, f->seekable ? position : -1, bytes, count);
}

// Reads the next piece of sequential input into the read-ahead.
int fill_ahead(FileRecord *f) {
  // The buffer is grown once and then reused; it never shrinks.
  if (f->ahead.size() < size_t(FILE_BUFFER_SIZE)) f->ahead.resize(size_t(FILE_BUFFER_SIZE));
  // Setting the start first makes position minus ahead_start the offset of the next byte inside
  // the read-ahead.
  f->ahead_start = f->position;
  f->ahead_length = 0;
  int64_t got = 0;
  int code;
  if (f->com.port != 0) {
    // Because it does not wait for all bytes, a serial read returns as soon as some have arrived.
    code = serial_read(f, f->ahead.data(), FILE_BUFFER_SIZE, false, &got);
  } else {
    code = platform_file_read(f->fd, f->seekable ? f->position : -1, f->ahead.data(),
                              FILE_BUFFER_SIZE, &got);
    // Only the bytes that exist are asked about, once per piece.
    if (code == 0) code = lock_check(f, f->position, got);
    // A failed read or a denied lock empties the piece, so locked bytes are never served later
    // from the read-ahead.
    if (code != 0) got = 0;
  }
  f->ahead_length = got;
  return code;
}

}  // namespace

// access and deny are bit sets, 1 for read and 2 for write. Returns a record index of 0 or more,
// or a negative FileResult code.
int32_t file_open_low(const std::string &name, int access, int deny, int kind) {
  platform_ignore_broken_pipe();
  int32_t index = file_record_take();
  FileRecord *f = file_record(index);
  f->can_read = (access & 1) != 0;
  f->can_write = (access & 2) != 0;
  f->deny_read = (deny & 1) != 0;
  f->deny_write = (deny & 2) != 0;
  // A malformed COM name fails without touching the host.
  int com = com_name_parse(reinterpret_cast<const uint8_t *>(name.data()), name.size(), &f->com);
  int code;
  if (com == FILE_BAD_COM_NAME) {
    code = FILE_BAD_COM_NAME;
  } else if (com == 1) {
    code = serial_open(f);
  } else {
    // Zeroing the settings leaves com.port at 0, the mark every other function uses for an
    // ordinary file.
    f->com = ComSettings{};
    code = open_ordinary(f, name, kind);
  }
  if (code != FILE_OK) {
    // On failure the record goes back to the pool, so a failed open does not keep a slot.
    file_record_release(index);
    return code;
  }
  return index;
}

int file_close_low(int32_t index) {
  FileRecord *f = file_record(index);
  if (f == nullptr) return FILE_NO_RECORD;
  // Bytes held in the write-behind are flushed before closing, and the flush result is what gets
  // returned.
  int code = file_flush(f);
  platform_file_close(f->fd);
  // Strings bound by FIELD keep their binding records; the new serial of a reused record
  // tells them the file is gone.
  f->field_strings.clear();
  file_record_release(index);
  return code;
}

void file_drop_ahead(FileRecord *f) {
  f->ahead_start = 0;
  f->ahead_length = 0;
}

int file_flush(FileRecord *f) {
  if (f->behind.empty()) return FILE_OK;
  // Written at behind_start, not at the current position, because the held bytes cover the span
  // from behind_start up to position.
  int code = host_write(f, f->behind_start, f->behind.data(), int64_t(f->behind.size()));
  // The bytes are dropped even when the write failed: the error is reported once.
  f->behind.clear();
  return code;
}

int file_write_sequential(FileRecord *f, const uint8_t *bytes, int64_t count) {
  if (count <= 0) return FILE_OK;
  if (f->com.port != 0) {
    int code = serial_write(f, bytes, count);
    // A serial port has no write-behind; only the position count advances.
    if (code == FILE_OK) f->position += count;
    return code;
  }
  // A read-ahead would hold bytes that these writes may change, so it is dropped.
  if (f->ahead_length != 0) file_drop_ahead(f);
  // Flushed first when the new bytes would not fit, which keeps the held bytes one contiguous run.
  if (int64_t(f->behind.size()) + count > FILE_BUFFER_SIZE) {
    if (int code = file_flush(f)) return code;
  }
  // A piece at least as large as the buffer goes straight to the host. The write-behind is empty
  // at this point, so the bytes stay in order.
  if (count >= FILE_BUFFER_SIZE) {
    int code = host_write(f, f->position, bytes, count);
    if (code == FILE_OK) f->position += count;
    return code;
  }
  // An empty write-behind starts a new run at the current position.
  if (f->behind.empty()) {
    f->behind.reserve(size_t(FILE_BUFFER_SIZE));
    f->behind_start = f->position;
  }
  f->behind.insert(f->behind.end(), bytes, bytes + count);
  f->position += count;
  return FILE_OK;
}

int file_next_byte(FileRecord *f) {
  int64_t offset = f->position - f->ahead_start;
  // When the position is outside the read-ahead, pending writes are flushed first so they can be
  // read back, and then the next piece is read.
  if (offset < 0 || offset >= f->ahead_length) {
    if (int code = file_flush(f)) return code;
    if (int code = fill_ahead(f)) return code;
    offset = 0;
    // Zero bytes read means the end of the input.
    if (f->ahead_length == 0) {
      f->at_end = 1;
      return SEQ_END;
    }
  }
  uint8_t byte = f->ahead[size_t(offset)];
  if (byte == 26) {  // Ctrl-Z ends the input and stays unread
    f->at_end = 1;
    return SEQ_END;
  }
  f->position++;
  return byte;
}

// Steps back over the byte just taken. The read-ahead still holds that byte when it came from
// there.
void file_back_byte(FileRecord *f) {
  if (f->position > 0) f->position--;
}

// Position -1 reads at the current position. Held writes are flushed and the read-ahead is
// dropped, so the host's bytes are read directly.
int file_read_low(FileRecord *f, int64_t position, uint8_t *buffer, int64_t count) {
  if (!f->can_read) return FILE_WRONG_DIRECTION;
  if (count < 0) return FILE_NEGATIVE;
  if (position != -1) {
    if (int code = file_seek_low(f, position)) return code;
  }
  if (int code = file_flush(f)) return code;
  file_drop_ahead(f);
  int64_t got = 0;
  int code = host_read(f, f->position, buffer, count, &got);
  // The position advances by the bytes read even when the read failed.
  f->position += got;
  f->last_read = got;
  if (code != FILE_OK) return code;
  // A short read zero-fills the rest of the buffer and returns FILE_END. last_read tells the
  // caller how many bytes were real, which BLOAD checks.
  if (got < count) {
    std::memset(buffer + got, 0, size_t(count - got));
    f->at_end = 1;
    return FILE_END;
  }
  f->at_end = 0;
  return FILE_OK;
}

int file_write_low(FileRecord *f, int64_t position, const uint8_t *bytes, int64_t count) {
  if (!f->can_write) return FILE_WRONG_DIRECTION;
  if (count < 0) return FILE_NEGATIVE;
  if (position != -1) {
    if (int code = file_seek_low(f, position)) return code;
  }
  if (int code = file_flush(f)) return code;
  file_drop_ahead(f);
  int code = host_write(f, f->position, bytes, count);
  // The position moves only after a successful write.
  if (code == FILE_OK) f->position += count;
  return code;
}

// Seeking past the end is allowed. A failed flush is returned, but the position still moves.
int file_seek_low(FileRecord *f, int64_t position) {
  if (position < 0) return FILE_NEGATIVE;
  int code = file_flush(f);
  file_drop_ahead(f);
  f->position = position;
  return code;
}

int64_t file_size_low(FileRecord *f) {
  if (f->com.port != 0) return 0;
  int64_t size = platform_file_size(f->fd);
  // Bytes still held back count as written.
  if (!f->behind.empty() && f->seekable) {
    int64_t end = f->behind_start + int64_t(f->behind.size());
    // For example, a host size of 100 with 20 held bytes starting at 90 gives 110.
    if (end > size) size = end;
  }
  return size < 0 ? 0 : size;
}

int file_at_end(FileRecord *f) {
  // Bytes waiting in the read-ahead prove there is more without asking the host.
  if (f->position - f->ahead_start >= 0 && f->position - f->ahead_start < f->ahead_length) return 0;
  // A position at or past the size counts as the end.
  return f->position >= file_size_low(f) ? 1 : 0;
}

// Both first and last are included in the range. A range that overlaps one of this record's own
// locks is refused before the host is asked.
int file_lock_low(FileRecord *f, int64_t first, int64_t last) {
  if (first < 0 || last < first) return FILE_NEGATIVE;
  if (int code = file_flush(f)) return code;
  file_drop_ahead(f);
  // Serial ports and non-seekable files accept LOCK without locking anything.
  if (f->com.port != 0 || !f->seekable) return FILE_OK;
  for (const LockedRange &r : f->locks)
    if (first <= r.last && r.first <= last) return FILE_ACCESS_DENIED;
  int code = platform_file_lock(f->fd, first, last, true);
  if (code == FILE_OK) f->locks.push_back({first, last});
  return code;
}

int file_unlock_low(FileRecord *f, int64_t first, int64_t last) {
  if (first < 0 || last < first) return FILE_NEGATIVE;
  if (int code = file_flush(f)) return code;
  file_drop_ahead(f);
  if (f->com.port != 0 || !f->seekable) return FILE_OK;
  // Only a range locked exactly so can be unlocked.
  for (size_t i = 0; i < f->locks.size(); i++) {
    if (f->locks[i].first != first || f->locks[i].last != last) continue;
    int code = platform_file_lock(f->fd, first, last, false);
    if (code == FILE_OK) f->locks.erase(f->locks.begin() + long(i));
    return code;
  }
  // Locking 0 to 99 and then unlocking 0 to 49 ends here.
  return FILE_ACCESS_DENIED;
}

// Hands out the unread bytes of the read-ahead without copying them or moving the position; the
// caller advances the position itself. Unlike file_next_byte it does not stop at Ctrl-Z, and a
// count of 0 means the end of input.
int file_input_span(FileRecord *f, const uint8_t **bytes, int64_t *count) {
  int64_t offset = f->position - f->ahead_start;
  if (offset < 0 || offset >= f->ahead_length) {
    if (int code = file_flush(f)) return code;
    if (int code = fill_ahead(f)) return code;
    offset = 0;
  }
  *bytes = f->ahead.data() + offset;
  *count = f->ahead_length - offset;
  return FILE_OK;
}
