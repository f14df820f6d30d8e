// The parser: tokens to statements. Every statement keeps its physical line, column and
// BASIC text (the source from its first token to its end). Blocks (IF, SELECT, DO, WHILE,
// FOR, SUB, FUNCTION, TYPE) nest as the source nests them; jumps stay labels and targets
// for the emitter to lower. An error is recorded and the parser goes on after the end of
// the statement, so one run reports every error. Nesting is bounded, so deep input gives
// an error, never a stack overflow.
#include <array>
#include <cstring>

#include "tarn/tarn.h"

namespace tarn {

namespace {

constexpr int MAX_DEPTH = 200;  // expression and block nesting

// Statement keywords: a name that starts a statement is never a label or an assignment.
const char *const STATEMENT_WORDS[] = {
    "PRINT", "IF",      "ELSE",      "ELSEIF",  "END",    "SELECT", "CASE",   "DO",     "LOOP",
    "WHILE", "WEND",    "FOR",       "NEXT",    "GOTO",   "GOSUB",  "RETURN", "ON",     "EXIT",
    "DIM",   "REDIM",   "CONST",     "CALL",    "INPUT",  "LINE",   "LET",    "SWAP",   "DATA",
    "READ",  "RESTORE", "RANDOMIZE", "DECLARE", "DEFINT", "DEFLNG", "DEFSNG", "DEFDBL", "DEFSTR",
    "TYPE",  "SUB",     "FUNCTION",  "RESUME",  "STOP",   "SYSTEM", "STATIC", "SHARED", "ERASE",
    "DEF",   "ERROR",   "OPTION",    "COMMON",  "PSET",   "PRESET", "CIRCLE", "PAINT",  "PALETTE",
    "VIEW",  "WINDOW",  "LPRINT",
};

// The file statements' keywords (parsed by the "files" part of the parser).
const char *const FILE_STATEMENT_WORDS[] = {
    "OPEN", "CLOSE", "WRITE", "GET", "PUT", "FIELD", "SEEK", "NAME", "LOCK", "UNLOCK",
};

bool is_file_statement_word(const std::string &s) {
  for (const char *w : FILE_STATEMENT_WORDS)
    if (s == w) return true;
  return false;
}

bool is_statement_word(const std::string &s) {
  for (const char *w : STATEMENT_WORDS)
    if (s == w) return true;
  return s != "SEEK" && is_file_statement_word(s);  // SEEK(n) is a function too
}

Type suffix_type(const std::string &name) {
  if (name.empty()) return Type::None;
  switch (name.back()) {
    case '%': return Type::Integer;
    case '&': return Type::Long;
    case '!': return Type::Single;
    case '#': return Type::Double;
    case '$': return Type::String;
    default: return Type::None;
  }
}

struct Parser {
  const SourceFile &file;
  const std::vector<Token> &toks;
  Diagnostics &diag;
  size_t p = 0;
  std::unique_ptr<Program> program = std::make_unique<Program>();
  std::array<Type, 26> deftypes;
  int depth = 0;
  int pending_next = 0;  // NEXT i, j: loops still to close with the same NEXT
  int32_t current_basic_line = 0;
  Routine *routine = nullptr;   // the routine being parsed (main module included)
  bool dynamic_arrays = false;  // $DYNAMIC in force (until $STATIC)
  bool array_declared = false;  // a DIM, REDIM, STATIC or SHARED of an array came before

  Parser(const SourceFile &f, const std::vector<Token> &t, Diagnostics &d)
      : file(f), toks(t), diag(d) {
    deftypes.fill(Type::Single);
  }

  const Token &tok(size_t ahead = 0) const {
    size_t i = p + ahead;
    return i < toks.size() ? toks[i] : toks.back();
  }
  bool at_end() const { return tok().kind == Tok::End; }
  bool is_name(const char *text, size_t ahead = 0) const {
    return tok(ahead).kind == Tok::Name && tok(ahead).text == text;
  }
  bool is_op(const char *text, size_t ahead = 0) const {
    return tok(ahead).kind == Tok::Op && tok(ahead).text == text;
  }
  bool at_statement_end() const {
    Tok k = tok().kind;
    return k == Tok::Colon || k == Tok::EndOfLine || k == Tok::End;
  }
  void advance() {
    if (p + 1 < toks.size()) ++p;
  }
  void error_here(const std::string &message) { diag.error(tok().line, tok().column, message); }
  // Skips what is left of a statement after an error.
  void skip_statement() {
    while (!at_statement_end()) advance();
  }
  bool accept_name(const char *text) {
    if (!is_name(text)) return false;
    advance();
    return true;
  }
  bool accept_op(const char *text) {
    if (!is_op(text)) return false;
    advance();
    return true;
  }
  bool expect_name(const char *text) {
    if (accept_name(text)) return true;
    error_here(std::string("expected ") + text);
    return false;
  }
  bool expect_op(const char *text) {
    if (accept_op(text)) return true;
    error_here(std::string("expected '") + text + "'");
    return false;
  }
  std::string expect_identifier(const char *what) {
    if (tok().kind == Tok::Name) {
      std::string s = tok().text;
      advance();
      return s;
    }
    error_here(std::string("expected ") + what);
    return "";
  }
  Type deftype_of(const std::string &name) const {
    Type t = suffix_type(name);
    if (t != Type::None) return t;
    char c = name.empty() ? 'A' : name[0];
    if (c >= 'A' && c <= 'Z') return deftypes[size_t(c - 'A')];
    return Type::Single;
  }
  // Source text from token index `first` up to (not including) the current token.
  std::string text_from(size_t first) const {
    if (first >= toks.size()) return "";
    uint32_t a = toks[first].offset;
    // Up to the end of the last token taken: a comment after it is not part of the text.
    uint32_t b = p > first ? toks[p - 1].offset + toks[p - 1].length : a;
    if (b < a) b = a;
    std::string s = file.text.substr(a, b - a);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
      s.pop_back();
    return s;
  }

  // ---- expressions -----------------------------------------------------------------------
  ExprPtr make(ExprKind kind, const Token &t, std::string text) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->line = t.line;
    e->column = t.column;
    e->text = std::move(text);
    return e;
  }

  ExprPtr expression() { return binary_level(0); }

  // Levels from the loosest: IMP, EQV, XOR, OR, AND, (NOT), relations, + -, MOD, \, * /,
  // (unary -), ^.
  ExprPtr binary_level(int level) {
    static const std::vector<std::vector<const char *>> LEVELS = {{"IMP"},
                                                                  {"EQV"},
                                                                  {"XOR"},
                                                                  {"OR"},
                                                                  {"AND"},
                                                                  {},  // 5: NOT
                                                                  {"=", "<>", "<", ">", "<=", ">="},
                                                                  {"+", "-"},
                                                                  {"MOD"},
                                                                  {"\\"},
                                                                  {"*", "/"},
                                                                  {},
                                                                  {"^"}};
    if (++depth > MAX_DEPTH) {
      error_here("expression nested too deeply");
      --depth;
      skip_statement();
      return make(ExprKind::Number, tok(), "0");
    }
    ExprPtr result;
    if (level == 5) {  // NOT binds looser than the relations
      if (is_name("NOT")) {
        const Token t = tok();
        advance();
        auto e = make(ExprKind::Unary, t, "NOT");
        e->args.push_back(binary_level(5));
        result = std::move(e);
      } else {
        result = binary_level(6);
      }
    } else if (level == 11) {  // unary minus binds looser than ^
      if (is_op("-") || is_op("+")) {
        const Token t = tok();
        bool minus = is_op("-");
        advance();
        ExprPtr operand = binary_level(11);
        if (minus) {
          auto e = make(ExprKind::Unary, t, "-");
          e->args.push_back(std::move(operand));
          result = std::move(e);
        } else {
          result = std::move(operand);
        }
      } else {
        result = binary_level(12);
      }
    } else if (level == 12) {
      result = primary();
      while (is_op("^")) {
        const Token t = tok();
        advance();
        auto e = make(ExprKind::Binary, t, "^");
        e->args.push_back(std::move(result));
        // The exponent may carry its own sign: 2 ^ -1.
        e->args.push_back(is_op("-") ? binary_level(11) : primary());
        result = std::move(e);
      }
    } else {
      result = binary_level(level + 1);
      for (;;) {
        const Token &t = tok();
        bool match = false;
        if (t.kind == Tok::Op || t.kind == Tok::Name)
          for (const char *op : LEVELS[size_t(level)])
            if (t.text == op) match = true;
        if (!match) break;
        const Token op_tok = t;
        advance();
        auto e = make(ExprKind::Binary, op_tok, op_tok.text);
        e->args.push_back(std::move(result));
        e->args.push_back(binary_level(level + 1));
        result = std::move(e);
      }
    }
    --depth;
    return result;
  }

  // After '(' up to and including ')'. file_number_sign: an argument may start with '#'
  // (INPUT$(n, #f)).
  std::vector<ExprPtr> argument_list(bool file_number_sign = false) {
    std::vector<ExprPtr> args;
    if (accept_op(")")) return args;
    for (;;) {
      if (file_number_sign && !args.empty()) accept_op("#");
      args.push_back(expression());
      if (accept_op(",")) continue;
      expect_op(")");
      break;
    }
    return args;
  }

  ExprPtr primary() {
    const Token t = tok();
    if (t.kind == Tok::Number) {
      advance();
      return make(ExprKind::Number, t, t.text);
    }
    if (t.kind == Tok::String) {
      advance();
      return make(ExprKind::String, t, t.text);
    }
    if (is_op("(")) {
      advance();
      ExprPtr e = expression();
      expect_op(")");
      e->parenthesized = true;
      return e;
    }
    if (t.kind == Tok::Name && !is_statement_word(t.text) && t.text != "AND" && t.text != "OR" &&
        t.text != "XOR" && t.text != "EQV" && t.text != "IMP" && t.text != "MOD" &&
        t.text != "NOT" && t.text != "THEN" && t.text != "TO" && t.text != "STEP") {
      advance();
      ExprPtr e;
      if (is_op("(")) {
        advance();
        e = make(ExprKind::Call, t, t.text);
        e->args = argument_list(t.text == "INPUT$");
      } else {
        e = make(ExprKind::Name, t, t.text);
      }
      e->deftype = deftype_of(t.text);
      while (is_op(".") && tok(1).kind == Tok::Name) {
        const Token dot = tok();
        advance();
        auto m = make(ExprKind::Member, dot, tok().text);
        advance();
        m->args.push_back(std::move(e));
        e = std::move(m);
      }
      return e;
    }
    error_here(t.kind == Tok::EndOfLine || t.kind == Tok::Colon || t.kind == Tok::End
                   ? std::string("expected an expression")
                   : "expected an expression, found '" + t.text + "'");
    if (!at_statement_end()) advance();
    return make(ExprKind::Number, t, "0");
  }

  // ---- statements --------------------------------------------------------------------------
  StmtPtr new_stmt(StmtKind kind, const Token &t) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->line = t.line;
    s->column = t.column;
    s->basic_line = current_basic_line;
    return s;
  }

  // The end of a statement: ':' or the end of the line. Anything else left is an error.
  void finish_statement() {
    if (at_statement_end()) return;
    error_here("expected the end of the statement, found '" + tok().text + "'");
    skip_statement();
  }

  // Statement separators and line starts (line numbers, labels) before the next statement.
  // Returns false at the end of the file.
  bool next_statement_start(Block &block) {
    for (;;) {
      if (at_end()) return false;
      if (tok().kind == Tok::Colon) {
        advance();
        continue;
      }
      if (tok().kind == Tok::EndOfLine) {
        if (tok().text == "$DYNAMIC") dynamic_arrays = true;
        if (tok().text == "$STATIC") dynamic_arrays = false;
        advance();
        current_basic_line = 0;
        // A line number or a label opens the line.
        if (tok().kind == Tok::LineNumber) {
          auto s = new_stmt(StmtKind::Label, tok());
          s->name = tok().text;
          current_basic_line = std::atoi(tok().text.substr(0, 9).c_str());
          s->basic_line = current_basic_line;
          s->basic = tok().text;
          advance();
          program->data_labels.emplace(s->name, int32_t(program->data.size()));
          block.push_back(std::move(s));
        } else if (tok().kind == Tok::Name && tok(1).kind == Tok::Colon &&
                   !is_statement_word(tok().text) && builtin_find(tok().text, true) < 0) {
          auto s = new_stmt(StmtKind::Label, tok());
          s->name = tok().text;
          s->basic = tok().text + ":";
          advance();
          advance();
          program->data_labels.emplace(s->name, int32_t(program->data.size()));
          block.push_back(std::move(s));
        }
        continue;
      }
      return true;
    }
  }

  // A block up to a statement that starts with one of the stop words (not consumed).
  // Returns the stop word found ("" at the end of the file).
  std::string block_until(Block &block, std::initializer_list<const char *> stops) {
    if (++depth > MAX_DEPTH) {
      error_here("blocks nested too deeply");
      --depth;
      while (!at_end()) advance();
      return "";
    }
    std::string found;
    for (;;) {
      if (pending_next > 0) {
        for (const char *w : stops)
          if (std::strcmp(w, "NEXT") == 0) found = "NEXT";
        if (!found.empty()) break;
      }
      if (diag.full()) {
        p = toks.size() - 1;  // the report is full: nothing more is read
        break;
      }
      if (!next_statement_start(block)) break;
      const Token &t = tok();
      bool stop = false;
      if (t.kind == Tok::Name) {
        for (const char *w : stops) {
          const char *space = std::strchr(w, ' ');
          if (space) {  // two words: END IF, END SELECT, CASE ...
            std::string first(w, size_t(space - w));
            if (t.text == first && tok(1).kind == Tok::Name && tok(1).text == space + 1)
              stop = true;
          } else if (t.text == w) {
            stop = true;
          }
          if (stop) {
            found = w;
            break;
          }
        }
      }
      if (stop) break;
      statement(block);
    }
    --depth;
    return found;
  }

  void statement(Block &block) {
    const Token t = tok();
    size_t first = p;
    if (t.kind != Tok::Name) {
      if (t.kind == Tok::LineNumber || t.kind == Tok::Number) {
        error_here("a line number belongs at the start of a line");
      } else {
        error_here("expected a statement, found '" + t.text + "'");
      }
      advance();
      skip_statement();
      return;
    }
    const std::string &w = t.text;
    if (w == "SUB" || w == "FUNCTION") return routine_definition(first);
    if (w == "DEF" && tok(1).kind == Tok::Name && tok(1).text.compare(0, 2, "FN") == 0 &&
        tok(1).text.size() > 2)
      return def_fn_definition(first);
    if (w == "TYPE" && tok(1).kind == Tok::Name && tok(2).kind == Tok::EndOfLine)
      return type_definition();
    if (w == "IF") return if_statement(block, first);
    if (w == "SELECT") return select_statement(block, first);
    if (w == "DO") return do_statement(block, first);
    if (w == "WHILE") return while_statement(block, first);
    if (w == "FOR") return for_statement(block, first);
    StmtPtr s = simple_statement();
    if (s) {
      if (s->basic.empty()) s->basic = text_from(first);
      block.push_back(std::move(s));
    }
    finish_statement();
  }

  // A statement that fits on its own between separators.
  StmtPtr simple_statement() {
    const Token t = tok();
    const std::string w = t.text;
    if (w == "LET") {
      advance();
      return assignment(t);
    }
    if (w == "PRINT") return print_statement();
    if (w == "GOTO" || w == "GOSUB") {
      advance();
      auto s = new_stmt(w == "GOTO" ? StmtKind::Goto : StmtKind::Gosub, t);
      s->name = jump_target();
      return s;
    }
    if (w == "RETURN") {
      advance();
      auto s = new_stmt(StmtKind::Return, t);
      if (!at_statement_end()) s->name = jump_target();
      return s;
    }
    if (w == "END") {
      advance();
      if (tok().kind == Tok::Name) {
        std::string what = tok().text;
        error_here("END " + what + " without its block");
        skip_statement();
        return nullptr;
      }
      return new_stmt(StmtKind::End, t);
    }
    if (w == "SYSTEM" || w == "STOP") {
      advance();
      auto s = new_stmt(StmtKind::End, t);
      s->name = w;
      return s;
    }
    if (w == "EXIT") {
      advance();
      auto s = new_stmt(StmtKind::Exit, t);
      s->name = tok().text;
      if (s->name != "DO" && s->name != "FOR" && s->name != "SUB" && s->name != "FUNCTION" &&
          s->name != "DEF") {
        error_here("expected DO, FOR, SUB, FUNCTION or DEF after EXIT");
        skip_statement();
        return nullptr;
      }
      advance();
      return s;
    }
    if (w == "DIM" || w == "REDIM" || w == "STATIC" || w == "SHARED") return dim_statement();
    if (w == "CONST") return const_statement();
    if (w == "ERASE") {
      advance();
      auto s = new_stmt(StmtKind::Erase, t);
      do {
        const Token a = tok();
        std::string name = expect_identifier("an array name");
        if (name.empty()) return nullptr;
        if (accept_op("(")) expect_op(")");
        auto e = make(ExprKind::Call, a, name);
        e->deftype = deftype_of(name);
        s->exprs.push_back(std::move(e));
      } while (accept_op(","));
      return s;
    }
    if (w == "OPTION") return option_base();
    if (w == "DECLARE") {
      skip_statement();
      return nullptr;
    }
    if (w.size() == 6 && w.compare(0, 3, "DEF") == 0 &&
        (w == "DEFINT" || w == "DEFLNG" || w == "DEFSNG" || w == "DEFDBL" || w == "DEFSTR")) {
      deftype_statement();
      return nullptr;
    }
    if (w == "CALL") {
      advance();
      std::string name = expect_identifier("a SUB name");
      auto s = new_stmt(StmtKind::Call, t);
      s->name = name;
      if (accept_op("(")) s->exprs = argument_list();
      return s;
    }
    if (w == "INPUT" || (w == "LINE" && is_name("INPUT", 1))) return input_statement();
    if (w == "ON") return on_statement();
    if (w == "RESUME") {
      advance();
      auto s = new_stmt(StmtKind::Resume, t);
      if (accept_name("NEXT"))
        s->name = "NEXT";
      else if (!at_statement_end())
        s->name = jump_target();
      return s;
    }
    if (w == "SWAP") {
      advance();
      auto s = new_stmt(StmtKind::Swap, t);
      s->exprs.push_back(primary());
      expect_op(",");
      s->exprs.push_back(primary());
      return s;
    }
    if (w == "DATA") return data_statement();
    if (w == "READ") {
      advance();
      auto s = new_stmt(StmtKind::Read, t);
      do s->exprs.push_back(primary());
      while (accept_op(","));
      return s;
    }
    if (w == "RESTORE") {
      advance();
      auto s = new_stmt(StmtKind::Restore, t);
      if (!at_statement_end()) s->name = jump_target();
      return s;
    }
    if (w == "RANDOMIZE") {
      advance();
      auto s = new_stmt(StmtKind::Randomize, t);
      if (!at_statement_end()) s->exprs.push_back(expression());
      return s;
    }
    if (w == "ELSE" || w == "ELSEIF" || w == "LOOP" || w == "WEND" || w == "NEXT" || w == "CASE") {
      error_here(w + " without its block");
      advance();
      skip_statement();
      return nullptr;
    }
    if (w == "MID$" && tok(1).kind == Tok::Op && tok(1).text == "(") {
      // MID$(target, start[, length]) = value
      advance();
      advance();
      auto s = new_stmt(StmtKind::Call, t);
      s->builtin = builtin_find(w, true);
      s->name = w;
      s->exprs.push_back(primary());
      expect_op(",");
      s->exprs.push_back(expression());
      s->exprs.push_back(accept_op(",") ? expression() : nullptr);
      expect_op(")");
      expect_op("=");
      s->exprs.push_back(expression());
      return s;
    }
    if (w == "LSET" || w == "RSET") {  // LSET target = value
      advance();
      auto s = new_stmt(StmtKind::Call, t);
      s->builtin = builtin_find(w, true);
      s->name = w;
      s->exprs.push_back(primary());
      expect_op("=");
      s->exprs.push_back(expression());
      return s;
    }
    if (w == "ERROR") {
      advance();
      auto s = new_stmt(StmtKind::Call, t);
      s->builtin = builtin_find(w, true);
      s->name = w;
      s->exprs.push_back(expression());
      return s;
    }
    if ((w == "PLAY" && tok(1).kind == Tok::Name &&
         (tok(1).text == "ON" || tok(1).text == "OFF" || tok(1).text == "STOP")) ||
        w == "TIMER" || w == "KEY")
      return event_switch();
    if (w == "PSET" || w == "PRESET" || w == "LINE" || w == "CIRCLE" || w == "PAINT" ||
        w == "VIEW" || w == "WINDOW" || w == "PALETTE")
      return graphics_statement();
    if ((w == "GET" || w == "PUT") && graphics_get_put()) return graphics_statement();
    if (is_file_statement_word(w)) return file_statement();
    if (w == "LPRINT" || w == "SHELL" || w == "COMMON" || (w == "DEF" && is_name("SEG", 1)))
      return device_statement();
    if (is_statement_word(w) || keyword_not_built(w)) {
      error_here(w + " is not built yet in tarn");
      skip_statement();
      return nullptr;
    }
    int32_t b = builtin_find(w, true);
    if (b >= 0 && !(tok(1).kind == Tok::Op && tok(1).text == "=")) {
      advance();
      auto s = new_stmt(StmtKind::Call, t);
      s->builtin = b;
      s->name = w;
      builtin_arguments(*s);
      return s;
    }
    // An assignment, or a SUB called without CALL.
    if (tok(1).kind == Tok::Op && (tok(1).text == "=" || tok(1).text == "(" || tok(1).text == "."))
      return assignment_or_call(t);
    advance();
    auto s = new_stmt(StmtKind::Call, t);
    s->name = w;
    if (!at_statement_end()) {
      do s->exprs.push_back(expression());
      while (accept_op(","));
    }
    return s;
  }

  // ---- graphics statements ---------------------------------------------------------------
  // A Graphics statement keeps its operands in fixed slots (null when left out) and the
  // coordinate keywords in `flags`, with the bits the runtime's call takes:
  //   PSET, PRESET  x y colour                      1 STEP
  //   LINE          x1 y1 x2 y2 colour style        1 first point, 2 STEP second,
  //                                                 4 STEP first; B 256, BF 512
  //   CIRCLE        x y radius colour start end aspect   1 STEP
  //   PAINT         x y paint border background     1 STEP (a string paint is a tile)
  //   VIEW, WINDOW  x1 y1 x2 y2 [fill border]       1 corners, 2 SCREEN
  //   VIEW PRINT    top bottom                      1 rows given
  //   PALETTE       attribute colour                1 given (else the default palette)
  //   PALETTE USING array(start)                    the array's element, or the array alone
  //   GET           x1 y1 x2 y2 array               1 STEP first, 2 STEP second
  //   PUT           x y array                       1 STEP; action << 4 (0 XOR, 1 PSET,
  //                                                 2 PRESET, 3 AND, 4 OR)

  bool at_statement_or_else() const { return at_statement_end() || is_name("ELSE"); }

  // [STEP] (x, y) into two slots; false (with the error) when no '(' opens it.
  bool coordinate_pair(Stmt &s, int step_bit) {
    if (step_bit && accept_name("STEP")) s.flags |= step_bit;
    if (!expect_op("(")) return false;
    s.exprs.push_back(expression());
    expect_op(",");
    s.exprs.push_back(expression());
    expect_op(")");
    return true;
  }

  // An optional comma-led operand: ", value", ", " (left out) or nothing.
  void optional_operand(Stmt &s, bool &more) {
    if (!more || !accept_op(",")) {
      more = false;
      s.exprs.push_back(nullptr);
      return;
    }
    s.exprs.push_back(is_op(",") || at_statement_or_else() ? nullptr : expression());
  }

  StmtPtr graphics_statement() {
    const Token t = tok();
    const std::string w = t.text;
    advance();
    auto s = new_stmt(StmtKind::Graphics, t);
    s->name = w;
    bool more = true;
    auto failed = [&]() -> StmtPtr {
      skip_statement();
      return nullptr;
    };
    if (w == "PSET" || w == "PRESET") {
      if (!coordinate_pair(*s, 1)) return failed();
      optional_operand(*s, more);
    } else if (w == "LINE") {
      if (!is_op("-")) {
        if (!coordinate_pair(*s, 4)) return failed();
        s->flags |= 1;
      } else {
        s->exprs.push_back(nullptr);
        s->exprs.push_back(nullptr);
      }
      if (!expect_op("-") || !coordinate_pair(*s, 2)) return failed();
      optional_operand(*s, more);  // colour
      if (more && accept_op(",")) {
        if (accept_name("B")) {
          s->flags |= 256;
        } else if (accept_name("BF")) {
          s->flags |= 512;
        } else if (!is_op(",") && !at_statement_or_else()) {
          error_here("expected B or BF, found '" + tok().text + "'");
          return failed();
        }
      } else {
        more = false;
      }
      optional_operand(*s, more);  // style
    } else if (w == "CIRCLE") {
      if (!coordinate_pair(*s, 1) || !expect_op(",")) return failed();
      s->exprs.push_back(expression());  // radius
      for (int i = 0; i < 4; ++i) optional_operand(*s, more);
    } else if (w == "PAINT") {
      if (!coordinate_pair(*s, 1)) return failed();
      for (int i = 0; i < 3; ++i) optional_operand(*s, more);
    } else if (w == "VIEW" && accept_name("PRINT")) {
      s->name = "VIEW PRINT";
      if (!at_statement_or_else()) {
        s->flags |= 1;
        s->exprs.push_back(expression());
        expect_name("TO");
        s->exprs.push_back(expression());
      }
    } else if (w == "VIEW" || w == "WINDOW") {
      if (!at_statement_or_else()) {
        s->flags |= 1;
        if (accept_name("SCREEN")) s->flags |= 2;
        if (!coordinate_pair(*s, 0) || !expect_op("-") || !coordinate_pair(*s, 0)) return failed();
        if (w == "VIEW")
          for (int i = 0; i < 2; ++i) optional_operand(*s, more);
      }
    } else if (w == "PALETTE" && accept_name("USING")) {
      s->name = "PALETTE USING";
      if (!image_array(*s)) return failed();
    } else if (w == "GET") {
      if (!coordinate_pair(*s, 1) || !expect_op("-") || !coordinate_pair(*s, 2) ||
          !expect_op(",") || !image_array(*s))
        return failed();
    } else if (w == "PUT") {
      if (!coordinate_pair(*s, 1) || !expect_op(",") || !image_array(*s)) return failed();
      if (accept_op(",")) {
        static const char *const ACTIONS[] = {"XOR", "PSET", "PRESET", "AND", "OR"};
        int action = -1;
        for (int i = 0; i < 5 && action < 0; ++i)
          if (accept_name(ACTIONS[i])) action = i;
        if (action < 0) {
          error_here("expected PSET, PRESET, AND, OR or XOR");
          return failed();
        }
        s->flags |= action << 4;
      }
    } else if (w == "PALETTE") {
      if (!at_statement_or_else()) {
        s->flags |= 1;
        s->exprs.push_back(expression());
        expect_op(",");
        s->exprs.push_back(expression());
      }
    }
    return s;
  }

  // The array of PALETTE USING, GET and PUT: a name, with the element to start at or alone.
  bool image_array(Stmt &s) {
    const Token a = tok();
    std::string array = expect_identifier("an array name");
    if (array.empty()) return false;
    auto e = make(ExprKind::Call, a, array);
    e->deftype = deftype_of(array);
    if (accept_op("(")) e->args = argument_list();
    s.exprs.push_back(std::move(e));
    return true;
  }

  // Arguments of a built-in statement: a comma list whose entries may be left out.
  void builtin_arguments(Stmt &s) {
    if (at_statement_end()) return;
    for (;;) {
      if (is_op(",")) {
        s.exprs.push_back(nullptr);
      } else {
        s.exprs.push_back(expression());
      }
      if (!accept_op(",")) break;
      if (at_statement_end()) s.exprs.push_back(nullptr);
    }
  }

  StmtPtr assignment_or_call(const Token &t) {
    // name(args) = value is an assignment; name(args) alone a SUB call.
    size_t save = p;
    ExprPtr target = primary();
    if (is_op("=")) {
      advance();
      auto s = new_stmt(StmtKind::Assign, t);
      s->exprs.push_back(std::move(target));
      s->exprs.push_back(expression());
      return s;
    }
    p = save;
    advance();
    auto s = new_stmt(StmtKind::Call, t);
    s->name = t.text;
    do s->exprs.push_back(expression());
    while (accept_op(","));
    return s;
  }

  StmtPtr assignment(const Token &t) {
    auto s = new_stmt(StmtKind::Assign, t);
    s->exprs.push_back(primary());
    expect_op("=");
    s->exprs.push_back(expression());
    return s;
  }

  std::string jump_target() {
    if (tok().kind == Tok::Number || tok().kind == Tok::LineNumber || tok().kind == Tok::Name) {
      std::string s = tok().text;
      advance();
      return s;
    }
    error_here("expected a line number or a label");
    return "";
  }

  StmtPtr print_statement() {
    const Token t = tok();
    advance();
    if (t.text == "PRINT" && accept_op("#")) return print_file_statement(t);
    if (accept_name("USING")) {
      auto s = new_stmt(StmtKind::PrintUsing, t);
      if (t.text == "LPRINT") s->name = "LPRINT";
      print_using_items(*s);
      return s;
    }
    auto s = new_stmt(StmtKind::Print, t);
    if (t.text == "LPRINT") s->name = "LPRINT";
    print_items(*s);
    return s;
  }

  // ---- devices -----------------------------------------------------------------------------
  // LPRINT [USING] is PRINT [USING] with the name LPRINT. DEF SEG [= segment] and SHELL are
  // built-in statements: SHELL's _HIDE and _DONTWAIT (in either order) set flags 1 and 2.
  // COMMON [SHARED] [/block/] names is a DIM (SHARED) of the main module.
  StmtPtr device_statement() {
    const Token t = tok();
    const std::string w = t.text;
    if (w == "LPRINT") return print_statement();
    if (w == "COMMON") return dim_statement();
    advance();
    auto s = new_stmt(StmtKind::Call, t);
    s->name = w;
    if (w == "DEF") {
      advance();  // SEG
      s->name = "DEF SEG";
      if (accept_op("=")) s->exprs.push_back(expression());
    } else {
      for (;;) {
        if (accept_name("_HIDE"))
          s->flags |= 1;
        else if (accept_name("_DONTWAIT"))
          s->flags |= 2;
        else
          break;
      }
      if (!at_statement_or_else()) s->exprs.push_back(expression());
    }
    s->builtin = builtin_find(s->name, true);
    return s;
  }

  // PRINT USING's format and values (after USING): flags 1 when it ends with a separator.
  void print_using_items(Stmt &s) {
    s.exprs.push_back(expression());
    if (!accept_op(";")) expect_op(",");
    while (!at_statement_end() && !is_name("ELSE")) {
      s.exprs.push_back(expression());
      if (accept_op(";") || accept_op(",")) {
        s.flags = 1;  // ends with a separator: no new line
        continue;
      }
      s.flags = 0;
      break;
    }
  }

  // PRINT's items: an expression (or null for a separator alone) and the separator after it.
  void print_items(Stmt &stmt) {
    Stmt *s = &stmt;
    while (!at_statement_end() && !is_name("ELSE")) {
      if (is_op(";") || is_op(",")) {
        s->exprs.push_back(nullptr);
        s->seps.push_back(tok().text);
        advance();
        continue;
      }
      s->exprs.push_back(expression());
      if (is_op(";") || is_op(",")) {
        s->seps.push_back(tok().text);
        advance();
      } else {
        s->seps.push_back("");
      }
    }
  }

  StmtPtr input_statement() {
    const Token t = tok();
    auto s = new_stmt(StmtKind::Input, t);
    if (accept_name("LINE")) s->flags |= 1;  // LINE INPUT
    advance();                               // INPUT
    if (accept_op("#")) return input_file_statement(t, s->flags & 1);
    if (accept_op(";")) s->flags |= 2;  // the cursor stays on the line
    if (tok().kind == Tok::String) {
      s->name = tok().text;
      s->flags |= 4;  // a prompt
      advance();
      if (accept_op(","))
        s->flags |= 8;  // no "? "
      else
        expect_op(";");
    }
    do s->exprs.push_back(primary());
    while (accept_op(","));
    return s;
  }

  // ---- files -------------------------------------------------------------------------------
  // A file statement is StmtKind::File; its name says which and its operands are:
  //   OPEN          name$, n, record length or null; flags: mode | access << 4 | lock << 8
  //                 (the OpenMode, OpenAccess and OpenLock numbers of the runtime)
  //   OPEN LEGACY   mode$, n, name$, record length or null      (OPEN "O", #1, "f")
  //   CLOSE         the numbers (none: every file)
  //   PRINT #       n, then PRINT's items and separators (seps[i] follows exprs[i + 1])
  //   PRINT # USING n, format, values; flags 1 when it ends with a separator
  //   WRITE #       n, values;   WRITE (the screen): null, values
  //   INPUT #       n, targets;  LINE INPUT #: n, target
  //   GET # PUT #   n, position or null, variable or null (the FIELD buffer)
  //   FIELD #       n, then width and string variable pairs
  //   SEEK #        n, position
  //   LOCK # UNLOCK # n, first or null, last or null   (LOCK #n, [a] [TO b])
  // NAME old AS new is the built-in statement NAME with two arguments.

  // GET and PUT of the screen (GET (x1, y1)-(x2, y2), array) rather than of a file.
  bool graphics_get_put() const { return is_op("(", 1) || is_name("STEP", 1); }

  // The end of a file statement's operands: the statement's end or a single-line IF's ELSE.
  bool at_operands_end() const { return at_statement_end() || is_name("ELSE"); }

  // A file number: '#' (optional here) and an expression.
  ExprPtr file_number() {
    accept_op("#");
    return expression();
  }

  StmtPtr file_statement() {
    const Token t = tok();
    const std::string w = t.text;
    advance();
    if (w == "OPEN") return open_statement(t);
    if (w == "NAME") {
      auto s = new_stmt(StmtKind::Call, t);
      s->builtin = builtin_find(w, true);
      s->name = w;
      s->exprs.push_back(expression());
      expect_name("AS");
      s->exprs.push_back(expression());
      return s;
    }
    auto s = new_stmt(StmtKind::File, t);
    if (w == "CLOSE") {
      s->name = w;
      if (!at_operands_end()) {
        do s->exprs.push_back(file_number());
        while (accept_op(","));
      }
      return s;
    }
    if (w == "WRITE") {
      if (accept_op("#")) {
        s->name = "WRITE #";
        s->exprs.push_back(expression());
        if (!at_operands_end()) expect_op(",");
      } else {
        s->name = "WRITE";
        s->exprs.push_back(nullptr);
      }
      if (!at_operands_end()) {
        do s->exprs.push_back(expression());
        while (accept_op(",") || accept_op(";"));
      }
      return s;
    }
    s->name = w + " #";
    s->exprs.push_back(file_number());
    if (w == "GET" || w == "PUT") {
      s->exprs.push_back(nullptr);
      s->exprs.push_back(nullptr);
      if (accept_op(",")) {
        if (!is_op(",")) s->exprs[1] = expression();
        if (accept_op(",")) s->exprs[2] = primary();
      }
      return s;
    }
    if (w == "FIELD") {
      expect_op(",");
      do {
        s->exprs.push_back(expression());
        expect_name("AS");
        s->exprs.push_back(primary());
      } while (accept_op(","));
      return s;
    }
    if (w == "LOCK" || w == "UNLOCK") {
      s->exprs.push_back(nullptr);
      s->exprs.push_back(nullptr);
      if (accept_op(",")) {
        if (at_operands_end()) {
          error_here("expected a record or TO");
        } else {
          if (!is_name("TO")) s->exprs[1] = expression();
          if (accept_name("TO")) s->exprs[2] = expression();
        }
      }
      return s;
    }
    // SEEK #n, position
    expect_op(",");
    s->exprs.push_back(expression());
    return s;
  }

  // OPEN name FOR mode [ACCESS a] [SHARED | LOCK l] AS [#]n [LEN = r], or the old form
  // OPEN mode$, [#]n, name$ [, r].
  StmtPtr open_statement(const Token &t) {
    auto s = new_stmt(StmtKind::File, t);
    s->name = "OPEN";
    ExprPtr first = expression();
    if (accept_op(",")) {
      s->name = "OPEN LEGACY";
      s->exprs.push_back(std::move(first));
      s->exprs.push_back(file_number());
      expect_op(",");
      s->exprs.push_back(expression());
      s->exprs.push_back(accept_op(",") ? expression() : nullptr);
      return s;
    }
    s->exprs.push_back(std::move(first));
    int mode = 1, access = 0, lock = 0;  // RANDOM when FOR is left out
    if (accept_name("FOR")) {
      static const char *const MODES[] = {"RANDOM", "BINARY", "INPUT", "OUTPUT", "APPEND"};
      mode = 0;
      for (int i = 0; i < 5; ++i)
        if (accept_name(MODES[i])) mode = i + 1;
      if (!mode) {
        error_here("expected INPUT, OUTPUT, APPEND, RANDOM or BINARY after FOR");
        skip_statement();
        return nullptr;
      }
    }
    if (accept_name("ACCESS")) {
      access = read_write_words();
      if (!access) {
        error_here("expected READ, WRITE or READ WRITE after ACCESS");
        skip_statement();
        return nullptr;
      }
    }
    if (accept_name("SHARED")) {
      lock = 1;
    } else if (accept_name("LOCK")) {
      int l = read_write_words();  // 1 READ WRITE, 2 READ, 3 WRITE
      if (!l) {
        error_here("expected READ, WRITE or READ WRITE after LOCK");
        skip_statement();
        return nullptr;
      }
      lock = l + 1;
    }
    if (!expect_name("AS")) {
      skip_statement();
      return nullptr;
    }
    s->exprs.push_back(file_number());
    ExprPtr len;
    if (accept_name("LEN")) {
      expect_op("=");
      len = expression();
    }
    s->exprs.push_back(std::move(len));
    s->flags = mode | access << 4 | lock << 8;
    return s;
  }

  // READ WRITE (1), READ (2), WRITE (3), or 0 when neither word is here.
  int read_write_words() {
    if (accept_name("READ")) return accept_name("WRITE") ? 1 : 2;
    if (accept_name("WRITE")) return 3;
    return 0;
  }

  // PRINT #n, items / PRINT #n, USING format; values (after the '#').
  StmtPtr print_file_statement(const Token &t) {
    auto s = new_stmt(StmtKind::File, t);
    s->name = "PRINT #";
    s->exprs.push_back(expression());
    if (!at_operands_end()) expect_op(",");
    if (accept_name("USING")) {
      s->name = "PRINT # USING";
      print_using_items(*s);
      return s;
    }
    print_items(*s);
    return s;
  }

  // INPUT #n, targets / LINE INPUT #n, target (after the '#').
  StmtPtr input_file_statement(const Token &t, bool line_input) {
    auto s = new_stmt(StmtKind::File, t);
    s->name = line_input ? "LINE INPUT #" : "INPUT #";
    s->exprs.push_back(expression());
    expect_op(",");
    do s->exprs.push_back(primary());
    while (!line_input && accept_op(","));
    return s;
  }

  StmtPtr on_statement() {
    const Token t = tok();
    advance();
    if (accept_name("ERROR")) {
      auto s = new_stmt(StmtKind::OnError, t);
      expect_name("GOTO");
      s->name = jump_target();
      return s;
    }
    if (is_name("TIMER") || is_name("KEY") || is_name("PLAY")) return on_event(t);
    if (tok().kind == Tok::Name && event_not_built(tok().text)) {
      error_here("ON " + tok().text + " is not built yet in tarn");
      skip_statement();
      return nullptr;
    }
    auto s = new_stmt(StmtKind::OnJump, t);
    s->exprs.push_back(expression());
    if (accept_name("GOSUB"))
      s->flags = 1;
    else
      expect_name("GOTO");
    do s->names.push_back(jump_target());
    while (accept_op(","));
    return s;
  }

  // ---- events ------------------------------------------------------------------------------
  // An Event statement's name says which, with these operands:
  //   ON TIMER      slot or null, seconds; names[0] the handler's label
  //   ON KEY        key number; names[0]          ON PLAY   threshold; names[0]
  //   TIMER         slot or none; flags 1 ON, 2 OFF, 3 STOP, 4 FREE
  //   KEY           key number; flags as TIMER    PLAY      none; flags as TIMER
  //   KEY DEFINE    key number, text              KEY LIST, KEY ON, KEY OFF  none

  // ON TIMER(...) / ON KEY(n) / ON PLAY(n) GOSUB label (after ON).
  StmtPtr on_event(const Token &t) {
    const std::string what = tok().text;
    advance();
    auto s = new_stmt(StmtKind::Event, t);
    s->name = "ON " + what;
    expect_op("(");
    ExprPtr first = expression();
    if (what == "TIMER") {
      if (accept_op(",")) {
        s->exprs.push_back(std::move(first));
        s->exprs.push_back(expression());
      } else {
        s->exprs.push_back(nullptr);
        s->exprs.push_back(std::move(first));
      }
    } else {
      s->exprs.push_back(std::move(first));
    }
    expect_op(")");
    if (!expect_name("GOSUB")) {
      skip_statement();
      return nullptr;
    }
    s->names.push_back(jump_target());
    return s;
  }

  // TIMER [(slot)] ON|OFF|STOP|FREE, KEY(n) ON|OFF|STOP, PLAY ON|OFF|STOP, KEY ON|OFF|LIST,
  // KEY n, text.
  StmtPtr event_switch() {
    const Token t = tok();
    const std::string w = t.text;
    advance();
    auto s = new_stmt(StmtKind::Event, t);
    s->name = w;
    if (w != "PLAY" && accept_op("(")) {
      s->exprs.push_back(expression());
      expect_op(")");
    } else if (w == "KEY") {
      for (const char *word : {"ON", "OFF", "LIST"})
        if (accept_name(word)) {
          s->name = std::string("KEY ") + word;
          return s;
        }
      s->name = "KEY DEFINE";
      s->exprs.push_back(expression());
      expect_op(",");
      s->exprs.push_back(expression());
      return s;
    }
    static const char *const ACTIONS[] = {"ON", "OFF", "STOP", "FREE"};
    for (int i = 0; i < 4 && !s->flags; ++i)
      if ((i < 3 || (w == "TIMER" && !s->exprs.empty())) && accept_name(ACTIONS[i]))
        s->flags = i + 1;
    if (!s->flags) {
      error_here("expected ON, OFF or STOP after " + w);
      skip_statement();
      return nullptr;
    }
    return s;
  }

  StmtPtr data_statement() {
    const Token t = tok();
    advance();
    auto s = new_stmt(StmtKind::Data, t);
    // The items are the raw text up to the end of the line, split at commas outside quotes.
    uint32_t a = tok().offset;
    if (tok().kind == Tok::EndOfLine || tok().kind == Tok::End) a = tok().offset;
    uint32_t b = a;
    while (b < file.text.size() && file.text[b] != '\n') ++b;
    std::string raw = file.text.substr(a, b - a);
    while (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string item;
    bool quoted = false, was_quoted = false;
    auto push = [&]() {
      if (!was_quoted) {
        size_t x = item.find_first_not_of(" \t");
        size_t y = item.find_last_not_of(" \t");
        item = x == std::string::npos ? "" : item.substr(x, y - x + 1);
      }
      program->data.push_back(item);
      item.clear();
      was_quoted = false;
    };
    for (char c : raw) {
      if (c == '"') {
        quoted = !quoted;
        if (quoted) {
          item.clear();
          was_quoted = true;
        }
        continue;
      }
      if (c == ',' && !quoted) {
        push();
        continue;
      }
      if (!quoted && was_quoted) continue;  // text after a closing quote is ignored
      item += c;
    }
    push();
    while (!at_statement_end()) advance();
    while (tok().kind == Tok::Colon) {  // DATA runs to the end of its line
      advance();
      while (!at_statement_end()) advance();
    }
    return s;
  }

  void deftype_statement() {
    const std::string w = tok().text;
    advance();
    Type t = w == "DEFINT"   ? Type::Integer
             : w == "DEFLNG" ? Type::Long
             : w == "DEFSNG" ? Type::Single
             : w == "DEFDBL" ? Type::Double
                             : Type::String;
    do {
      if (tok().kind != Tok::Name || tok().text.size() != 1) {
        error_here("expected a letter range such as A-Z");
        skip_statement();
        return;
      }
      char a = tok().text[0], b = a;
      advance();
      if (accept_op("-")) {
        if (tok().kind != Tok::Name || tok().text.size() != 1) {
          error_here("expected a letter after '-'");
          skip_statement();
          return;
        }
        b = tok().text[0];
        advance();
      }
      if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z' || b < a) {
        error_here("expected a letter range such as A-Z");
        skip_statement();
        return;
      }
      for (char c = a; c <= b; ++c) deftypes[size_t(c - 'A')] = t;
    } while (accept_op(","));
  }

  // AS type: a type name, STRING * n, or a record's name.
  void as_type(std::string &as, ExprPtr *fixed) {
    if (tok().kind != Tok::Name) {
      error_here("expected a type name after AS");
      return;
    }
    as = tok().text;
    advance();
    if (as == "STRING" && is_op("*")) {
      const Token star = tok();
      advance();
      ExprPtr n = primary();
      if (fixed)
        *fixed = std::move(n);
      else  // as the dialect: parameters and FUNCTION results are variable-length strings
        diag.error(star.line, star.column, "STRING * n is not allowed here: use STRING");
    }
  }

  StmtPtr dim_statement() {
    const Token t = tok();
    std::string w = t.text;
    advance();
    auto s = new_stmt(StmtKind::Dim, t);
    s->name = w;
    if (w == "REDIM") s->flags |= 1;
    if (w == "STATIC") s->flags |= 4;
    if (w == "SHARED") s->flags |= 2;
    if (w == "COMMON") {
      if (accept_name("SHARED")) s->flags |= 2;
      if (accept_op("/")) {  // a named block: the same variables in every program here
        expect_identifier("a COMMON block name");
        expect_op("/");
      }
    }
    // REDIM [SHARED] [PRESERVE] in either order (QB64 spells it _PRESERVE).
    for (int i = 0; i < 2; ++i) {
      if (accept_name("SHARED")) s->flags |= 2;
      if (w == "REDIM" && (accept_name("PRESERVE") || accept_name("_PRESERVE"))) s->flags |= 8;
    }
    do {
      DimItem item;
      item.line = tok().line;
      item.column = tok().column;
      item.name = expect_identifier("a variable name");
      if (item.name.empty()) {
        skip_statement();
        return nullptr;
      }
      item.deftype = deftype_of(item.name);
      item.dynamic = dynamic_arrays;
      if (accept_op("(")) {
        item.is_array = true;
        array_declared = true;
        if (!accept_op(")")) {
          for (;;) {
            ExprPtr a = expression();
            if (accept_name("TO")) {
              item.bounds.push_back({std::move(a), expression()});
            } else {
              item.bounds.push_back({nullptr, std::move(a)});
            }
            if (accept_op(",")) continue;
            expect_op(")");
            break;
          }
        }
      }
      if (accept_name("AS")) as_type(item.as_type, &item.fixed_length);
      s->dims.push_back(std::move(item));
    } while (accept_op(","));
    return s;
  }

  // OPTION BASE 0 | 1: the lower bound of arrays whose DIM gives none, and of arrays used
  // without DIM. It belongs to the main module, once, before any array.
  StmtPtr option_base() {
    const Token t = tok();
    advance();
    if (!expect_name("BASE")) {
      skip_statement();
      return nullptr;
    }
    if (tok().kind != Tok::Number || (tok().text != "0" && tok().text != "1")) {
      error_here("OPTION BASE takes 0 or 1");
      skip_statement();
      return nullptr;
    }
    const int32_t base = tok().text == "1" ? 1 : 0;
    advance();
    if (routine != &program->main)
      diag.error(t.line, t.column, "OPTION BASE belongs to the main module");
    else if (program->option_base_line)
      diag.error(t.line, t.column, "OPTION BASE is given twice");
    else if (array_declared)
      diag.error(t.line, t.column, "OPTION BASE must come before the arrays it sets");
    program->option_base = base;
    program->option_base_line = t.line;
    return new_stmt(StmtKind::Nop, t);
  }

  StmtPtr const_statement() {
    const Token t = tok();
    advance();
    auto s = new_stmt(StmtKind::Const, t);
    do {
      DimItem item;
      item.line = tok().line;
      item.column = tok().column;
      item.name = expect_identifier("a constant name");
      expect_op("=");
      item.bounds.push_back({nullptr, expression()});
      s->dims.push_back(std::move(item));
    } while (accept_op(","));
    return s;
  }

  // ---- blocks ------------------------------------------------------------------------------
  void if_statement(Block &block, size_t first) {
    const Token t = tok();
    advance();
    auto s = new_stmt(StmtKind::If, t);
    Branch branch;
    branch.line = t.line;
    branch.condition = expression();
    if (accept_name("GOTO")) {  // IF c GOTO target
      auto g = new_stmt(StmtKind::Goto, t);
      g->name = jump_target();
      g->basic = "GOTO " + g->name;
      branch.body.push_back(std::move(g));
      branch.basic = text_from(first);
      s->branches.push_back(std::move(branch));
      s->basic = branch.basic;
      block.push_back(std::move(s));
      finish_statement();
      return;
    }
    if (!expect_name("THEN")) {
      skip_statement();
      return;
    }
    if (tok().kind == Tok::EndOfLine || tok().kind == Tok::End) {
      // The block form.
      branch.basic = text_from(first);
      s->basic = branch.basic;
      std::string stop = block_until(branch.body, {"ELSEIF", "ELSE", "END IF"});
      s->branches.push_back(std::move(branch));
      while (stop == "ELSEIF" || stop == "ELSE") {
        size_t start = p;
        Branch next;
        next.line = tok().line;
        advance();
        if (stop == "ELSEIF") {
          next.condition = expression();
          expect_name("THEN");
        }
        next.basic = text_from(start);
        finish_statement();
        stop = block_until(next.body, stop == "ELSE" ? std::initializer_list<const char *>{"END IF"}
                                                     : std::initializer_list<const char *>{
                                                           "ELSEIF", "ELSE", "END IF"});
        s->branches.push_back(std::move(next));
      }
      if (stop != "END IF") {
        diag.error(t.line, t.column, "IF without END IF");
        block.push_back(std::move(s));
        return;
      }
      s->end_line = tok().line;
      size_t start = p;
      advance();
      advance();
      s->end_basic = text_from(start);
      block.push_back(std::move(s));
      finish_statement();
      return;
    }
    // The single-line form: statements up to ELSE or the end of the line.
    branch.basic = text_from(first);
    s->basic = branch.basic;
    single_line_body(branch.body);
    s->branches.push_back(std::move(branch));
    if (is_name("ELSE")) {
      Branch other;
      other.line = tok().line;
      advance();
      other.basic = "ELSE";
      single_line_body(other.body);
      s->branches.push_back(std::move(other));
    }
    block.push_back(std::move(s));
    if (tok().kind != Tok::EndOfLine && tok().kind != Tok::End) {
      error_here("expected the end of the line after a single-line IF");
      skip_statement();
    }
  }

  // The statements of a single-line IF branch, up to ELSE or the end of the line. A bare
  // line number is a GOTO.
  void single_line_body(Block &body) {
    if (tok().kind == Tok::Number) {
      auto g = new_stmt(StmtKind::Goto, tok());
      g->name = tok().text;
      g->basic = "GOTO " + g->name;
      advance();
      body.push_back(std::move(g));
      return;
    }
    for (;;) {
      while (tok().kind == Tok::Colon) advance();
      if (tok().kind == Tok::EndOfLine || tok().kind == Tok::End || is_name("ELSE")) return;
      size_t first = p;
      if (is_name("IF")) {
        if_statement(body, first);
        return;
      }
      StmtPtr s = simple_statement();
      if (s) {
        if (s->basic.empty()) s->basic = text_from(first);
        body.push_back(std::move(s));
      }
      if (!at_statement_end() && !is_name("ELSE")) {
        error_here("expected the end of the statement, found '" + tok().text + "'");
        skip_statement();
      }
    }
  }

  void select_statement(Block &block, size_t first) {
    const Token t = tok();
    advance();
    expect_name("CASE");
    auto s = new_stmt(StmtKind::Select, t);
    s->exprs.push_back(expression());
    s->basic = text_from(first);
    finish_statement();
    Block before;  // statements between SELECT and the first CASE (comments only, in practice)
    std::string stop = block_until(before, {"CASE", "END SELECT"});
    for (auto &b : before)
      if (b->kind != StmtKind::Label) {
        diag.error(b->line, b->column, "statements between SELECT CASE and its first CASE");
        break;
      }
    while (stop == "CASE") {
      size_t start = p;
      Branch branch;
      branch.line = tok().line;
      advance();
      if (accept_name("ELSE")) {
        branch.condition = nullptr;
      } else {
        do {
          CaseTest test;
          if (accept_name("IS")) {
            test.kind = 2;
            const Token &op = tok();
            if (op.kind != Tok::Op || (op.text != "=" && op.text != "<>" && op.text != "<" &&
                                       op.text != ">" && op.text != "<=" && op.text != ">=")) {
              error_here("expected a comparison after CASE IS");
              break;
            }
            test.op = op.text;
            advance();
            test.a = expression();
          } else {
            test.a = expression();
            if (accept_name("TO")) {
              test.kind = 1;
              test.b = expression();
            }
          }
          branch.tests.push_back(std::move(test));
        } while (accept_op(","));
        branch.condition = std::make_unique<Expr>();  // marks "has tests"
        branch.condition->kind = ExprKind::Number;
        branch.condition->text = "-1";
      }
      branch.basic = text_from(start);
      if (tok().kind == Tok::Colon) advance();
      stop = block_until(branch.body, {"CASE", "END SELECT"});
      s->branches.push_back(std::move(branch));
    }
    if (stop != "END SELECT") {
      diag.error(t.line, t.column, "SELECT CASE without END SELECT");
      block.push_back(std::move(s));
      return;
    }
    s->end_line = tok().line;
    size_t start = p;
    advance();
    advance();
    s->end_basic = text_from(start);
    block.push_back(std::move(s));
    finish_statement();
  }

  void do_statement(Block &block, size_t first) {
    const Token t = tok();
    advance();
    auto s = new_stmt(StmtKind::Do, t);
    if (is_name("WHILE") || is_name("UNTIL")) {
      s->flags = is_name("WHILE") ? 1 : 2;  // 1 WHILE at the top, 2 UNTIL at the top
      advance();
      s->cond = expression();
    }
    s->basic = text_from(first);
    finish_statement();
    std::string stop = block_until(s->body, {"LOOP"});
    if (stop != "LOOP") {
      diag.error(t.line, t.column, "DO without LOOP");
      block.push_back(std::move(s));
      return;
    }
    s->end_line = tok().line;
    size_t start = p;
    advance();
    if (is_name("WHILE") || is_name("UNTIL")) {
      if (s->cond) error_here("a DO loop has its condition at one end only");
      s->flags = is_name("WHILE") ? 3 : 4;  // 3 WHILE at the bottom, 4 UNTIL at the bottom
      advance();
      s->cond = expression();
    }
    s->end_basic = text_from(start);
    block.push_back(std::move(s));
    finish_statement();
  }

  void while_statement(Block &block, size_t first) {
    const Token t = tok();
    advance();
    auto s = new_stmt(StmtKind::While, t);
    s->cond = expression();
    s->basic = text_from(first);
    finish_statement();
    std::string stop = block_until(s->body, {"WEND"});
    if (stop != "WEND") {
      diag.error(t.line, t.column, "WHILE without WEND");
      block.push_back(std::move(s));
      return;
    }
    s->end_line = tok().line;
    s->end_basic = "WEND";
    advance();
    block.push_back(std::move(s));
    finish_statement();
  }

  void for_statement(Block &block, size_t first) {
    const Token t = tok();
    advance();
    auto s = new_stmt(StmtKind::For, t);
    if (tok().kind != Tok::Name) {
      error_here("expected the FOR loop's variable");
      skip_statement();
      return;
    }
    ExprPtr var = make(ExprKind::Name, tok(), tok().text);
    var->deftype = deftype_of(tok().text);
    s->name = tok().text;
    advance();
    expect_op("=");
    s->exprs.push_back(std::move(var));
    s->exprs.push_back(expression());
    expect_name("TO");
    s->exprs.push_back(expression());
    if (accept_name("STEP")) s->exprs.push_back(expression());
    s->basic = text_from(first);
    finish_statement();
    std::string stop = block_until(s->body, {"NEXT"});
    if (stop != "NEXT") {
      diag.error(t.line, t.column, "FOR without NEXT");
      block.push_back(std::move(s));
      return;
    }
    s->end_line = tok().line;
    if (pending_next > 0) {
      --pending_next;  // closed by the NEXT of an inner loop: NEXT j, i
      s->end_basic = "NEXT " + s->name;
      block.push_back(std::move(s));
      return;
    }
    size_t start = p;
    advance();  // NEXT
    if (tok().kind == Tok::Name) {
      if (tok().text != s->name)
        error_here("NEXT " + tok().text + " closes the FOR loop of " + s->name);
      advance();
      while (accept_op(",")) {
        if (tok().kind == Tok::Name) advance();
        ++pending_next;
      }
    }
    s->end_basic = text_from(start);
    block.push_back(std::move(s));
    if (pending_next == 0) finish_statement();
  }

  void parameters(Routine &r) {
    if (!accept_op("(")) return;
    if (accept_op(")")) return;
    for (;;) {
      auto sym = std::make_unique<Symbol>();
      sym->kind = SymbolKind::Param;
      if (accept_name("BYVAL")) sym->by_value = true;
      sym->name = expect_identifier("a parameter name");
      sym->type = deftype_of(sym->name);
      if (accept_op("(")) {
        expect_op(")");
        sym->kind = SymbolKind::Array;  // its dimensions: from its uses in the routine
      }
      if (accept_name("AS")) {
        std::string as;
        as_type(as, nullptr);
        sym->record = as;  // the resolver turns the name into a type
      }
      r.params.push_back(sym.get());
      r.params_owned.push_back(std::move(sym));
      if (accept_op(",")) continue;
      expect_op(")");
      break;
    }
  }

  void routine_definition(size_t first) {
    const Token t = tok();
    bool is_function = t.text == "FUNCTION";
    advance();
    if (routine != &program->main) {
      error_here("a SUB or FUNCTION cannot be defined inside another");
    }
    auto r = std::make_unique<Routine>();
    r->is_function = is_function;
    r->line = t.line;
    r->column = t.column;
    r->name = expect_identifier(is_function ? "the FUNCTION's name" : "the SUB's name");
    r->type = is_function ? deftype_of(r->name) : Type::None;
    parameters(*r);
    if (is_function && accept_name("AS")) {
      std::string as;
      as_type(as, nullptr);
      r->type = as == "INTEGER"  ? Type::Integer
                : as == "LONG"   ? Type::Long
                : as == "SINGLE" ? Type::Single
                : as == "DOUBLE" ? Type::Double
                : as == "STRING" ? Type::String
                : as == "_FLOAT" ? Type::Float
                                 : Type::None;
    }
    if (accept_name("STATIC")) r->is_static = true;
    r->basic = text_from(first);
    finish_statement();
    Routine *outer = routine;
    routine = r.get();
    std::string stop = block_until(r->body, {is_function ? "END FUNCTION" : "END SUB"});
    routine = outer;
    if (stop.empty()) {
      diag.error(t.line, t.column,
                 std::string(is_function ? "FUNCTION" : "SUB") + " without END " +
                     (is_function ? "FUNCTION" : "SUB"));
    } else {
      r->end_line = tok().line;
      advance();
      advance();
      finish_statement();
    }
    program->routines.push_back(std::move(r));
  }

  // DEF FNname[(parameters)] = expression, or the block form up to END DEF whose body
  // assigns FNname. A DEF FN is a FUNCTION of the main module: it sees the module's
  // variables and takes its parameters by value.
  void def_fn_definition(size_t first) {
    const Token t = tok();
    advance();  // DEF
    if (routine != &program->main) error_here("DEF FN belongs in the main module");
    auto r = std::make_unique<Routine>();
    r->is_function = true;
    r->def_fn = true;
    r->line = t.line;
    r->column = t.column;
    const Token name = tok();
    r->name = name.text;
    advance();
    r->type = deftype_of(r->name);
    parameters(*r);
    for (Symbol *p : r->params) p->by_value = true;
    if (accept_op("=")) {
      auto s = new_stmt(StmtKind::Assign, t);
      auto target = make(ExprKind::Name, name, r->name);
      target->deftype = r->type;
      s->exprs.push_back(std::move(target));
      s->exprs.push_back(expression());
      r->basic = text_from(first);
      s->basic = r->basic;
      r->end_line = t.line;
      r->body.push_back(std::move(s));
      finish_statement();
      program->routines.push_back(std::move(r));
      return;
    }
    r->basic = text_from(first);
    finish_statement();
    Routine *outer = routine;
    routine = r.get();
    std::string stop = block_until(r->body, {"END DEF"});
    routine = outer;
    if (stop.empty()) {
      diag.error(t.line, t.column, "DEF FN without END DEF");
    } else {
      r->end_line = tok().line;
      advance();
      advance();
      finish_statement();
    }
    program->routines.push_back(std::move(r));
  }

  void type_definition() {
    const Token t = tok();
    advance();
    Record rec;
    rec.name = tok().text;
    rec.line = t.line;
    advance();
    for (;;) {
      while (tok().kind == Tok::EndOfLine || tok().kind == Tok::Colon) advance();
      if (at_end()) {
        diag.error(t.line, t.column, "TYPE without END TYPE");
        return;
      }
      if (is_name("END") && is_name("TYPE", 1)) {
        advance();
        advance();
        break;
      }
      RecordField f;
      f.name = expect_identifier("a field name");
      if (!expect_name("AS")) {
        skip_statement();
        continue;
      }
      std::string as;
      ExprPtr fixed;
      as_type(as, &fixed);
      f.record = as;
      if (fixed) {
        f.fixed_length = fixed->kind == ExprKind::Number ? std::atoi(fixed->text.c_str()) : 0;
        if (f.fixed_length < 1 || f.fixed_length > 32767 ||
            fixed->text.find_first_not_of("0123456789") != std::string::npos) {
          diag.error(fixed->line, fixed->column, "STRING * n needs a whole number from 1 to 32767");
          f.fixed_length = 1;
        }
      }
      if (as == "STRING" && !fixed)
        diag.error(t.line, t.column, "a TYPE's STRING field needs a length (STRING * n)");
      rec.fields.push_back(std::move(f));
      finish_statement();
    }
    if (program->records.count(rec.name))
      diag.error(t.line, t.column, "TYPE " + rec.name + " is defined twice");
    program->records[rec.name] = std::move(rec);
    finish_statement();
  }

  void run() {
    routine = &program->main;
    program->main.name = "main module";
    // The first line is a line start too: a leading line number or label.
    Block &main = program->main.body;
    if (tok().kind == Tok::LineNumber) {
      auto s = new_stmt(StmtKind::Label, tok());
      s->name = tok().text;
      current_basic_line = std::atoi(tok().text.substr(0, 9).c_str());
      s->basic_line = current_basic_line;
      s->basic = tok().text;
      advance();
      program->data_labels.emplace(s->name, 0);
      main.push_back(std::move(s));
    } else if (tok().kind == Tok::Name && tok(1).kind == Tok::Colon &&
               !is_statement_word(tok().text) && builtin_find(tok().text, true) < 0) {
      auto s = new_stmt(StmtKind::Label, tok());
      s->name = tok().text;
      s->basic = tok().text + ":";
      advance();
      advance();
      program->data_labels.emplace(s->name, 0);
      main.push_back(std::move(s));
    }
    for (;;) {
      std::string stop = block_until(main, {"END IF", "END SELECT", "END SUB", "END FUNCTION",
                                            "LOOP", "WEND", "NEXT", "ELSE", "ELSEIF", "CASE"});
      if (stop.empty()) break;
      if (stop == "NEXT" && pending_next > 0) {
        pending_next = 0;
        error_here("NEXT without FOR");
        skip_statement();
        continue;
      }
      error_here(stop + " without its block");
      advance();
      skip_statement();
    }
  }
};

}  // namespace

std::unique_ptr<Program> parse(const SourceFile &file, const std::vector<Token> &tokens,
                               Diagnostics &diagnostics) {
  Parser parser(file, tokens, diagnostics);
  parser.run();
  return std::move(parser.program);
}

}  // namespace tarn
