// The table of open-file records, the BASIC file-number map, CLOSE and FREEFILE.
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/net/net.h"
#include "runtime/platform/platform.h"

namespace {

// Records are allocated one by one so that a pointer stays valid while others open.
std::vector<FileRecord *> records;
std::vector<int32_t> free_records;
uint64_t next_serial = 0;
// Entry n - 1 holds the record index bound to file number n, or -1.
std::vector<int32_t> number_map;

}  // namespace

FileRecord *file_record(int32_t index) {
  if (index < 0 || size_t(index) >= records.size()) return nullptr;
  FileRecord *f = records[size_t(index)];
  return f->open ? f : nullptr;
}

int32_t file_record_take() {
  int32_t index;
  if (!free_records.empty()) {
    index = free_records.back();
    free_records.pop_back();
    *records[size_t(index)] = FileRecord{};
  } else {
    index = int32_t(records.size());
    records.push_back(new FileRecord{});
  }
  FileRecord *f = records[size_t(index)];
  f->serial = ++next_serial;
  f->open = 1;
  f->fd = -1;
  f->column = 1;
  return index;
}

void file_record_release(int32_t index) {
  FileRecord *f = file_record(index);
  if (f == nullptr) return;
  if (f->file_number > 0) file_number_unbind(f->file_number);
  std::free(f->record_buffer);
  *f = FileRecord{};
  f->fd = -1;
  free_records.push_back(index);
}

int32_t file_number_lookup(int32_t n) {
  // A query never grows the map: a number beyond it is simply unbound.
  if (n < 1 || size_t(n) > number_map.size()) return -1;
  return number_map[size_t(n) - 1];
}

void file_number_bind(int32_t n, int32_t index) {
  if (size_t(n) > number_map.size()) number_map.resize(size_t(n), -1);
  number_map[size_t(n) - 1] = index;
  records[size_t(index)]->file_number = n;
}

void file_number_unbind(int32_t n) {
  if (n >= 1 && size_t(n) <= number_map.size()) number_map[size_t(n) - 1] = -1;
}

FileRecord *file_for_number(int32_t n) {
  FileRecord *f = file_record(file_number_lookup(n));
  if (f == nullptr) rt_error(ERR_BAD_FILE_NAME_OR_NUMBER);
  return f;
}

bool file_raise(int code) {
  switch (code) {
    case FILE_OK:
    case FILE_END: return false;
    case FILE_NO_RECORD: rt_error(ERR_INVALID_HANDLE); break;
    case FILE_WRONG_DIRECTION: rt_error(ERR_BAD_FILE_MODE); break;
    case FILE_NEGATIVE: rt_error(ERR_ILLEGAL_FUNCTION_CALL); break;
    case FILE_ACCESS_DENIED: rt_error(ERR_PERMISSION_DENIED); break;
    case FILE_DISK_FULL: rt_error(ERR_DISK_FULL); break;
    default: rt_error(ERR_PATH_FILE_ACCESS); break;
  }
  return true;
}

void files_network_number(int32_t n) {
  (void)n;
  rt_error(ERR_BAD_FILE_NAME_OR_NUMBER);
}

void files_close_all() {
  for (size_t i = 0; i < number_map.size(); i++)
    if (number_map[i] >= 0) file_close_low(number_map[i]);
  net_close_all();
}

void rt_close(int32_t n, int32_t n_passed) {
  if (rt_error_pending()) return;
  if (!(n_passed & 1)) {
    // Each file is closed even when an earlier one failed its final write; the first
    // failure is reported.
    int first_failure = FILE_OK;
    for (size_t i = 0; i < number_map.size(); i++) {
      if (number_map[i] < 0) continue;
      int code = file_close_low(number_map[i]);
      if (first_failure == FILE_OK) first_failure = code;
    }
    net_close_all();
    file_raise(first_failure);
    return;
  }
  if (n < 0) return net_close(n);
  int32_t index = file_number_lookup(n);
  if (index < 0) return;
  file_raise(file_close_low(index));
}

int32_t rt_freefile() {
  if (rt_error_pending()) return 0;
  for (size_t i = 0; i < number_map.size(); i++)
    if (number_map[i] < 0) return int32_t(i + 1);
  return int32_t(number_map.size() + 1);
}

// ---- for KILL: files this program has open ---------------------------------------------------
bool files_host_file_open(const std::string &host_name) {
  for (FileRecord *f : records)
    if (f->open && f->fd >= 0 && platform_same_file(f->fd, host_name)) return true;
  return false;
}
