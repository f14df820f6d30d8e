// OPEN in both forms: modes, ACCESS and LOCK clauses, LEN, and the file-name rules.
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"

namespace {

// Turns a negative FileResult from the low layer into a BASIC error. Any code not listed reads as
// file not found.
int32_t open_error(int code) {
  switch (code) {
    case FILE_NOT_FOUND: return ERR_FILE_NOT_FOUND;
    case FILE_PATH_NOT_FOUND: return ERR_PATH_NOT_FOUND;
    case FILE_ACCESS_DENIED: return ERR_PERMISSION_DENIED;
    case FILE_DEVICE_FAILED: return ERR_DEVICE_UNAVAILABLE;
    case FILE_BAD_COM_NAME: return ERR_BAD_FILE_NAME;
    case FILE_DISK_FULL: return ERR_DISK_FULL;
    default: return ERR_FILE_NOT_FOUND;
  }
}

}  // namespace

// Returns 0 with the name copied into *host, or a BASIC error. Backslashes in the name become
// slashes for the host.
int32_t file_host_name(const BasicString *name, std::string *host) {
  host->clear();
  if (name == nullptr || name->length <= 0) return ERR_BAD_FILE_NAME;
  host->assign(reinterpret_cast<const char *>(name->data), size_t(name->length));
  // A NUL would cut the name short and reach another file.
  if (host->find('\0') != std::string::npos) return ERR_BAD_FILE_NAME;
  for (char &c : *host)
    if (c == '\\') c = '/';
  return 0;
}

void rt_open(BasicString *name, int32_t mode, int32_t access, int32_t lock, int32_t n, int64_t len,
             int32_t len_passed) {
  if (rt_error_pending()) return;
  if (mode == 0) mode = OPEN_RANDOM;
  if (mode < OPEN_RANDOM || mode > OPEN_APPEND) {
    rt_error(ERR_BAD_FILE_MODE);
    return;
  }
  // A record is one string at most; a larger LEN could never be used and would only
  // allocate.
  if ((len_passed & 1) && (len <= 0 || len > INT32_MAX)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (access < OPEN_ACCESS_NONE || access > OPEN_ACCESS_WRITE || lock < OPEN_LOCK_NONE ||
      lock > OPEN_LOCK_WRITE) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (n < 1 || n > FILE_NUMBER_LIMIT) {
    rt_error(ERR_BAD_FILE_NAME_OR_NUMBER);
    return;
  }
  // A file number that is already bound to a record is in use.
  if (file_number_lookup(n) >= 0) {
    rt_error(ERR_FILE_ALREADY_OPEN);
    return;
  }
  // rights and deny use the bit sets of file_open_low: 1 for read, 2 for write.
  int rights, kind;
  switch (mode) {
    case OPEN_INPUT:
      rights = 1;
      kind = CREATE_NEVER;
      break;
    case OPEN_OUTPUT:
      rights = 2;
      kind = CREATE_EMPTY;
      break;
    case OPEN_APPEND:
      rights = 2;
      kind = CREATE_ALWAYS;
      break;
    default:
      // RANDOM and BINARY ask for read-write access and fall back to one direction when that open
      // fails.
      rights = 3;
      kind = CREATE_FALLBACK;
      break;
  }
  // An explicit ACCESS replaces the mode's rights and turns off the fallback. For example, RANDOM
  // with ACCESS READ opens read-only and makes no second attempt.
  if (access != OPEN_ACCESS_NONE) {
    rights = access == OPEN_ACCESS_READ_WRITE ? 3 : access == OPEN_ACCESS_READ ? 1 : 2;
    if (kind == CREATE_FALLBACK) kind = CREATE_ALWAYS;
  }
  int deny = lock == OPEN_LOCK_READ_WRITE ? 3
             : lock == OPEN_LOCK_READ     ? 1
             : lock == OPEN_LOCK_WRITE    ? 2
                                          : 0;

  std::string host;
  if (int32_t bad = file_host_name(name, &host)) {
    rt_error(bad);
    return;
  }
  // Without a LEN clause a record is 128 bytes.
  int64_t record_length = (len_passed & 1) ? len : 128;
  uint8_t *buffer = nullptr;
  if (mode == OPEN_RANDOM) {
    // The buffer is zeroed and allocated before the open, so running out of memory leaves no file
    // open. It is freed again if the open fails.
    buffer = static_cast<uint8_t *>(std::calloc(size_t(record_length), 1));
    if (buffer == nullptr) {
      rt_error(ERR_ILLEGAL_FUNCTION_CALL);
      return;
    }
  }
  int32_t index = file_open_low(host, rights, deny, kind);
  if (index < 0) {
    std::free(buffer);
    rt_error(open_error(index));
    return;
  }
  FileRecord *f = file_record(index);
  file_number_bind(n, index);
  // APPEND is stored as output mode once the position is at the end.
  f->mode = uint8_t(mode == OPEN_APPEND ? MODE_OUTPUT : mode);
  f->column = 1;
  if (mode == OPEN_RANDOM) {
    f->record_length = record_length;
    f->record_buffer = buffer;
  }
  if (mode == OPEN_APPEND) {
    int64_t size = file_size_low(f);
    // An empty file stays at position 0.
    if (size > 0) file_seek_low(f, size);
  }
  // Serial ports are skipped, since this probe would read from the port and could wait out the DS
  // time-out.
  if (mode == OPEN_INPUT && f->com.port == 0) {
    // A file that starts with Ctrl-Z is at its end at once.
    if (file_next_byte(f) >= 0) file_back_byte(f);
    // The first real read asks again, so a LOCK taken meanwhile by another open counts.
    file_drop_ahead(f);
  }
}

// Only the first character of the mode string counts, in either case, so "i" and "INPUT" both mean
// INPUT.
void rt_open_legacy(BasicString *mode, int32_t n, BasicString *name, int64_t len,
                    int32_t len_passed) {
  if (rt_error_pending()) return;
  int32_t open_mode = 0;
  if (mode != nullptr && mode->length > 0) {
    // Clearing bit 5 upper-cases an ASCII letter.
    switch (mode->data[0] & ~0x20) {
      case 'R': open_mode = OPEN_RANDOM; break;
      case 'B': open_mode = OPEN_BINARY; break;
      case 'I': open_mode = OPEN_INPUT; break;
      case 'O': open_mode = OPEN_OUTPUT; break;
      case 'A': open_mode = OPEN_APPEND; break;
      default: break;
    }
  }
  if (open_mode == 0) {
    rt_error(ERR_BAD_FILE_MODE);
    return;
  }
  rt_open(name, open_mode, OPEN_ACCESS_NONE, OPEN_LOCK_NONE, n, len, len_passed);
}
