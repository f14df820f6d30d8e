// BSAVE and BLOAD: bytes of the emulated memory to and from a file with a 7-byte header
// (0xFD, segment, offset, length; 16-bit little-endian each, length 0 meaning 65536).
#include <cstring>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/real_memory/real_memory.h"

namespace {

constexpr uint8_t BSAVE_MARK = 0xFD;
constexpr int64_t HEADER_SIZE = 7;
int32_t current_segment = int32_t(LOW_SEGMENT_OFFSET / 16);

// The memory range must lie inside the emulated memory; nothing is touched otherwise.
bool memory_range_ok(int64_t address, int64_t count) {
  return address >= 0 && count >= 0 && address <= int64_t(REAL_MEMORY_SIZE) &&
         count <= int64_t(REAL_MEMORY_SIZE) - address;
}

}  // namespace

int32_t files_segment() { return current_segment; }
void files_set_segment(int32_t segment) { current_segment = segment & 0xFFFF; }

void rt_bsave(BasicString *name, int64_t offset, int64_t length) {
  if (rt_error_pending()) return;
  // Offset and length may each be given as signed or unsigned 16-bit values, and a length may also
  // be -65536 or 65536.
  if (offset < -65536 || offset > 65535 || length < -65536 || length > 65536) {
    rt_error(ERR_OVERFLOW);
    return;
  }
  // A negative offset wraps, so -1 becomes 65535 and -65536 becomes 0.
  int64_t offset16 = offset & 0xFFFF;
  // A length of 65536 or -65536 saves a full 64 KiB. Any other length is taken modulo 65536, so -1
  // saves 65535 bytes and 0 saves none. The header's 16-bit field holds 65536 as 0.
  int64_t count = (length == 65536 || length == -65536) ? 65536 : (length & 0xFFFF);
  // Segment times 16 plus offset: segment 0x1000 with offset 0x20 gives address 0x10020.
  int64_t address = int64_t(current_segment) * 16 + offset16;
  if (!memory_range_ok(address, count)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  std::string host;
  if (int32_t bad = file_host_name(name, &host)) {
    rt_error(bad);
    return;
  }
  // Access 2 means write-only and deny 0 means shared. CREATE_EMPTY truncates an existing file.
  int32_t index = file_open_low(host, 2, 0, CREATE_EMPTY);
  if (index < 0) {
    rt_error(ERR_BAD_FILE_NAME);
    return;
  }
  uint8_t header[HEADER_SIZE] = {
      BSAVE_MARK,         uint8_t(current_segment), uint8_t(current_segment >> 8),
      uint8_t(offset16),  uint8_t(offset16 >> 8),   uint8_t(count),
      uint8_t(count >> 8)};
  FileRecord *f = file_record(index);
  // Position -1 writes at the current position, so the memory bytes follow the header.
  int code = file_write_low(f, -1, header, HEADER_SIZE);
  if (code == FILE_OK) code = file_write_low(f, -1, real_memory + address, count);
  // The file is closed even after a failed write. A write error is reported ahead of a close
  // error.
  int closed = file_close_low(index);
  file_raise(code != FILE_OK ? code : closed);
}

void rt_bload(BasicString *name, int64_t offset, int32_t offset_passed) {
  if (rt_error_pending()) return;
  std::string host;
  if (int32_t bad = file_host_name(name, &host)) {
    rt_error(bad);
    return;
  }
  // Opened read-only, and the file must already exist.
  int32_t index = file_open_low(host, 1, 0, CREATE_NEVER);
  if (index < 0) {
    rt_error(ERR_FILE_NOT_FOUND);
    return;
  }
  FileRecord *f = file_record(index);
  uint8_t header[HEADER_SIZE];
  int code = file_read_low(f, -1, header, HEADER_SIZE);
  int32_t error = 0;
  std::vector<uint8_t> bytes;
  int64_t address = 0;
  // A file shorter than the header reads as FILE_END and gives bad file mode, as a wrong first
  // byte does. Only a host failure gives the path/file access error.
  if (code != FILE_OK || f->last_read != HEADER_SIZE || header[0] != BSAVE_MARK) {
    error = code != FILE_OK && code != FILE_END ? ERR_PATH_FILE_ACCESS : ERR_BAD_FILE_MODE;
  } else {
    int64_t segment = header[1] | (header[2] << 8);
    int64_t stored_offset = header[3] | (header[4] << 8);
    int64_t count = header[5] | (header[6] << 8);
    // A stored 0 takes the rest of the file when the rest is 65536 bytes or more. A shorter rest
    // loads nothing.
    if (count == 0) {
      int64_t rest = file_size_low(f) - HEADER_SIZE;
      count = rest > 65535 ? rest : 0;
    }
    // When an offset is given, the current segment is used and the stored segment and offset are
    // ignored.
    address =
        (offset_passed & 1) ? int64_t(current_segment) * 16 + offset : segment * 16 + stored_offset;
    // Checked before anything is read: a range past the memory is refused whole.
    if (!memory_range_ok(address, count)) {
      error = ERR_ILLEGAL_FUNCTION_CALL;
    } else {
      // The bytes go into a separate buffer first, so a short or failed read leaves the memory as
      // it was.
      bytes.resize(size_t(count));
      code = file_read_low(f, -1, bytes.data(), count);
      // FILE_END or a short count means the file holds fewer bytes than its header claims.
      if (code == FILE_END || (code == FILE_OK && f->last_read != count))
        error = ERR_BAD_FILE_MODE;
      else if (code != FILE_OK)
        error = ERR_PATH_FILE_ACCESS;
    }
  }
  // Closed before any error is raised, so no path leaves the file open.
  file_close_low(index);
  if (error != 0) {
    rt_error(error);
    return;
  }
  // Only a complete read reaches the memory.
  if (!bytes.empty()) std::memcpy(real_memory + address, bytes.data(), bytes.size());
}
