// LOCK and UNLOCK of records, bytes or the whole file.
#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"

namespace {

// The byte range of the statement's bounds; false with the error raised.
bool lock_range(FileRecord *f, int64_t a, int64_t b, int32_t passed, int64_t *first,
                int64_t *last) {
  // INPUT, OUTPUT and APPEND files always lock the whole file; any bounds given with them are
  // ignored.
  bool whole = f->mode != MODE_RANDOM && f->mode != MODE_BINARY;
  if (whole || !(passed & 3)) {
    *first = 0;
    *last = INT64_MAX;
    return true;
  }
  // When only TO b is given, the range starts at record 1. When only a is given, just record a is
  // locked: LOCK #1, 3 gives a = b = 3.
  if (!(passed & 1)) a = 1;
  if (!(passed & 2)) b = a;
  if (a < 1 || b < 1 || a > b) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return false;
  }
  if (f->mode == MODE_BINARY) {
    *first = a - 1;
    *last = b - 1;
    return true;
  }
  // For RANDOM files, records a..b cover bytes (a-1)*len through b*len-1. With len 128, records 2
  // TO 3 give bytes 128..383. A product that overflows int64 raises an illegal function call
  // instead of wrapping.
  int64_t end;
  if (__builtin_mul_overflow(a - 1, f->record_length, first) ||
      __builtin_mul_overflow(b, f->record_length, &end)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return false;
  }
  *last = end - 1;
  return true;
}

void raise_lock_error(int code) {
  switch (code) {
    case FILE_OK: return;
    case FILE_ACCESS_DENIED: rt_error(ERR_PERMISSION_DENIED); return;
    case FILE_NEGATIVE: rt_error(ERR_ILLEGAL_FUNCTION_CALL); return;
    case FILE_NO_RECORD: rt_error(ERR_INVALID_HANDLE); return;
    default: rt_error(ERR_PATH_FILE_ACCESS); return;
  }
}

// LOCK and UNLOCK share the same range rules, so an UNLOCK with the same bounds names the same
// bytes as its LOCK.
void lock_statement(int32_t n, int64_t a, int64_t b, int32_t passed, bool lock) {
  if (rt_error_pending()) return;
  FileRecord *f = file_for_number(n);
  int64_t first, last;
  if (f == nullptr || !lock_range(f, a, b, passed, &first, &last)) return;
  raise_lock_error(lock ? file_lock_low(f, first, last) : file_unlock_low(f, first, last));
}

}  // namespace

void rt_lock(int32_t n, int64_t a, int64_t b, int32_t passed) {
  lock_statement(n, a, b, passed, true);
}

void rt_unlock(int32_t n, int64_t a, int64_t b, int32_t passed) {
  lock_statement(n, a, b, passed, false);
}
