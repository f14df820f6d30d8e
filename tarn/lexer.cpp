// The lexer: bytes to tokens. Names are upper-cased (BASIC names ignore case) and keep
// their type suffix; `'` and REM comments are dropped; `?` is PRINT; a number that starts a
// line is its line number. A byte that starts no token is an error, and lexing goes on
// with the next byte, so any input gives tokens and errors, never a failure.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "tarn/tarn.h"

namespace tarn {

void source_index_lines(SourceFile &file) {
  file.line_starts.clear();
  file.line_starts.push_back(0);
  for (uint32_t i = 0; i < file.text.size(); ++i)
    if (file.text[i] == '\n') file.line_starts.push_back(i + 1);
}

void Diagnostics::error(int32_t line, int32_t column, const std::string &message) {
  // A run of errors on one spot says nothing new; a flood of them (binary junk) is cut
  // short after a generous number so the report stays readable and bounded.
  if (!list.empty() && list.back().line == line && list.back().column == column) return;
  if (list.size() == 1000) {
    list.push_back({line, column, "too many errors; the rest are not shown"});
    return;
  }
  if (list.size() > 1000) return;
  list.push_back({line, column, message});
}

void diagnostics_print(const Diagnostics &d, std::ostream &out) {
  for (const Diagnostic &e : d.list) {
    // A line read in by $INCLUDE is shown with its own file's name and line.
    const auto [name, line] = d.file ? source_origin(*d.file, e.line)
                                     : std::pair<std::string, int32_t>("<input>", e.line);
    out << name << ':' << line << ':' << e.column << ": error: " << e.message << '\n';
    if (!d.file || e.line < 1 || size_t(e.line) > d.file->line_starts.size()) continue;
    uint32_t start = d.file->line_starts[size_t(e.line) - 1];
    uint32_t end = start;
    while (end < d.file->text.size() && d.file->text[end] != '\n' && d.file->text[end] != '\r')
      ++end;
    std::string shown;
    std::string caret;
    // Only printable bytes are shown; a long line is cut so the caret stays in view.
    for (uint32_t i = start; i < end && shown.size() < 200; ++i) {
      unsigned char c = uint8_t(d.file->text[i]);
      char shown_char = c == '\t' ? ' ' : (c >= 32 && c < 127 ? char(c) : '?');
      shown += shown_char;
      if (int32_t(i - start) + 1 < e.column) caret += ' ';
    }
    out << "  " << shown << "\n  " << caret << "^\n";
  }
}

namespace {

bool name_start(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool name_part(unsigned char c) { return std::isalnum(c) || c == '_'; }

struct Lexer {
  Lexer(const SourceFile &f, Diagnostics &d) : file(f), diagnostics(d) {}
  const SourceFile &file;
  Diagnostics &diagnostics;
  std::vector<Token> tokens;
  uint32_t pos = 0;
  int32_t line = 1;
  uint32_t line_start = 0;
  bool at_line_start = true;
  std::string metacommand;  // $DYNAMIC or $STATIC in this line's comment

  // A comment: skipped, except that the metacommands $DYNAMIC and $STATIC at its start go
  // to the parser as the text of the line's end.
  void comment() {
    uint32_t at = pos;
    while (at < file.text.size() && (file.text[at] == ' ' || file.text[at] == '\t')) ++at;
    for (const char *word : {"$DYNAMIC", "$STATIC"}) {
      size_t n = std::strlen(word), i = 0;
      while (i < n && at + i < file.text.size() &&
             std::toupper(uint8_t(file.text[at + i])) == word[i])
        ++i;
      if (i == n && (at + n >= file.text.size() || !name_part(uint8_t(file.text[at + n]))))
        metacommand = word;
    }
    skip_to_line_end();
  }

  int32_t column() const { return int32_t(pos - line_start) + 1; }
  char peek(uint32_t ahead = 0) const {
    return pos + ahead < file.text.size() ? file.text[pos + ahead] : '\0';
  }
  void add(Tok kind, std::string text, uint32_t start, int32_t col) {
    tokens.push_back({kind, std::move(text), line, col, start, pos - start});
  }
  void skip_to_line_end() {
    while (pos < file.text.size() && file.text[pos] != '\n') ++pos;
  }

  void number() {
    uint32_t start = pos;
    int32_t col = column();
    std::string text;
    if (peek() == '&') {  // &H, &O, &B
      text += '&';
      ++pos;
      char base = char(std::toupper(uint8_t(peek())));
      if (base == 'H' || base == 'O' || base == 'B') {
        text += base;
        ++pos;
      } else {
        text += 'O';  // &17 is octal
      }
      while (std::isalnum(uint8_t(peek()))) text += char(std::toupper(uint8_t(file.text[pos++])));
      if (peek() == '%' || peek() == '&') text += file.text[pos++];
      add(Tok::Number, text, start, col);
      return;
    }
    while (std::isdigit(uint8_t(peek()))) text += file.text[pos++];
    if (peek() == '.') {
      text += file.text[pos++];
      while (std::isdigit(uint8_t(peek()))) text += file.text[pos++];
    }
    char e = char(std::toupper(uint8_t(peek())));
    if ((e == 'E' || e == 'D') &&
        (std::isdigit(uint8_t(peek(1))) ||
         ((peek(1) == '+' || peek(1) == '-') && std::isdigit(uint8_t(peek(2)))))) {
      text += e;
      ++pos;
      if (peek() == '+' || peek() == '-') text += file.text[pos++];
      while (std::isdigit(uint8_t(peek()))) text += file.text[pos++];
    }
    char s = peek();
    if (s == '%' || s == '&' || s == '!' || s == '#') text += file.text[pos++];
    add(Tok::Number, text, start, col);
  }

  void run() {
    while (pos < file.text.size() && !diagnostics.full()) {
      unsigned char c = uint8_t(file.text[pos]);
      uint32_t start = pos;
      int32_t col = column();
      if (c == '\n') {
        add(Tok::EndOfLine, metacommand, start, col);
        metacommand.clear();
        ++pos;
        ++line;
        line_start = pos;
        at_line_start = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == 0x1A) {  // 1Ah: DOS end-of-file mark
        ++pos;
        continue;
      }
      bool first = at_line_start;
      at_line_start = false;
      if (c == '\'') {
        ++pos;
        comment();
        continue;
      }
      if (std::isdigit(c) && first) {
        std::string text;
        while (std::isdigit(uint8_t(peek()))) text += file.text[pos++];
        add(Tok::LineNumber, text, start, col);
        at_line_start = false;
        continue;
      }
      if (std::isdigit(c) || (c == '.' && std::isdigit(uint8_t(peek(1)))) ||
          (c == '&' && std::isalnum(uint8_t(peek(1))))) {
        number();
        continue;
      }
      if (name_start(c)) {
        std::string text;
        while (name_part(uint8_t(peek()))) text += char(std::toupper(uint8_t(file.text[pos++])));
        char s = peek();
        if (s == '%' || s == '&' || s == '!' || s == '#' || s == '$') {
          // A suffix belongs to the name unless it starts a hex literal (A&H10 is rare;
          // a&H is read as the name a& then H).
          text += s;
          ++pos;
        }
        if (text == "REM") {
          comment();
          continue;
        }
        add(Tok::Name, text, start, col);
        continue;
      }
      if (c == '"') {
        ++pos;
        std::string text;
        while (pos < file.text.size() && file.text[pos] != '"' && file.text[pos] != '\n')
          text += file.text[pos++];
        if (peek() == '"') ++pos;  // an unclosed string ends with its line, as in the editor
        add(Tok::String, text, start, col);
        continue;
      }
      if (c == '?') {
        ++pos;
        add(Tok::Name, "PRINT", start, col);
        continue;
      }
      if (c == ':') {
        ++pos;
        add(Tok::Colon, ":", start, col);
        continue;
      }
      if (c == '<' || c == '>') {
        ++pos;
        std::string op(1, char(c));
        char n = peek();
        if ((c == '<' && (n == '=' || n == '>')) || (c == '>' && n == '=')) {
          op += n;
          ++pos;
        } else if (c == '=' && (n == '<' || n == '>')) {
          op += n;
          ++pos;
        }
        add(Tok::Op, op, start, col);
        continue;
      }
      if (c == '=' && (peek(1) == '<' || peek(1) == '>')) {  // => and =< are >= and <=
        std::string op = std::string(1, peek(1)) + "=";
        pos += 2;
        add(Tok::Op, op, start, col);
        continue;
      }
      if (std::string("+-*/\\^=(),;.#").find(char(c)) != std::string::npos) {
        ++pos;
        add(Tok::Op, std::string(1, char(c)), start, col);
        continue;
      }
      char shown[8];
      if (c >= 32 && c < 127)
        shown[0] = char(c), shown[1] = 0;
      else
        std::snprintf(shown, sizeof shown, "\\x%02X", c);
      diagnostics.error(line, col, std::string("unexpected character '") + shown + "'");
      ++pos;
    }
    add(Tok::EndOfLine, metacommand, pos, column());
    add(Tok::End, "", pos, column());
  }
};

}  // namespace

std::vector<Token> lex(const SourceFile &file, Diagnostics &diagnostics) {
  Lexer lexer(file, diagnostics);
  lexer.tokens.reserve(file.text.size() / 3 + 8);
  lexer.run();
  split_glued_keywords(lexer.tokens);
  return std::move(lexer.tokens);
}

}  // namespace tarn
