// Fuzz target: the RANDOM record reader over arbitrary file contents. The first two bytes
// pick the record length; the rest is the file. Reading every record as a string never
// crashes, raises only Bad record length, and never gives a string longer than a record;
// a refused record leaves the string and the position as they were.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = [] {
    strings_startup();
    char name[] = "/tmp/random_record_fuzz_XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    return std::string(name);
  }();
  if (size < 2 || size > 65536) return 0;
  int64_t len = 1 + (data[0] | (data[1] << 8)) % 300;
  FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(data + 2, 1, size - 2, f);
  std::fclose(f);

  pending_error.store(0);
  uint32_t mark = bstr_temp_mark();
  rt_open(bstr_from_cstr(path.c_str()), OPEN_RANDOM, 0, 0, 1, len, 1);
  bstr_free_temporaries(mark, 0);
  if (pending_error.load() != 0) abort();
  BasicString *s = bstr_new(0, 0);
  int64_t records = int64_t(size - 2) / len + 2;
  for (int64_t r = 1; r <= records; r++) {
    std::string before(reinterpret_cast<const char *>(s->data), size_t(s->length));
    rt_get_string(1, r, s, 1);
    uint32_t e = pending_error.load();
    if (e != 0 && e != ERR_BAD_RECORD_LENGTH) abort();
    if (s->length > len) abort();
    if (e != 0) {
      pending_error.store(0);
      // A header that cannot be right puts the position back at the record's start.
      if (len > 1 && rt_seek_pos(1) != r) abort();
      if (before != std::string(reinterpret_cast<const char *>(s->data), size_t(s->length)))
        abort();
    }
  }
  bstr_free(s);
  rt_close(1, 1);
  pending_error.store(0);
  rt_control.event_pending.store(0);
  return 0;
}
