// Keywords glued to names, as GW-BASIC-era listings are typed (`10 FORI=1TO10:PRINTI;:NEXTI`,
// `20 IFX>5THENPRINT"BIG"ELSEGOTO40`). The rule, after the tokens are made:
//   - only in an old listing: a program whose every line that holds anything starts with a
//     line number. Any other program keeps its tokens as they are.
//   - only a name that starts with a keyword, where a keyword is expected: at a statement's
//     start (after the line number, ':', THEN or ELSE) a statement keyword (PRINTI, GOTO100);
//     right after an operand (a number, a string, ')' or a name), where no name may follow,
//     a keyword that may (1TO10, 5THENPRINT, "BIG"ELSEGOTO40, XANDY).
//   - never a name that the program also uses whole where nothing would split it (TOTAL
//     assigned at a statement's start keeps `PRINT "SUM"TOTAL` whole; PRINTER printed
//     keeps `PRINTER = 5` whole); FOR splits only when a TO follows in its statement, IF
//     only when THEN or GOTO does, and a jump keyword (GOTO, GOSUB) only before digits.
//   - the rest after the keyword is a number when it is all digits, a statement again after
//     THEN or ELSE, else a name; a keyword inside a name (ATHEN, ITON) is not looked for.
#include <cctype>
#include <cstring>
#include <set>

#include "tarn/tarn.h"

namespace tarn {

namespace {

// Keywords a statement may start with, longest first where one begins another.
const char *const STATEMENT_KEYS[] = {
    "RANDOMIZE", "RESTORE", "RETURN", "LOCATE", "SCREEN", "GOSUB", "PRINT",
    "INPUT",     "COLOR",   "WIDTH",  "WHILE",  "GOTO",   "NEXT",  "READ",
    "DATA",      "SWAP",    "FOR",    "LET",    "DIM",    "IF",    "ON",
};
// Keywords that may follow an operand.
const char *const CLAUSE_KEYS[] = {"THEN", "ELSE", "STEP", "GOSUB", "GOTO", "AND",
                                   "XOR",  "EQV",  "IMP",  "MOD",   "TO",   "OR"};
// Other words that are no operand (a name after one of them is no glued keyword).
const char *const OTHER_RESERVED[] = {
    "AS",    "USING", "NOT",    "IS",    "CASE",   "SELECT", "DO",     "LOOP",   "UNTIL",  "WEND",
    "SUB",   "CALL",  "END",    "STOP",  "SYSTEM", "CLS",    "BEEP",   "SHARED", "STATIC", "OPEN",
    "CLOSE", "LINE",  "WRITE",  "GET",   "PUT",    "FIELD",  "SOUND",  "PLAY",   "KEY",    "DEF",
    "ERASE", "REM",   "RESUME", "ERROR", "OUTPUT", "APPEND", "BINARY", "RANDOM",
};

bool listed(const char *const *list, size_t n, const std::string &w) {
  for (size_t i = 0; i < n; ++i)
    if (w == list[i]) return true;
  return false;
}
template <size_t N>
bool listed(const char *const (&list)[N], const std::string &w) {
  return listed(list, N, w);
}
bool reserved(const std::string &w) {
  return listed(STATEMENT_KEYS, w) || listed(CLAUSE_KEYS, w) || listed(OTHER_RESERVED, w) ||
         (builtin_find(w, true) >= 0 && builtin_find(w, false) < 0);
}
bool all_digits(const std::string &s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(uint8_t(c))) return false;
  return true;
}
bool is_jump(const std::string &k) {
  return k == "GOTO" || k == "GOSUB" || k == "RETURN" || k == "RESTORE";
}

struct Splitter {
  const std::vector<Token> &in;
  const std::set<std::string> *known;  // null: the dry run that finds the known names
  std::set<std::string> whole;         // names used where nothing would split them
  std::vector<Token> out;
  size_t i = 0;

  bool statement_start() const {
    if (out.empty()) return true;
    const Token &t = out.back();
    return t.kind == Tok::LineNumber || t.kind == Tok::Colon || t.kind == Tok::EndOfLine ||
           (t.kind == Tok::Name && (t.text == "THEN" || t.text == "ELSE"));
  }
  bool after_operand() const {
    if (out.empty()) return false;
    const Token &t = out.back();
    return t.kind == Tok::Number || t.kind == Tok::String || (t.kind == Tok::Op && t.text == ")") ||
           (t.kind == Tok::Name && !reserved(t.text));
  }
  // True when a later name of the statement holds one of the words (MOD3THEN9 holds THEN).
  bool follows(std::initializer_list<const char *> words) const {
    for (size_t k = i + 1; k < in.size(); ++k) {
      const Token &t = in[k];
      if (t.kind == Tok::EndOfLine || t.kind == Tok::End || t.kind == Tok::Colon) return false;
      if (t.kind != Tok::Name) continue;
      for (const char *w : words)
        if (t.text.find(w) != std::string::npos) return true;
    }
    return false;
  }

  void piece(const Token &t, size_t at, size_t n, Tok kind) {
    Token p = t;
    p.kind = kind;
    p.text = t.text.substr(at, n);
    p.offset = t.offset + uint32_t(at);
    p.column = t.column + int32_t(at);
    p.length = uint32_t(n);
    out.push_back(p);
  }

  // The keyword the name starts with in its place, or "" when it stays whole.
  std::string glued_key(const Token &t, bool start) const {
    const auto fits = [&](const char *k) {
      const size_t n = std::strlen(k);
      if (t.text.size() <= n || t.text.compare(0, n, k) != 0) return false;
      const std::string rest = t.text.substr(n);
      if (is_jump(k)) return all_digits(rest);
      if (!std::isalnum(uint8_t(rest[0]))) return false;
      if (std::strcmp(k, "FOR") == 0) return follows({"TO"});
      if (std::strcmp(k, "IF") == 0) return follows({"THEN", "GOTO"});
      return true;
    };
    if (start) {
      for (const char *k : STATEMENT_KEYS)
        if (fits(k)) return k;
    } else {
      for (const char *k : CLAUSE_KEYS)
        if (fits(k)) return k;
    }
    return "";
  }

  // The name from `at` on: split at its keyword, the rest placed as the rule says.
  void name(const Token &t, size_t at, int depth = 0) {
    Token rest = t;
    rest.text = t.text.substr(at);
    rest.offset = t.offset + uint32_t(at);
    rest.column = t.column + int32_t(at);
    rest.length = uint32_t(rest.text.size());
    const bool start = statement_start();
    // A name of dozens of glued pieces is junk, not a listing: the rest stays whole.
    std::string key = reserved(rest.text) || depth > 64 ? "" : glued_key(rest, start);
    if (!key.empty() && (start || after_operand()) && at == 0 && known && known->count(t.text))
      key.clear();
    if (key.empty()) {
      if (at == 0) whole.insert(t.text);
      out.push_back(rest);
      return;
    }
    piece(t, at, key.size(), Tok::Name);
    const std::string tail = t.text.substr(at + key.size());
    size_t digits = 0;
    while (digits < tail.size() && std::isdigit(uint8_t(tail[digits]))) ++digits;
    if (digits) {  // a number, and what follows it (TO5STEP2) after that operand
      piece(t, at + key.size(), digits, Tok::Number);
      if (digits < tail.size()) name(t, at + key.size() + digits, depth + 1);
    } else if (key == "THEN" || key == "ELSE") {
      name(t, at + key.size(), depth + 1);
    } else {
      piece(t, at + key.size(), tail.size(), Tok::Name);
    }
  }

  void run() {
    out.reserve(in.size() + 16);
    for (i = 0; i < in.size(); ++i) {
      const Token &t = in[i];
      const bool may_split = t.kind == Tok::Name && (statement_start() || after_operand());
      if (may_split)
        name(t, 0);
      else {
        if (t.kind == Tok::Name) whole.insert(t.text);
        out.push_back(t);
      }
    }
  }
};

// Every line that holds a token starts with its line number.
bool old_listing(const std::vector<Token> &tokens) {
  bool line_start = true, any = false;
  for (const Token &t : tokens) {
    if (t.kind == Tok::EndOfLine) {
      line_start = true;
      continue;
    }
    if (t.kind == Tok::End) break;
    if (line_start && t.kind != Tok::LineNumber) return false;
    line_start = false;
    any = true;
  }
  return any;
}

}  // namespace

void split_glued_keywords(std::vector<Token> &tokens) {
  if (!old_listing(tokens)) return;
  Splitter dry{tokens, nullptr, {}, {}};
  dry.run();
  Splitter real{tokens, &dry.whole, {}, {}};
  real.run();
  tokens = std::move(real.out);
}

}  // namespace tarn
