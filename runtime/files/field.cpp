// FIELD: strings bound to slices of a RANDOM file's record buffer. A binding belongs to
// its string (freed only when the string lets go of it); the file keeps a list of its bound
// strings, cleared at CLOSE. A binding whose file serial no longer matches is stale and
// is dropped on its next use.
#include <algorithm>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/platform/platform.h"

struct FieldBinding {
  int32_t file_number;
  uint64_t serial;
  int64_t width;
  int64_t offset;
};

namespace {

// The FIELD statement being run: its file and the running offset.
struct FieldStatement {
  int32_t file_number;
  uint64_t serial;
  int64_t offset;
};
FieldStatement field_statement{};

constexpr int EXIT_FIELD_LIST_BROKEN = 7701;
constexpr int EXIT_FIELD_NOT_RANDOM = 7702;

// The file of a binding when it is still the file the binding was made for.
FileRecord *binding_file(const FieldBinding *b) {
  FileRecord *f = file_record(file_number_lookup(b->file_number));
  return f != nullptr && f->serial == b->serial ? f : nullptr;
}

void drop_binding(BasicString *s) {
  FieldBinding *b = s->field_binding;
  if (b == nullptr) return;
  if (FileRecord *f = binding_file(b)) {
    auto &list = f->field_strings;
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
  }
  delete b;
  s->field_binding = nullptr;
}

// Copies bytes into the field's slice, padded with spaces or cut to its width.
void write_slice(FileRecord *f, const FieldBinding *b, const uint8_t *bytes, int64_t length) {
  int64_t n = length < b->width ? length : b->width;
  uint8_t *slice = f->record_buffer + b->offset;
  if (n > 0) std::memmove(slice, bytes, size_t(n));
  if (n < b->width) std::memset(slice + n, ' ', size_t(b->width - n));
}

}  // namespace

void field_refresh(FileRecord *f) {
  if (f->mode != MODE_RANDOM) platform_exit(EXIT_FIELD_NOT_RANDOM);
  for (BasicString *s : f->field_strings) {
    FieldBinding *b = s->field_binding;
    if (b == nullptr || b->serial != f->serial) platform_exit(EXIT_FIELD_LIST_BROKEN);
    // Assigned with the binding unhooked, so that the assignment does not come back here.
    s->field_binding = nullptr;
    file_assign_bytes(s, f->record_buffer + b->offset, size_t(b->width));
    s->field_binding = b;
  }
}

void rt_field_begin(int32_t n) {
  if (rt_error_pending()) return;
  FileRecord *f = file_for_number(n);
  if (f == nullptr) return;
  if (f->mode != MODE_RANDOM) {
    rt_error(ERR_BAD_FILE_MODE);
    return;
  }
  field_statement = {n, f->serial, 0};
}

void rt_field(BasicString *s, int64_t width) {
  if (rt_error_pending()) return;
  FileRecord *f = file_record(file_number_lookup(field_statement.file_number));
  if (f == nullptr || f->serial != field_statement.serial) {
    rt_error(ERR_BAD_FILE_NAME_OR_NUMBER);
    return;
  }
  if (width < 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (width > f->record_length - field_statement.offset) {
    rt_error(ERR_FIELD_OVERFLOW);
    return;
  }
  if (s == nullptr || s == blank_string || s == space_string || s->read_only) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  drop_binding(s);
  s->field_binding =
      new FieldBinding{field_statement.file_number, f->serial, width, field_statement.offset};
  f->field_strings.push_back(s);
  field_statement.offset += width;
  field_refresh(f);
}

void field_binding_detach(BasicString *s) { drop_binding(s); }

bool field_binding_assign(BasicString *target, BasicString *source) {
  FieldBinding *b = target->field_binding;
  FileRecord *f = binding_file(b);
  if (f == nullptr) {
    drop_binding(target);
    return false;
  }
  write_slice(f, b, source->data, source->length);
  if (source->temporary) bstr_free(source);
  field_refresh(f);
  return true;
}

void field_binding_write_back(BasicString *s) {
  FieldBinding *b = s->field_binding;
  FileRecord *f = binding_file(b);
  if (f == nullptr) {
    drop_binding(s);
    return;
  }
  write_slice(f, b, s->data, s->length);
  field_refresh(f);
}
