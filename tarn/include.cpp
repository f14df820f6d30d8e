// $INCLUDE: the metacommand in a comment ('$INCLUDE: 'file.bi' or REM $INCLUDE: 'file.bi')
// reads another file in after its line. The passes then see one text; each line keeps the
// file and line it came from, so errors name the included file and its line, and the
// translated statements carry their line in their own file.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tarn/tarn.h"

namespace tarn {

namespace {

namespace fs = std::filesystem;

constexpr int MAX_INCLUDE_DEPTH = 32;
// A file included twice by a file included twice ... doubles at every level: the whole
// text is bounded so that such a chain is an error, not a machine out of memory.
constexpr size_t MAX_EXPANDED_BYTES = size_t{256} << 20;

bool name_char(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

// The file named by an $INCLUDE metacommand in the line's comment, and the column of its
// '$'; false when the line holds none.
bool include_spec(const std::string &line, std::string *spec, int32_t *column) {
  size_t comment = std::string::npos;
  bool quoted = false;
  for (size_t i = 0; i < line.size() && comment == std::string::npos; ++i) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\'') {
      comment = i + 1;
    } else if ((c == 'R' || c == 'r') && i + 3 <= line.size() &&
               (i == 0 || !name_char(line[i - 1])) &&
               (i + 3 == line.size() || !name_char(line[i + 3]))) {
      std::string word = line.substr(i, 3);
      for (char &w : word) w = char(std::toupper(uint8_t(w)));
      if (word == "REM") comment = i + 3;
    }
  }
  if (comment == std::string::npos) return false;
  size_t i = comment;
  auto blanks = [&]() {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  blanks();
  if (i >= line.size() || line[i] != '$') return false;
  *column = int32_t(i) + 1;
  std::string word;
  for (++i; i < line.size() && name_char(line[i]); ++i)
    word += char(std::toupper(uint8_t(line[i])));
  if (word != "INCLUDE") return false;
  blanks();
  if (i >= line.size() || line[i] != ':') return false;
  ++i;
  blanks();
  if (i >= line.size() || line[i] != '\'') return false;
  const size_t end = line.find('\'', i + 1);
  if (end == std::string::npos) return false;
  *spec = line.substr(i + 1, end - i - 1);
  while (!spec->empty() && (spec->back() == ' ' || spec->back() == '\t')) spec->pop_back();
  return true;
}

struct Expander {
  SourceFile &out;
  Diagnostics &diagnostics;
  std::vector<fs::path> reading;  // the files being read, outermost first

  // Appends text (of file `index`, in `folder`) line by line, reading in its includes.
  void add(const std::string &text, int32_t index, const fs::path &folder) {
    size_t start = 0;
    int32_t line = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      std::string piece = text.substr(start, end == std::string::npos ? end : end - start + 1);
      start = end == std::string::npos ? text.size() : end + 1;
      ++line;
      // Every line of an included file ends with its own line break.
      if (piece.back() != '\n' && reading.size() > 1) piece += '\n';
      out.text += piece;
      out.origins.push_back({index, line});
      std::string spec;
      int32_t column = 0;
      if (!include_spec(piece, &spec, &column)) continue;
      if (out.text.back() != '\n') out.text += '\n';
      include(spec, int32_t(out.origins.size()), column, folder);
    }
  }

  void include(const std::string &spec, int32_t at_line, int32_t column, const fs::path &folder) {
    if (diagnostics.full()) return;
    fs::path path = fs::path(spec).is_absolute() ? fs::path(spec) : folder / spec;
    std::error_code ec;
    fs::path key = fs::weakly_canonical(path, ec);
    if (ec) key = path.lexically_normal();
    for (const fs::path &open : reading)
      if (open == key) {
        diagnostics.error(at_line, column, "$INCLUDE: '" + spec + "' includes itself (a cycle)");
        return;
      }
    if (int32_t(reading.size()) > MAX_INCLUDE_DEPTH) {
      diagnostics.error(at_line, column, "$INCLUDE: files nested too deeply");
      return;
    }
    // Only a regular file: a device or a pipe (/dev/zero, /dev/stdin) would never end.
    std::ifstream in(path, std::ios::binary);
    if (!in || !fs::is_regular_file(path, ec)) {
      diagnostics.error(at_line, column, "$INCLUDE: cannot read '" + path.string() + "'");
      return;
    }
    if (out.text.size() + fs::file_size(path, ec) > MAX_EXPANDED_BYTES) {
      diagnostics.error(at_line, column,
                        "$INCLUDE: the program with its included files passes 256 MB");
      return;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const int32_t index = int32_t(out.included.size());
    out.included.push_back(path.lexically_normal().string());
    reading.push_back(key);
    add(buffer.str(), index, path.parent_path());
    reading.pop_back();
  }
};

}  // namespace

std::pair<std::string, int32_t> source_origin(const SourceFile &file, int32_t line) {
  if (line < 1 || size_t(line) > file.origins.size()) return {file.name, line};
  const LineOrigin &o = file.origins[size_t(line) - 1];
  return {file.included[size_t(o.file)], o.line};
}

void source_expand_includes(SourceFile &file, Diagnostics &diagnostics) {
  SourceFile expanded;
  expanded.name = file.name;
  expanded.included.push_back(file.name);
  Expander e{expanded, diagnostics, {}};
  std::error_code ec;
  fs::path own = fs::weakly_canonical(file.name, ec);
  e.reading.push_back(ec ? fs::path(file.name).lexically_normal() : own);
  e.add(file.text, 0, fs::path(file.name).parent_path());
  if (expanded.included.size() == 1) return;  // nothing was read in: the text stays as it is
  file.text = std::move(expanded.text);
  file.included = std::move(expanded.included);
  file.origins = std::move(expanded.origins);
  source_index_lines(file);
}

namespace {

void remap_block(Block &block, const SourceFile &file) {
  for (auto &s : block) {
    s->line = source_origin(file, s->line).second;
    if (s->end_line) s->end_line = source_origin(file, s->end_line).second;
    for (Branch &b : s->branches) {
      b.line = source_origin(file, b.line).second;
      remap_block(b.body, file);
    }
    remap_block(s->body, file);
  }
}

}  // namespace

void source_remap_lines(Program &program, const SourceFile &file) {
  if (file.origins.empty()) return;
  remap_block(program.main.body, file);
  for (auto &r : program.routines) {
    r->line = source_origin(file, r->line).second;
    remap_block(r->body, file);
  }
}

}  // namespace tarn
