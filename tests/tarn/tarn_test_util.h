// Helpers of the tarn pass tests: a source text through the front end.
#pragma once
#include <memory>
#include <sstream>
#include <string>

#include "tarn/tarn.h"

struct Translated {
  tarn::SourceFile file;
  tarn::Diagnostics diagnostics;
  std::unique_ptr<tarn::Program> program;
  // Every error as "LINE:COL: message", one per line.
  std::string errors() const {
    std::string s;
    for (const auto &e : diagnostics.list)
      s += std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message + "\n";
    return s;
  }
  std::string cpp() const {
    std::ostringstream out;
    if (program) tarn::emit(*program, file, out);
    return out.str();
  }
};

inline std::unique_ptr<Translated> translate_text(const std::string &text) {
  auto t = std::make_unique<Translated>();
  t->file.name = "prog.bas";
  t->file.text = text;
  tarn::source_index_lines(t->file);
  t->program = tarn::translate(t->file, t->diagnostics);
  return t;
}
