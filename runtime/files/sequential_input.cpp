// Sequential input: LINE INPUT #, INPUT # of strings and numbers, and INPUT$.
#include <cstring>
#include <string>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files_internal.h"
#include "runtime/platform/platform.h"

namespace {

constexpr size_t LONGEST_STRING = size_t(INT32_MAX);

FileRecord *input_file(int32_t n) {
  FileRecord *f = file_for_number(n);
  if (f == nullptr) return nullptr;
  if (f->mode != MODE_INPUT) {
    rt_error(ERR_BAD_FILE_MODE);
    return nullptr;
  }
  if (!f->can_read) {
    rt_error(ERR_PATH_FILE_ACCESS);
    return nullptr;
  }
  return f;
}

int source_next(void *context) { return file_next_byte(static_cast<FileRecord *>(context)); }
void source_back(void *context) { file_back_byte(static_cast<FileRecord *>(context)); }

// Consumes the partner of a line end c when it follows.
bool consume_partner(FileRecord *f, int c) {
  int partner = file_next_byte(f);
  if (partner < 0 && partner != SEQ_END) return !file_raise(partner);
  if (partner >= 0 && partner != (c == 13 ? 10 : 13)) file_back_byte(f);
  return true;
}

// A field or line longer than the largest string stops the statement with 14.
bool append_checked(std::string *text, const uint8_t *bytes, size_t count) {
  if (text->size() + count > LONGEST_STRING) {
    rt_error(ERR_OUT_OF_STRING_SPACE);
    return false;
  }
  text->append(reinterpret_cast<const char *>(bytes), count);
  return true;
}

// The first CR, LF or Ctrl-Z in [from, to), or to. Searched in short windows so that a
// file with only one kind of line end never costs a scan of the whole read-ahead per line.
const uint8_t *line_stop(const uint8_t *from, const uint8_t *to) {
  constexpr ptrdiff_t WINDOW = 256;
  while (from < to) {
    const uint8_t *end = to - from > WINDOW ? from + WINDOW : to;
    const uint8_t *stop = end;
    for (int byte : {10, 13, 26})
      if (auto *p = static_cast<const uint8_t *>(std::memchr(from, byte, size_t(stop - from))))
        stop = p;
    if (stop < end) return stop;
    from = end;
  }
  return to;
}

}  // namespace

void file_assign_bytes(BasicString *target, const uint8_t *bytes, size_t length) {
  // A view of the bytes, copied by the assignment straight into the target's own room
  // (the bytes never lie in the string heap, so growing the target cannot move them).
  bstr_set(target, bstr_from_text(bytes, int32_t(length)));
}

void rt_line_input_file(int32_t n, BasicString *target) {
  if (rt_error_pending()) return;
  FileRecord *f = input_file(n);
  if (f == nullptr) return;
  // The usual case: the line and the byte after its ending wait in the read-ahead.
  {
    const uint8_t *bytes;
    int64_t count;
    if (file_raise(file_input_span(f, &bytes, &count))) return;
    const uint8_t *stop = bytes + count;
    const uint8_t *end = line_stop(bytes, stop);
    if (end + 1 < stop && *end != 26) {
      int64_t length = end - bytes;
      f->position += length + 1;
      if (end[1] == (*end == 13 ? 10 : 13)) f->position++;
      file_assign_bytes(target, bytes, size_t(length));
      return;
    }
  }
  std::string line;
  bool any = false;
  int ending = SEQ_END;
  for (;;) {
    const uint8_t *bytes;
    int64_t count;
    if (file_raise(file_input_span(f, &bytes, &count))) return;
    if (count == 0) {
      f->at_end = 1;
      break;
    }
    any = true;
    int64_t i = line_stop(bytes, bytes + count) - bytes;
    if (!append_checked(&line, bytes, size_t(i))) return;
    f->position += i;
    if (i < count) {
      if (bytes[i] == 26) {
        f->at_end = 1;  // Ctrl-Z stays unread
        if (i == 0 && line.empty()) any = false;
      } else {
        ending = bytes[i];
        f->position++;
      }
      break;
    }
  }
  if (!any && line.empty()) {
    file_assign_bytes(target, nullptr, 0);
    rt_error(ERR_INPUT_PAST_END);
    return;
  }
  if (ending != SEQ_END && !consume_partner(f, ending)) return;
  file_assign_bytes(target, reinterpret_cast<const uint8_t *>(line.data()), line.size());
}

void rt_input_file_string(int32_t n, BasicString *target) {
  if (rt_error_pending()) return;
  FileRecord *f = input_file(n);
  if (f == nullptr) return;
  int c = file_next_byte(f);
  while (c == ' ' || c == 9) c = file_next_byte(f);
  if (c == SEQ_END) {
    file_assign_bytes(target, nullptr, 0);
    rt_error(ERR_INPUT_PAST_END);
    return;
  }
  if (file_raise(c < 0 ? c : 0)) return;
  std::string field;
  bool skip_rest;
  if (c == '"') {
    for (c = file_next_byte(f); c >= 0 && c != '"'; c = file_next_byte(f)) {
      uint8_t byte = uint8_t(c);
      if (!append_checked(&field, &byte, 1)) return;
    }
    skip_rest = c == '"';
  } else {
    for (; c >= 0 && c != 13 && c != 10 && c != ','; c = file_next_byte(f)) {
      uint8_t byte = uint8_t(c);
      if (!append_checked(&field, &byte, 1)) return;
    }
    while (!field.empty() && (field.back() == ' ' || field.back() == 9)) field.pop_back();
    skip_rest = false;
    if ((c == 13 || c == 10) && !consume_partner(f, c)) return;
  }
  if (c < 0 && c != SEQ_END && file_raise(c)) return;
  // After a quoted field: everything up to and including the next comma or line end.
  while (skip_rest) {
    c = file_next_byte(f);
    if (c == SEQ_END || c == ',') break;
    if (file_raise(c < 0 ? c : 0)) return;
    if (c == 13 || c == 10) {
      if (!consume_partner(f, c)) return;
      break;
    }
  }
  file_assign_bytes(target, reinterpret_cast<const uint8_t *>(field.data()), field.size());
}

void rt_input_file_number(int32_t n, void *target, int32_t type) {
  if (rt_error_pending()) return;
  FileRecord *f = input_file(n);
  if (f == nullptr) return;
  ByteSource source{source_next, source_back, f};
  NumberField field;
  int32_t code = number_field_read(source, &field);
  if (code < 0) {
    file_raise(code);
    return;
  }
  if (code == 0) code = number_field_store(field, type, target);
  if (code != 0) rt_error(code);
}

BasicString *rt_input_chars(int32_t count, int32_t n, int32_t n_passed) {
  if (rt_error_pending()) return bstr_new(0, 1);
  if (count < 0) {
    rt_error(ERR_BAD_FILE_NAME_OR_NUMBER);
    return bstr_new(0, 1);
  }
  if (!(n_passed & 1)) {
    // From the keyboard: the first byte of each key INKEY$ delivers.
    std::string keys;
    while (int32_t(keys.size()) < count && !rt_control.stop_all.load()) {
      uint32_t mark = bstr_temp_mark();
      BasicString *key = runtime_hooks.read_key();
      if (key != nullptr && key->length > 0) keys.push_back(char(key->data[0]));
      bstr_free_temporaries(mark, 0);
      if (key == nullptr || key->length == 0) platform_sleep_ms(1);
    }
    BasicString *r = bstr_new(uint32_t(keys.size()), 1);
    if (!keys.empty()) std::memcpy(r->data, keys.data(), keys.size());
    return r;
  }
  if (n < 0) {
    files_network_number(n);
    return bstr_new(0, 1);
  }
  FileRecord *f = file_for_number(n);
  if (f == nullptr) return bstr_new(0, 1);
  if (f->mode == MODE_RANDOM || f->mode == MODE_OUTPUT) {
    rt_error(ERR_INPUT_PAST_END);
    return bstr_new(0, 1);
  }
  if (!f->can_read) {
    rt_error(ERR_PATH_FILE_ACCESS);
    return bstr_new(0, 1);
  }
  if (f->mode == MODE_INPUT) {
    std::string text;
    text.reserve(size_t(count < 65536 ? count : 65536));
    while (int32_t(text.size()) < count) {
      int c = file_next_byte(f);
      if (c == SEQ_END) {
        rt_error(ERR_INPUT_PAST_END);
        return bstr_new(0, 1);
      }
      if (file_raise(c < 0 ? c : 0)) return bstr_new(0, 1);
      text.push_back(char(c));
    }
    BasicString *r = bstr_new(uint32_t(text.size()), 1);
    if (!text.empty()) std::memcpy(r->data, text.data(), text.size());
    return r;
  }
  // BINARY: at once, as much as there is; never more room than the file can give.
  int64_t want = count;
  if (f->seekable) {
    int64_t left = file_size_low(f) - f->position;
    if (left < 0) left = 0;
    if (want > left) want = left;
  } else if (want > FILE_BUFFER_SIZE) {
    want = FILE_BUFFER_SIZE;
  }
  std::string bytes(size_t(want), '\0');
  int code = file_read_low(f, -1, reinterpret_cast<uint8_t *>(bytes.data()), want);
  if (file_raise(code)) return bstr_new(0, 1);
  int64_t got = f->last_read;
  if (want < count) f->at_end = 1;
  BasicString *r = bstr_new(uint32_t(got), 1);
  if (got > 0) std::memcpy(r->data, bytes.data(), size_t(got));
  return r;
}
