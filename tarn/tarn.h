// tarn, the BASIC translator: its passes and the records they hand on. A source file is
// read whole, the lexer turns it into tokens, the parser into a program of statements
// (each with its source line, column and BASIC text), the resolver gives every name its
// variable, array, constant or routine and every expression its type, and the emitter
// streams one C++ file that keeps the translated program's contract.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarn {

// ---- diagnostics ---------------------------------------------------------------------------
struct Diagnostics;
struct LineOrigin {
  int32_t file;  // index in SourceFile::included (0: the program's own file)
  int32_t line;  // 1-based, in that file
};
struct SourceFile {
  std::string name;  // as given on the command line
  std::string text;
  std::vector<uint32_t> line_starts;  // offset of each physical line
  // After $INCLUDE: the files read (0 is `name` itself) and where each line of `text` came
  // from. Empty: every line is the program's own.
  std::vector<std::string> included;
  std::vector<LineOrigin> origins;
};
void source_index_lines(SourceFile &file);
// The name of the file that line `line` of the text came from, and its line there.
std::pair<std::string, int32_t> source_origin(const SourceFile &file, int32_t line);
// Reads in the file of every $INCLUDE metacommand ('$INCLUDE: 'name' or REM $INCLUDE: ...)
// after the line that holds it, nested, each name relative to the including file's
// folder, and records every line's origin. A file that cannot be read and an include cycle
// are errors at the metacommand.
void source_expand_includes(SourceFile &file, Diagnostics &diagnostics);
struct Program;
// Every statement's line becomes its line in its own file (once no more errors can come).
void source_remap_lines(Program &program, const SourceFile &file);

struct Diagnostic {
  int32_t line;    // physical line, 1-based
  int32_t column;  // 1-based
  std::string message;
};
struct Diagnostics {
  const SourceFile *file = nullptr;
  std::vector<Diagnostic> list;
  void error(int32_t line, int32_t column, const std::string &message);
  bool any() const { return !list.empty(); }
  // True once the report is full: the passes stop early rather than read on through a
  // file of junk.
  bool full() const { return list.size() > 1000; }
};
// "name:LINE:COL: error: message", the source line and a caret, one after another.
void diagnostics_print(const Diagnostics &d, std::ostream &out);

// ---- tokens --------------------------------------------------------------------------------
enum class Tok : uint8_t {
  End,         // end of the file
  EndOfLine,   // end of a physical line
  Colon,       // statement separator
  Number,      // numeric literal (text keeps its suffix)
  String,      // "text"
  Name,        // identifier or keyword, upper-cased, suffix kept
  LineNumber,  // a number at the start of a line
  Op,          // operators and punctuation: + - * / \ ^ = < > <= >= <> ( ) , ; . #
};
struct Token {
  Tok kind;
  std::string text;  // upper-cased names; the literal's value text; the operator
  int32_t line;
  int32_t column;
  uint32_t offset;  // byte offset in the source
  uint32_t length;  // bytes of source it covers
};
// Tokens of the whole file; errors for bytes that start no token. Never fails outright.
std::vector<Token> lex(const SourceFile &file, Diagnostics &diagnostics);
// In an old listing (every line numbered) a name that starts with a keyword where one is
// expected is split in two: `FORI=1TO10` as `FOR I = 1 TO 10` (the rule: glued.cpp). lex
// calls it last.
void split_glued_keywords(std::vector<Token> &tokens);

// ---- types ---------------------------------------------------------------------------------
enum class Type : uint8_t { None, Integer, Long, Single, Double, Float, String, Record };
const char *type_name(Type t);
bool type_is_numeric(Type t);
bool type_is_integral(Type t);

// ---- expressions ---------------------------------------------------------------------------
enum class ExprKind : uint8_t {
  Number,  // literal
  String,  // literal
  Name,    // a name with no arguments: variable, constant or function without arguments
  Call,    // name(args): array element or function
  Unary,   // - NOT
  Binary,  // operators
  Member,  // record.field
};
struct Symbol;
struct Routine;
struct Expr {
  ExprKind kind;
  int32_t line = 0, column = 0;
  std::string text;                         // literal text, name (with suffix), operator
  std::vector<std::unique_ptr<Expr>> args;  // operands, arguments
  // Set by the resolver.
  Type type = Type::None;
  Symbol *symbol = nullptr;     // variable, array or constant
  Routine *routine = nullptr;   // user FUNCTION called
  int32_t builtin = -1;         // index of a built-in function
  std::string record;           // record type name for Type::Record values
  Type deftype = Type::Single;  // the DEFtype default of the name's first letter here
  int32_t fixed_length = 0;     // a TYPE's STRING * n field
  bool parenthesized = false;   // (x): a value, never passed by reference
};
using ExprPtr = std::unique_ptr<Expr>;

// ---- statements ----------------------------------------------------------------------------
enum class StmtKind : uint8_t {
  Label,       // a line number or a label (text), a jump target
  Assign,      // target = value
  Print,       // PRINT items
  PrintUsing,  // PRINT USING format; items
  If,          // block or single-line IF: branches
  Select,      // SELECT CASE
  Do,          // DO ... LOOP
  While,       // WHILE ... WEND
  For,         // FOR ... NEXT
  Goto,
  Gosub,
  Return,
  OnJump,  // ON n GOTO/GOSUB
  Exit,    // EXIT DO/FOR/SUB/FUNCTION/DEF
  End,     // END, SYSTEM, STOP
  Dim,     // DIM / REDIM / STATIC / SHARED declaration list
  Erase,   // ERASE arrays (exprs: their names)
  Const,
  Call,     // CALL sub / sub args / built-in statement
  Input,    // INPUT / LINE INPUT
  OnError,  // ON ERROR GOTO label / 0
  Resume,   // RESUME / RESUME NEXT / RESUME label
  Swap,
  Data,  // DATA items (collected; the statement itself does nothing)
  Read,
  Restore,
  Randomize,
  Graphics,  // PSET, PRESET, LINE, CIRCLE, PAINT, VIEW, WINDOW, PALETTE: see parser.cpp
  File,      // a file statement: name says which, see "files" in parser.cpp
  Nop,       // DECLARE, DEF type statements already applied, empty
  Event,     // ON TIMER/KEY/PLAY GOSUB, TIMER/KEY/PLAY ON/OFF/STOP, KEY n: see parser.cpp
};
struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct DimItem {
  std::string name;  // with suffix
  int32_t line = 0, column = 0;
  std::vector<std::pair<ExprPtr, ExprPtr>> bounds;  // (lower or null, upper); empty: scalar
  bool is_array = false;
  std::string as_type;   // AS type name, "" when none
  ExprPtr fixed_length;  // STRING * n
  Symbol *symbol = nullptr;
  Type deftype = Type::Single;
  bool dynamic = false;  // $DYNAMIC was in force: every array it dimensions is dynamic
};
struct CaseTest {
  int kind = 0;  // 0 value, 1 range (a TO b), 2 IS op value
  std::string op;
  ExprPtr a, b;
};
struct Branch {
  ExprPtr condition;            // null for ELSE / CASE ELSE
  std::vector<CaseTest> tests;  // SELECT CASE
  int32_t line = 0;
  std::string basic;  // the IF/ELSEIF/CASE line's text
  Block body;
};
struct Stmt {
  StmtKind kind;
  int32_t line = 0, column = 0;    // physical line of the statement's first token
  int32_t basic_line = 0;          // the line's BASIC line number when it has one (ERL)
  std::string basic;               // the statement's BASIC text
  std::string name;                // label, target, routine name, keyword
  std::vector<ExprPtr> exprs;      // operands
  std::vector<std::string> seps;   // PRINT separators after each item: ";" "," or ""
  std::vector<Branch> branches;    // IF / SELECT
  Block body;                      // loops
  std::vector<DimItem> dims;       // DIM
  std::vector<std::string> names;  // ON n GOTO targets
  int flags = 0;                   // per kind: see parser.cpp
  ExprPtr cond;                    // loop conditions
  int32_t end_line = 0;            // the closing statement's line (NEXT, LOOP, WEND, END IF)
  std::string end_basic;
  int32_t builtin = -1;        // built-in statement index (Call)
  Routine *routine = nullptr;  // user SUB (Call)
};

// ---- declarations -----------------------------------------------------------------------
// The most dimensions an array may have (TARN_MAX_DIMENSIONS of support/program.h).
constexpr int TARN_DIMENSIONS = 8;
enum class SymbolKind : uint8_t { Variable, Array, Constant, Param, Result };
struct Symbol {
  SymbolKind kind;
  std::string name;  // BASIC name with its suffix
  Type type;
  std::string record;        // record type name
  int32_t fixed_length = 0;  // STRING * n
  bool shared = false;       // DIM SHARED in the main module
  bool is_static = false;    // STATIC in a routine: keeps its value between calls
  bool implicit = false;     // an array used without DIM: 0 (or 1) TO 10 from the start
  bool dynamic = false;      // an array that ERASE frees and REDIM dimensions again
  bool parameter = false;    // an array parameter: the caller's array
  int dims = 0;              // array dimensions (0: not known yet, for parameters)
  std::string cpp;           // C++ name
  Expr *value = nullptr;     // CONST value
  bool by_value = false;     // BYVAL parameter
};
struct RecordField {
  std::string name;
  Type type;
  std::string record;
  int32_t fixed_length = 0;
};
struct Record {
  std::string name;
  std::vector<RecordField> fields;
  int32_t line = 0;
};
struct Routine {
  std::string name;  // BASIC name (with suffix for functions)
  bool is_function = false;
  bool is_static = false;
  bool def_fn = false;     // DEF FN: part of the main module, parameters by value
  Type type = Type::None;  // result type
  int32_t line = 0, column = 0, end_line = 0;
  std::string basic;
  std::vector<std::unique_ptr<Symbol>> params_owned;
  std::vector<Symbol *> params;
  Block body;
  // Resolver results.
  std::map<std::string, std::unique_ptr<Symbol>> symbols;  // locals by upper-case name
  std::map<std::string, Symbol *> shared_names;            // SHARED: the main module's
  std::string cpp;
  std::vector<std::string> gosub_labels;
  bool has_gosub = false;
};
struct Program {
  Routine main;  // the main module
  std::vector<std::unique_ptr<Routine>> routines;
  std::map<std::string, Record> records;
  std::vector<std::string> data;               // DATA items in source order
  std::map<std::string, int32_t> data_labels;  // label -> first item index after it
  bool has_error_handler = false;
  int32_t option_base = 0;       // OPTION BASE: the lower bound when DIM gives none
  int32_t option_base_line = 0;  // its line (0: none)
  std::vector<Symbol *> common;  // COMMON variables in declaration order (CHAIN carries them)
};

// Parses the tokens into a program; every error is recorded and parsing goes on.
std::unique_ptr<Program> parse(const SourceFile &file, const std::vector<Token> &tokens,
                               Diagnostics &diagnostics);
// Declarations first, then every name and type; errors are recorded.
void resolve(Program &program, Diagnostics &diagnostics);
// The program as one C++ translation unit, streamed to out.
void emit(const Program &program, const SourceFile &file, std::ostream &out);

// ---- built-ins -----------------------------------------------------------------------------
// A built-in function or statement: its BASIC name, result type and the C++ pattern the
// emitter fills with arguments ($1, $2 ... converted to the types in `args`).
struct Builtin {
  const char *name;
  bool is_statement;
  Type result;
  const char *args;     // one letter per argument: i integer, l long, s single, d double,
                        // f float, $ string; upper case: optional
  const char *pattern;  // C++ with $1..$9 and $P (the passed mask)
};
extern const Builtin BUILTINS[];
extern const int32_t BUILTIN_COUNT;
int32_t builtin_find(const std::string &name, bool statement);
// Keywords that are part of the language or of the runtime but not translated yet: using
// one is an error that names it.
bool keyword_not_built(const std::string &name);
// ON word GOSUB for an event tarn does not translate yet (COM, PEN, ...).
bool event_not_built(const std::string &name);

// The whole front end on one text: tokens, program, resolution. Null when errors were
// found (they are in diagnostics). The lines of a program read from several files are
// then each statement's line in its own file.
std::unique_ptr<Program> translate(const SourceFile &file, Diagnostics &diagnostics);

}  // namespace tarn
