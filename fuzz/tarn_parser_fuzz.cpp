// tarn's front end on arbitrary bytes: lexing, parsing and resolving must end with a
// program or with errors, never a crash, a sanitizer report or a hang; a program that is
// accepted must also emit.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "tarn/tarn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  tarn::SourceFile file;
  file.name = "fuzz.bas";
  file.text.assign(reinterpret_cast<const char *>(data), size);
  tarn::source_index_lines(file);
  tarn::Diagnostics diagnostics;
  std::unique_ptr<tarn::Program> program = tarn::translate(file, diagnostics);
  std::ostringstream out;
  if (program)
    tarn::emit(*program, file, out);
  else
    tarn::diagnostics_print(diagnostics, out);
  return 0;
}
