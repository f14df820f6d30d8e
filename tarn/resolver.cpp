// The resolver: every name gets its variable, array, constant or routine, and every
// expression its type, with the dialect's rules. Routines are known before any statement
// is looked at, so `a(1)` is an array element or a FUNCTION call from the first use on and
// a FUNCTION may be called before its definition without DECLARE. Variables that no DIM
// names come into being at their first use with the type of their suffix or of the DEFtype
// in force; DIM SHARED variables and CONSTs of the main module are seen by every routine.
#include <algorithm>
#include <cstring>
#include <set>

#include "tarn/tarn.h"

namespace tarn {

// Spells a type as the dialect writes it in an AS clause, for messages. A record reads "TYPE", and
// Type::None and anything else read "nothing".
const char *type_name(Type t) {
  switch (t) {
    case Type::Integer: return "INTEGER";
    case Type::Long: return "LONG";
    case Type::Single: return "SINGLE";
    case Type::Double: return "DOUBLE";
    case Type::Float: return "_FLOAT";
    case Type::String: return "STRING";
    case Type::Record: return "TYPE";
    default: return "nothing";
  }
}
// Only the five numeric types count. STRING, a TYPE record and None do not, so a mismatch check
// built on this also rejects records.
bool type_is_numeric(Type t) {
  return t == Type::Integer || t == Type::Long || t == Type::Single || t == Type::Double ||
         t == Type::Float;
}
// Only INTEGER and LONG count. fixed_length uses this to accept a literal such as 20 and refuse
// one such as 20.5.
bool type_is_integral(Type t) { return t == Type::Integer || t == Type::Long; }

namespace {

// The suffix that, added to an unsuffixed name, makes its symbol key. For example, `x` under a
// DEFtype of LONG becomes the key `x&`. Record and None add nothing.
const char *suffix_of(Type t) {
  switch (t) {
    case Type::Integer: return "%";
    case Type::Long: return "&";
    case Type::Single: return "!";
    case Type::Double: return "#";
    case Type::String: return "$";
    case Type::Float: return "##";
    default: return "";
  }
}
// Looks only at the last character. An empty name is unsuffixed, and "COUNT%" is suffixed.
bool has_suffix(const std::string &n) {
  return !n.empty() && std::string("%&!#$").find(n.back()) != std::string::npos;
}
// Strips one suffix character: "COUNT%" gives "COUNT", and "COUNT" is returned unchanged. Routines
// are keyed by this, so `F$` and `F` name one routine.
std::string base_of(const std::string &n) { return has_suffix(n) ? n.substr(0, n.size() - 1) : n; }
// The inverse of the one-character suffixes. Any other character gives None.
Type type_of_suffix(char c) {
  switch (c) {
    case '%': return Type::Integer;
    case '&': return Type::Long;
    case '!': return Type::Single;
    case '#': return Type::Double;
    case '$': return Type::String;
    default: return Type::None;
  }
}
// The widening order INTEGER < LONG < SINGLE < DOUBLE < _FLOAT. Each non-numeric type ranks 0.
int rank(Type t) {
  switch (t) {
    case Type::Integer: return 1;
    case Type::Long: return 2;
    case Type::Single: return 3;
    case Type::Double: return 4;
    case Type::Float: return 5;
    default: return 0;
  }
}
// The operand of higher rank, or `a` on a tie. For example, wider(Long, Single) is Single and
// wider(Integer, Integer) is Integer.
Type wider(Type a, Type b) { return rank(a) >= rank(b) ? a : b; }

// A C++ name for a BASIC name: letters, digits and underscores, the suffix spelled out.
std::string cpp_name(const std::string &prefix, const std::string &name) {
  // Starts from the prefix and lowercases A-Z; any other character is copied as it is. For
  // example, prefix "v_" with "COUNT%" gives "v_count_int", and "a_" with "NAME$" gives
  // "a_name_str".
  std::string s = prefix;
  for (char c : name) {
    switch (c) {
      case '%': s += "_int"; break;
      case '&': s += "_lng"; break;
      case '!': s += "_sng"; break;
      case '#': s += "_dbl"; break;
      case '$': s += "_str"; break;
      default: s += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return s;
}

// Walks every routine's body once, in run's order, with per-routine state (routine, as_declared,
// labels) swapped by routine_pass. It writes symbols, types and routine or built-in bindings into
// the Program's nodes, and reports problems to diag. After an error it sets a fallback type so the
// walk can go on and report more.
struct Resolver {
  Resolver(Program &p, Diagnostics &d) : program(p), diag(d) {}
  Program &program;
  Diagnostics &diag;
  // Filled by run before any body is walked. That lets a call name a routine defined further down
  // the source.
  std::map<std::string, Routine *> routines;  // by name without suffix
  // The routine whose body is being walked. find, add, key_of and target all read it, and
  // shared_name switches it briefly to the main module.
  Routine *routine = nullptr;
  // Maps an unsuffixed name, with "()" added for an array, to the full key of the symbol an AS
  // clause, CONST, SHARED or parameter gave it. Later bare uses of the name then reach that symbol
  // and not a DEFtype one.
  std::map<std::string, std::string> *as_declared = nullptr;  // base -> key in this routine
  std::map<std::string, std::string> main_as_declared;
  // One map per routine, made the first time routine_pass asks for it.
  std::map<Routine *, std::map<std::string, std::string>> routine_as_declared;
  // The labels of the routine being walked, cleared by each routine_pass. GOTO and GOSUB targets
  // are therefore only sought within one routine.
  std::set<std::string> labels;
  // 0 while the main module is walked; run adds one before each routine's pass.
  int routine_index = 0;  // names the STATIC variables of the routine apart
  // Array arguments whose parameter's dimensions are known only once the routine is read.
  struct ArrayArgument {
    const Symbol *array;
    const Symbol *parameter;
    int32_t line, column;
  };
  // Filled by check_arguments and checked at the end of run. A parameter's dimension count is
  // fixed by its first subscripted use, which may come after the call is seen.
  std::vector<ArrayArgument> array_arguments;
  // A copy of the main module's labels. The main module is passed first, so the copy is complete
  // before any routine body checks against it.
  std::set<std::string> main_labels;  // where ON ERROR, RESUME and event handlers go

  // A TYPE name yields Record and writes the name to *record when one is given. An unknown name is
  // reported and treated as SINGLE so resolution can continue.
  Type type_from_as(const std::string &as, int32_t line, int32_t column,
                    std::string *record = nullptr) {
    if (as == "INTEGER") return Type::Integer;
    if (as == "LONG") return Type::Long;
    if (as == "SINGLE") return Type::Single;
    if (as == "DOUBLE") return Type::Double;
    if (as == "_FLOAT") return Type::Float;
    if (as == "STRING") return Type::String;
    if (program.records.count(as)) {
      if (record) *record = as;
      return Type::Record;
    }
    diag.error(line, column, "unknown type " + as);
    return Type::Single;
  }

  // The key of a plain name in the current routine: declared AS, or suffix, or DEFtype.
  std::string key_of(const std::string &name, Type deftype, bool array) {
    // Example: with DEFINT and `DIM x AS LONG` in the main module, main_as_declared maps "x" to
    // "x&". Inside a SUB, `x` gives "x&" only if that symbol is SHARED or a CONST, or the SUB is a
    // DEF FN; otherwise it gives "x%". An array key ends in "()", so `a` and `a()` are separate
    // symbols.
    std::string key;
    if (has_suffix(name)) {
      key = name;
    } else {
      std::string suffix = array ? "()" : "";
      auto local = as_declared->find(name + suffix);
      // A local declaration wins over both the suffix and the DEFtype. The stored key already
      // carries "()" for an array.
      if (local != as_declared->end()) return local->second;
      // Main-module declarations reach a routine under the same rule find uses: a DEF FN sees all
      // of them, and other routines see only SHARED ones and CONSTs.
      if (routine != &program.main) {
        auto shared = main_as_declared.find(name + suffix);
        if (shared != main_as_declared.end()) {
          auto s = program.main.symbols.find(shared->second);
          if (s != program.main.symbols.end() &&
              (routine->def_fn || s->second->shared || s->second->kind == SymbolKind::Constant))
            return shared->second;
        }
      }
      key = name + suffix_of(deftype);
    }
    return array ? key + "()" : key;
  }

  Symbol *find(const std::string &key) {
    // The search order is the routine's own symbols, then the names its SHARED statements bound,
    // then the main module's symbols when visible. The main module's own lookups stop after the
    // first step.
    auto it = routine->symbols.find(key);
    if (it != routine->symbols.end()) return it->second.get();
    auto shared = routine->shared_names.find(key);
    if (shared != routine->shared_names.end()) return shared->second;
    if (routine != &program.main) {
      auto m = program.main.symbols.find(key);
      if (m != program.main.symbols.end() &&
          (routine->def_fn || m->second->shared || m->second->kind == SymbolKind::Constant))
        return m->second.get();
    }
    return nullptr;
  }

  // The symbol is owned by a routine's map under `key`, and any earlier entry with that key is
  // replaced. The C++ name drops the trailing "()" of an array key: "a%()" gives "a_a_int".
  Symbol *add(const std::string &key, SymbolKind kind, Type type, const std::string &name) {
    auto sym = std::make_unique<Symbol>();
    sym->kind = kind;
    sym->name = name;
    sym->type = type;
    std::string plain = key;
    if (plain.size() > 2 && plain.compare(plain.size() - 2, 2, "()") == 0)
      plain = plain.substr(0, plain.size() - 2);
    sym->cpp = cpp_name(kind == SymbolKind::Array ? "a_" : "v_", plain);
    Symbol *raw = sym.get();
    // A DEF FN's names other than its parameters are the main module's variables.
    Routine *owner = routine->def_fn && kind != SymbolKind::Param && kind != SymbolKind::Result
                         ? &program.main
                         : routine;
    owner->symbols[key] = std::move(sym);
    // In a STATIC routine every variable and array it creates, including implicit ones, keeps its
    // value between calls.
    if (routine->is_static && (kind == SymbolKind::Variable || kind == SymbolKind::Array))
      make_static(*raw);
    return raw;
  }
  // A STATIC local lives for the whole run: a variable of the program with its own name.
  void make_static(Symbol &sym) {
    // This may run twice for one symbol (a STATIC routine and a STATIC statement), so the prefix
    // is added only once. For example, with routine_index 3, "v_x" becomes "st3_v_x".
    if (sym.is_static) return;
    sym.is_static = true;
    sym.cpp = "st" + std::to_string(routine_index) + "_" + sym.cpp;
  }

  Routine *find_routine(const std::string &name) {
    // A suffix on the use is ignored, so `F%(1)` finds the FUNCTION F.
    auto it = routines.find(base_of(name));
    return it == routines.end() ? nullptr : it->second;
  }

  // A DEF FN is known from its definition on: a use above it is an error, as is a name
  // starting with FN that no DEF FN defines (such names belong to DEF FN alone).
  bool fn_usable(const Expr &e, const Routine *r) {
    // With no routine found, a name longer than "FN" that starts with FN is an error. "FNA" fails,
    // while "FN" alone and "FOO" pass.
    if (!r) {
      if (e.text.size() > 2 && e.text.compare(0, 2, "FN") == 0) {
        diag.error(e.line, e.column,
                   "function " + e.text + " is not defined (no DEF " + e.text + ")");
        return false;
      }
      return true;
    }
    // Only a DEF FN is bound by source position. A FUNCTION or SUB may be used above its
    // definition.
    if (r->def_fn && e.line < r->line) {
      diag.error(e.line, e.column,
                 e.text + " is used before its DEF FN on line " + std::to_string(r->line));
      return false;
    }
    return true;
  }

  // ---- expressions --------------------------------------------------------------------------
  void mismatch(const Expr &e, const char *what) {
    diag.error(e.line, e.column, std::string("type mismatch: ") + what);
  }

  // Examples: "7" gives INTEGER, "40000" gives LONG, "1.5" gives SINGLE, "3.14159265" (9 digits)
  // gives DOUBLE, and "1D3" gives DOUBLE. An explicit suffix decides before anything else.
  Type number_type(const std::string &t) {
    char last = t.empty() ? ' ' : t.back();
    if (last == '%' || last == '&' || last == '!' || last == '#') return type_of_suffix(last);
    if (t.size() > 1 && t[0] == '&') {
      // &H / &O / &B: INTEGER when it fits 16 bits, else LONG.
      std::string digits = t.substr(2);
      // The character after '&' picks the base: H is 16, O is 8, and any other is 2. The digits
      // start at index 2.
      int base = t[1] == 'H' ? 16 : t[1] == 'O' ? 8 : 2;
      unsigned long long v = 0;
      for (char c : digits) {
        // Any character that is not a digit of the base maps to 99, which ends the scan with LONG.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (d >= base) return Type::Long;
        v = v * unsigned(base) + unsigned(d);
        // Stops accumulating once above 32 bits, so a long literal cannot overflow `v`.
        if (v > 0xFFFFFFFFull) return Type::Long;
      }
      // For example, "&HFF" is 255, which gives INTEGER, and "&H10000" is 65536, which gives LONG.
      return v <= 0xFFFF ? Type::Integer : Type::Long;
    }
    if (t.find('D') != std::string::npos) return Type::Double;
    bool real = t.find('.') != std::string::npos || t.find('E') != std::string::npos;
    size_t digits = 0;
    for (char c : t)
      if (c >= '0' && c <= '9') ++digits;
    if (!real) {
      if (digits <= 9) {
        // Only up to 9 digits are read, so atoll cannot overflow. For example, 32767 stays INTEGER
        // and 32768 becomes LONG.
        long long v = std::atoll(t.c_str());
        if (v <= 32767) return Type::Integer;
        if (v <= 2147483647) return Type::Long;
      }
      // A whole number of 10 or more digits, or one above 2147483647, is DOUBLE.
      return digits > 15 ? Type::Double : Type::Double;
    }
    // A real with more than 7 digits in all, exponent digits included, is DOUBLE; otherwise it is
    // SINGLE.
    return digits > 7 ? Type::Double : Type::Single;
  }

  // Resolves operands before their operator, so each child's type is known when the parent's is
  // chosen. It also binds names to their symbol, FUNCTION or built-in.
  void expr(Expr &e) {
    switch (e.kind) {
      case ExprKind::Number: e.type = number_type(e.text); return;
      case ExprKind::String: e.type = Type::String; return;
      case ExprKind::Member: member(e); return;
      case ExprKind::Unary: {
        expr(*e.args[0]);
        Type t = e.args[0]->type;
        if (!type_is_numeric(t)) {
          mismatch(e, "a number is needed here");
          t = Type::Single;
        }
        // NOT keeps INTEGER and makes any other number LONG, so NOT 1.5 is LONG. Other unary
        // operators keep their operand's type.
        e.type = e.text == "NOT" ? (t == Type::Integer ? Type::Integer : Type::Long) : t;
        return;
      }
      case ExprKind::Binary: {
        expr(*e.args[0]);
        expr(*e.args[1]);
        Type a = e.args[0]->type, b = e.args[1]->type;
        const std::string &op = e.text;
        // A TYPE variable never enters an operator. SINGLE is set so the enclosing expression can
        // still be checked.
        if (a == Type::Record || b == Type::Record) {
          mismatch(e, "a TYPE variable in an expression");
          e.type = Type::Single;
          return;
        }
        bool relation =
            op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
        // Strings take only + and the comparisons. A comparison of strings gives INTEGER, as a
        // numeric one does.
        if (a == Type::String || b == Type::String) {
          if (a != b) {
            mismatch(e, "a string and a number");
          } else if (op != "+" && !relation) {
            mismatch(e, ("strings cannot be used with " + op).c_str());
          }
          e.type = relation ? Type::Integer : Type::String;
          return;
        }
        if (relation) {
          e.type = Type::Integer;
        } else if (op == "/") {
          // Division is at least SINGLE: 7 / 2 with INTEGER operands is SINGLE, and a DOUBLE
          // operand keeps DOUBLE.
          e.type = wider(Type::Single, wider(a, b));
        } else if (op == "^") {
          // Powers widen exactly as division does.
          e.type = wider(Type::Single, wider(a, b));
        } else if (op == "\\" || op == "MOD" || op == "AND" || op == "OR" || op == "XOR" ||
                   op == "EQV" || op == "IMP") {
          // Integer division, MOD and the logical operators give INTEGER only when both operands
          // are INTEGER, and LONG otherwise, even for 5.5 MOD 2.
          e.type = a == Type::Integer && b == Type::Integer ? Type::Integer : Type::Long;
        } else {
          // + - * take the wider operand, so INTEGER + LONG is LONG.
          e.type = wider(a, b);
        }
        return;
      }
      case ExprKind::Name: name(e); return;
      case ExprKind::Call: call(e); return;
    }
  }

  // record.field: the field of a TYPE variable, array element or field.
  void member(Expr &e) {
    // The base is resolved first, so `a.b.c` finds `b`'s TYPE through the base's record. The type
    // stays SINGLE if the base is not a record or has no such field.
    expr(*e.args[0]);
    const Expr &base = *e.args[0];
    e.type = Type::Single;
    if (base.type != Type::Record) {
      diag.error(e.line, e.column, "." + e.text + " needs a variable of a TYPE");
      return;
    }
    // A record-typed expression always carries a record name set by its symbol or field, so this
    // looks up an existing TYPE.
    const Record &rec = program.records[base.record];
    for (const RecordField &f : rec.fields) {
      if (f.name != e.text) continue;
      e.type = f.type;
      e.record = f.record;
      e.fixed_length = f.fixed_length;
      return;
    }
    diag.error(e.line, e.column, "TYPE " + rec.name + " has no field " + e.text);
  }

  void name(Expr &e) {
    // Lookup order: a variable or CONST, then a FUNCTION, then a built-in callable without
    // arguments, and only then a new implicit variable. A variable of the same key therefore hides
    // a FUNCTION.
    std::string key = key_of(e.text, e.deftype, false);
    if (Symbol *s = find(key)) {
      e.symbol = s;
      e.type = s->type;
      e.record = s->record;
      e.fixed_length = s->fixed_length;
      return;
    }
    if (Routine *r = find_routine(e.text); r && r->is_function) {
      fn_usable(e, r);
      // A FUNCTION named without parentheses must take no parameters. The error gives its count
      // but still binds the call so checking can go on.
      if (!r->params.empty())
        diag.error(
            e.line, e.column,
            "FUNCTION " + r->name + " needs " + std::to_string(r->params.size()) + " arguments");
      e.routine = r;
      e.type = r->type;
      return;
    }
    int32_t b = builtin_find(e.text, false);
    if (b >= 0) {
      // A function that may be called without arguments (INKEY$, TIMER, RND ...).
      for (int32_t i = b; i < BUILTIN_COUNT && e.text == BUILTINS[i].name; ++i) {
        const char *a = BUILTINS[i].args;
        bool all_optional = true;
        for (; *a; ++a)
          if (*a >= 'a' && *a <= 'z') all_optional = false;
        if (*BUILTINS[i].args == 0 || all_optional) {
          e.builtin = i;
          e.type = BUILTINS[i].result;
          return;
        }
      }
      diag.error(e.line, e.column, e.text + " needs arguments");
      // A row whose result follows its argument has no argument here, so SINGLE stands in.
      e.type = BUILTINS[b].result == Type::None ? Type::Single : BUILTINS[b].result;
      return;
    }
    if (keyword_not_built(e.text)) {
      // This is reported, but a variable is still made below, so later uses of the name raise no
      // further errors.
      diag.error(e.line, e.column, e.text + " is not built yet in tarn");
    }
    if (!fn_usable(e, nullptr)) {
      // An undefined FN name gets its DEFtype and no symbol, so nothing is created under that
      // name.
      e.type = e.deftype;
      return;
    }
    // An undeclared name becomes a variable at its first use, typed by its suffix or by the
    // DEFtype in force where it appears.
    Type t = has_suffix(e.text) ? type_of_suffix(e.text.back()) : e.deftype;
    e.symbol = add(key, SymbolKind::Variable, t, e.text);
    e.type = t;
  }

  // An array named alone (LBOUND(a), ERASE a) or with empty parentheses (an argument
  // `a()`): its symbol. An argument may name an array nothing has dimensioned yet (the
  // routine may REDIM it): a dynamic one.
  bool whole_array(Expr &e, bool create) {
    // `create` is false for LBOUND, UBOUND, ERASE and the like, which must name an existing array.
    // It is true for an argument `a()`, whose routine may REDIM it. A built-in or an unbuilt
    // keyword is never made an array.
    std::string key = key_of(e.text, e.deftype, true);
    Symbol *s = find(key);
    if (!s) {
      if (!create) return false;
      if (keyword_not_built(e.text) || builtin_find(e.text, false) >= 0) return false;
      Type t = has_suffix(e.text) ? type_of_suffix(e.text.back()) : e.deftype;
      s = add(key, SymbolKind::Array, t, e.text);
      s->dynamic = true;
    }
    e.symbol = s;
    e.type = s->type;
    e.record = s->record;
    return true;
  }
  bool is_whole_array(const Expr &e) {
    // True only after whole_array has bound a name with empty parentheses to an array. An element
    // such as `a(1)` has arguments and fails.
    return e.kind == ExprKind::Call && e.args.empty() && e.symbol &&
           e.symbol->kind == SymbolKind::Array;
  }

  // An argument of a SUB or FUNCTION: `a()` passes the whole array.
  void argument(Expr &a) {
    // `f()` naming a routine is a call without arguments, not an array, so it goes through expr.
    if (a.kind == ExprKind::Call && a.args.empty() && !find_routine(a.text)) {
      if (!whole_array(a, true)) diag.error(a.line, a.column, a.text + "() is not an array");
      return;
    }
    expr(a);
  }

  // Array subscripts: as many as the array has dimensions (a parameter's first use sets them).
  void dimensions_used(Expr &e, Symbol &s) {
    // For example, if `p(1, 2)` is a parameter's first use it gets 2 dimensions, and a later
    // `p(3)` is reported as having 2, not 1. When the first use has more than TARN_DIMENSIONS
    // subscripts, dims stays 0 and the count check below reports it.
    if (e.args.empty()) {
      diag.error(e.line, e.column, s.name + "() needs subscripts here");
      return;
    }
    if (!s.dims && int(e.args.size()) <= TARN_DIMENSIONS) s.dims = int(e.args.size());
    if (int(e.args.size()) != s.dims)
      diag.error(e.line, e.column,
                 "array " + s.name + " has " + std::to_string(s.dims) + " dimensions, not " +
                     std::to_string(e.args.size()));
  }

  // LBOUND(array[, dimension]) and UBOUND.
  void bound_function(Expr &e) {
    // The result is LONG in every case. The array must already exist, so a bound of an unknown
    // name is an error and nothing is created.
    e.builtin = builtin_find(e.text, false);
    e.type = Type::Long;
    if (e.args.empty() || e.args.size() > 2 || !e.args[0] ||
        (e.args[0]->kind != ExprKind::Name &&
         !(e.args[0]->kind == ExprKind::Call && e.args[0]->args.empty())) ||
        !whole_array(*e.args[0], false)) {
      diag.error(e.line, e.column,
                 e.text + " needs an array name: " + e.text + "(a [, dimension])");
      return;
    }
    if (e.args.size() == 2) {
      expr(*e.args[1]);
      if (!type_is_numeric(e.args[1]->type)) mismatch(*e.args[1], "a dimension is a number");
    }
  }

  void call(Expr &e) {
    // Returns before the arguments are resolved, because the first one is an array name and not a
    // value.
    if (e.text == "LBOUND" || e.text == "UBOUND") return bound_function(e);
    Routine *callee = find_routine(e.text);
    // Arguments are resolved before the callee is decided. Only a FUNCTION's arguments may pass a
    // whole array with `a()`.
    for (auto &a : e.args) {
      if (callee && callee->is_function)
        argument(*a);
      else
        expr(*a);
    }
    std::string key = key_of(e.text, e.deftype, true);
    // An array with this key wins over a FUNCTION or built-in of the same name, so `x(1)` is an
    // element once `x()` exists.
    if (Symbol *s = find(key)) {
      e.symbol = s;
      e.type = s->type;
      e.record = s->record;
      e.fixed_length = s->fixed_length;
      dimensions_used(e, *s);
      index_args(e);
      return;
    }
    if (Routine *r = find_routine(e.text); r && r->is_function) {
      fn_usable(e, r);
      e.routine = r;
      e.type = r->type;
      check_arguments(e, *r);
      return;
    }
    if (!fn_usable(e, nullptr)) {
      e.type = e.deftype;
      return;
    }
    int32_t b = builtin_find(e.text, false);
    if (b >= 0) {
      // Tries each row of the built-in in turn and takes the first whose arguments fit by count
      // and by string or number.
      for (int32_t i = b; i < BUILTIN_COUNT && e.text == BUILTINS[i].name; ++i) {
        if (builtin_fits(BUILTINS[i], e.args)) {
          e.builtin = i;
          e.type = BUILTINS[i].result;
          if (e.type == Type::None) {  // follows its argument
            Type a = e.args[0]->type;
            const std::string pat = BUILTINS[i].pattern;
            // A result that follows its argument: ABS, INT and FIX keep the argument's type, and
            // the others are at least SINGLE. An INTEGER argument then gives SINGLE, and a DOUBLE
            // one stays DOUBLE.
            e.type = pat == "@ABS" || pat == "@INT" || pat == "@FIX" ? a : wider(Type::Single, a);
          }
          return;
        }
      }
      diag.error(e.line, e.column, "wrong arguments for " + e.text);
      // No row fits. The first row's result type, or SINGLE, lets the enclosing expression still
      // be checked.
      e.type = BUILTINS[b].result == Type::None ? Type::Single : BUILTINS[b].result;
      return;
    }
    if (keyword_not_built(e.text)) {
      diag.error(e.line, e.column, e.text + " is not built yet in tarn");
      e.type = Type::Single;
      return;
    }
    // An array that no DIM names: 0 (or OPTION BASE 1) TO 10 in each dimension, made when
    // its routine starts.
    Type t = has_suffix(e.text) ? type_of_suffix(e.text.back()) : e.deftype;
    // Made in the routine where first used (the main module for a DEF FN). Its subscripts then fix
    // its dimension count.
    Symbol *s = add(key, SymbolKind::Array, t, e.text);
    s->implicit = true;
    e.symbol = s;
    e.type = t;
    if (e.args.size() > size_t(TARN_DIMENSIONS))
      diag.error(e.line, e.column, too_many_dimensions());
    // An implicit array first used above OPTION BASE would be sized before the base is known, so
    // it is an error.
    if (program.option_base_line && e.line < program.option_base_line)
      diag.error(e.line, e.column, "OPTION BASE must come before the arrays it sets");
    dimensions_used(e, *s);
    index_args(e);
  }
  static std::string too_many_dimensions() {
    return "tarn builds arrays of up to " + std::to_string(TARN_DIMENSIONS) + " dimensions";
  }

  // Each subscript must be numeric; a string or record subscript is reported where it stands.
  void index_args(Expr &e) {
    for (auto &a : e.args)
      if (!type_is_numeric(a->type)) mismatch(*a, "an array index must be a number");
  }

  bool builtin_fits(const Builtin &b, const std::vector<ExprPtr> &args) {
    // In the argument codes, lowercase letters and '$' are required, and every other code is
    // optional. `required` is one past the last required code, so only trailing optional codes may
    // be left out.
    size_t n = std::strlen(b.args);
    size_t required = 0;
    for (size_t i = 0; i < n; ++i)
      if (b.args[i] >= 'a' || b.args[i] == '$') required = i + 1;
    if (args.size() < required || args.size() > n) return false;
    for (size_t i = 0; i < args.size(); ++i) {
      // An argument slot left empty (a null node) is not checked here.
      if (!args[i]) continue;
      // A 'v' slot takes a member, array element or variable but not a CONST. Parenthesizing, as
      // in `LEN((x))`, makes it a value and the row fails.
      if (b.args[i] == 'v') {  // a variable of any type: LEN(record)
        const Expr &a = *args[i];
        bool variable =
            a.kind == ExprKind::Member || ((a.kind == ExprKind::Name || a.kind == ExprKind::Call) &&
                                           a.symbol && a.symbol->kind != SymbolKind::Constant);
        if (!variable || a.parenthesized) return false;
        continue;
      }
      // Every other code needs a string for '$' and a non-string otherwise.
      bool want_string = b.args[i] == '$';
      if (want_string != (args[i]->type == Type::String)) return false;
    }
    return true;
  }

  // Counts must match exactly. Array parameters need a whole array of the same type, TYPE and
  // fixed length, and dimension counts are checked at the end of run. Scalar arguments need only
  // agree on string, number or TYPE, so an INTEGER argument may go to a LONG parameter.
  void check_arguments(Expr &e, Routine &r) {
    if (e.args.size() != r.params.size()) {
      diag.error(e.line, e.column,
                 r.name + " takes " + std::to_string(r.params.size()) + " arguments, not " +
                     std::to_string(e.args.size()));
      return;
    }
    for (size_t i = 0; i < e.args.size(); ++i) {
      Symbol *p = r.params[i];
      Type a = e.args[i]->type;
      const Expr &arg = *e.args[i];
      if (p->kind == SymbolKind::Array) {
        if (!is_whole_array(arg)) {
          diag.error(arg.line, arg.column, "an array is needed here: name()");
        } else if (arg.type != p->type || arg.record != p->record ||
                   arg.symbol->fixed_length != p->fixed_length) {
          mismatch(arg, "the array's type differs from the parameter's");
        } else {
          array_arguments.push_back({arg.symbol, p, arg.line, arg.column});
        }
        continue;
      }
      if (is_whole_array(arg)) {
        diag.error(arg.line, arg.column, "a whole array cannot go to the parameter " + p->name);
        continue;
      }
      if ((p->type == Type::String) != (a == Type::String) ||
          (p->type == Type::Record) != (a == Type::Record) || p->record != e.args[i]->record)
        mismatch(*e.args[i], "argument type");
    }
  }

  // ---- statements --------------------------------------------------------------------------
  void collect_labels(const Block &b) {
    // Walks nested branches and bodies, so a GOTO may jump forward or out of a block. A label
    // defined twice in one routine is an error.
    for (auto &s : b) {
      if (s->kind == StmtKind::Label) {
        if (!labels.insert(s->name).second)
          diag.error(s->line, s->column, "label " + s->name + " is defined twice");
      }
      for (auto &br : s->branches) collect_labels(br.body);
      collect_labels(s->body);
    }
  }
  void check_label(const Stmt &s, const std::string &l) {
    // An empty name is a statement without a label, as in a plain RETURN.
    if (l.empty()) return;
    if (!labels.count(l)) diag.error(s.line, s.column, "label " + l + " is not defined");
  }
  // A label the main module must hold (error and event handlers, RESUME targets).
  // "0" is no label where it means "none" (ON ERROR GOTO 0, RESUME 0).
  void check_main_label(const Stmt &s, const std::string &l, bool zero_is_none = false) {
    // An empty name, as in a plain RESUME, needs no check.
    if (l.empty() || (zero_is_none && l == "0")) return;
    if (!main_labels.count(l))
      diag.error(s.line, s.column, "label " + l + " is not defined in the main module");
  }

  void target(Expr &e) {
    // The FUNCTION's own name on the left is its result.
    if (routine->is_function && (e.kind == ExprKind::Name) &&
        base_of(e.text) == base_of(routine->name)) {
      auto it = routine->symbols.find("#result");
      e.symbol = it->second.get();
      e.type = e.symbol->type;
      return;
    }
    if (e.kind == ExprKind::Name || e.kind == ExprKind::Call) {
      // Resolving creates an implicit variable, so `x = 1` declares `x`. A name bound to a
      // FUNCTION or a built-in has no symbol and cannot be assigned.
      expr(e);
      if (e.kind == ExprKind::Name && !e.symbol)
        diag.error(e.line, e.column, e.text + " cannot be assigned to");
      else if (e.kind == ExprKind::Call && (!e.symbol || e.symbol->kind != SymbolKind::Array))
        diag.error(e.line, e.column, e.text + "(...) is not an array");
      else if (e.symbol && e.symbol->kind == SymbolKind::Constant)
        diag.error(e.line, e.column, "CONST " + e.text + " cannot be assigned to");
      return;
    }
    // Whatever is left must be a field, `r.x`. Any other expression is resolved for its errors and
    // then refused.
    expr(e);
    if (e.kind != ExprKind::Member) diag.error(e.line, e.column, "a variable is needed here");
  }

  void assign_types(const Stmt &s, const Expr &target, const Expr &value) {
    // A record takes only a record of the same TYPE. Otherwise only string against number is
    // refused, so a DOUBLE may be stored in an INTEGER variable.
    Type to = target.type;
    if ((to == Type::Record || value.type == Type::Record) &&
        (to != value.type || target.record != value.record)) {
      diag.error(value.line, value.column,
                 "type mismatch: a TYPE variable needs one of its own TYPE");
      return;
    }
    if ((to == Type::String) != (value.type == Type::String))
      diag.error(value.line, value.column,
                 "type mismatch: a " +
                     std::string(value.type == Type::String ? "string" : "number") +
                     " cannot be stored in a " + type_name(to) + " variable");
  }

  // True when an expression's value is known before the program runs: numbers and CONSTs
  // with operators. An array whose bounds all are is static.
  static bool constant(const Expr &e) {
    // Built-in calls, array elements and variables make an expression non-constant. For example,
    // with CONST N, `DIM a(N + 1)` is static, while `DIM a(n)` with a variable n is dynamic.
    switch (e.kind) {
      case ExprKind::Number: return true;
      case ExprKind::Name: return e.symbol && e.symbol->kind == SymbolKind::Constant;
      case ExprKind::Unary:
      case ExprKind::Binary:
        for (auto &a : e.args)
          if (!constant(*a)) return false;
        return true;
      default: return false;
    }
  }

  // DIM, REDIM, STATIC (in a routine: kept between calls) and SHARED (in a routine: the
  // main module's variable). flags: 1 REDIM, 2 SHARED, 4 STATIC, 8 PRESERVE.
  void dim(Stmt &s) {
    const bool redim = s.flags & 1, is_static = s.flags & 4;
    const bool shared_statement = s.name == "SHARED";
    const bool in_main = routine == &program.main;
    // SHARED and STATIC statements only make sense inside a routine, and COMMON and DIM SHARED
    // only in the main module. A statement in the wrong place is dropped whole.
    if ((shared_statement || is_static) && in_main) {
      diag.error(s.line, s.column, s.name + " belongs in a SUB or FUNCTION");
      return;
    }
    if (s.name == "COMMON" && !in_main) {
      diag.error(s.line, s.column, "COMMON belongs to the main module");
      return;
    }
    if ((s.flags & 2) && !shared_statement && !in_main) {
      diag.error(s.line, s.column, s.name + " SHARED belongs to the main module");
      return;
    }
    for (auto &d : s.dims) {
      std::string record;
      // The suffix or DEFtype gives the type unless AS is present. AS wins even when the name also
      // has a suffix, which is reported.
      Type t = has_suffix(d.name) ? type_of_suffix(d.name.back()) : d.deftype;
      if (!d.as_type.empty()) {
        if (has_suffix(d.name))
          diag.error(d.line, d.column, d.name + " has a suffix and an AS type");
        t = type_from_as(d.as_type, d.line, d.column, &record);
      }
      // 0 means a variable-length string, or no string at all.
      const int32_t fixed = d.fixed_length ? fixed_length(*d.fixed_length) : 0;
      bool all_constant = true;
      // `first` is the optional lower bound, null when only the upper one is written. Every bound
      // is resolved even if the item is rejected below, so its names exist and errors in it are
      // reported.
      for (auto &b : d.bounds) {
        if (b.first) {
          expr(*b.first);
          all_constant &= constant(*b.first);
          if (!type_is_numeric(b.first->type)) mismatch(*b.first, "a bound must be a number");
        }
        expr(*b.second);
        all_constant &= constant(*b.second);
        if (!type_is_numeric(b.second->type)) mismatch(*b.second, "a bound must be a number");
      }
      if (d.bounds.size() > size_t(TARN_DIMENSIONS))
        diag.error(d.line, d.column, too_many_dimensions());
      if (redim && !d.is_array) {
        diag.error(d.line, d.column, "REDIM needs an array: " + d.name + "(bounds)");
        continue;
      }
      std::string base = d.name;
      const std::string suffix = d.is_array ? "()" : "";
      // Examples: `DIM x AS LONG` gives "x&", `DIM a(5) AS INTEGER` gives "a%()", and plain `DIM
      // y` under DEFSNG gives "y!".
      std::string key = (has_suffix(d.name) ? d.name : base + suffix_of(t)) + suffix;
      // Without AS or a suffix, an earlier AS declaration in this routine decides the key. SHARED
      // and a routine's REDIM may also take the key of a main-module declaration.
      if (d.as_type.empty() && !has_suffix(d.name)) {
        // A name declared AS a type before keeps it (REDIM a(9) of DIM a(5) AS INTEGER).
        auto declared = as_declared->find(base + suffix);
        if (declared != as_declared->end()) {
          key = declared->second;
        } else if (shared_statement || (redim && !in_main)) {
          auto main_declared = main_as_declared.find(base + suffix);
          if (main_declared != main_as_declared.end()) key = main_declared->second;
        }
      }
      if (shared_statement) {
        shared_name(d, key, t, record, fixed);
        continue;
      }
      // REDIM in a routine reaches the array it sees: a parameter, a SHARED one, its own.
      Symbol *existing = nullptr;
      // REDIM reaches any array the routine can see, through find. DIM looks only among the
      // routine's own symbols, so DIM in a SUB makes a new local even when the main module has one
      // of that name.
      if (redim) {
        existing = find(key);
      } else {
        auto it = routine->symbols.find(key);
        if (it != routine->symbols.end()) existing = it->second.get();
      }
      // An existing array is given bounds here when it is dynamic, is a parameter, has never been
      // dimensioned (as after `STATIC a()`), or when this is a REDIM. Otherwise a second DIM falls
      // through to the duplicate error.
      if (existing && existing->kind == SymbolKind::Array && !d.bounds.empty() &&
          (existing->dynamic || existing->parameter || (existing->dims == 0 && !is_static) ||
           redim)) {
        // An array declared before (STATIC a(), SHARED a(), a dynamic one) dimensioned here.
        if (existing->dims == 0 && !existing->parameter && !existing->dynamic && !redim)
          existing->dynamic = !all_constant || d.dynamic;
        // The fixed length is compared only when this DIM restates AS, so `REDIM a(9)` of a STRING
        // * 8 array passes.
        if (!d.as_type.empty() && existing->fixed_length != fixed)
          diag.error(d.line, d.column,
                     "array " + d.name + " is " + string_kind(existing->fixed_length) + ", not " +
                         string_kind(fixed));
        if (existing->dims && existing->dims != int(d.bounds.size()))
          diag.error(d.line, d.column,
                     "array " + d.name + " has " + std::to_string(existing->dims) +
                         " dimensions, not " + std::to_string(d.bounds.size()));
        // A parameter or declared-only array gets its dimension count from the first DIM that
        // sizes it.
        if (!existing->dims) existing->dims = int(d.bounds.size());
        d.symbol = existing;
        continue;
      }
      // The symbol is still attached so later passes over the DIM item have one.
      if (existing) {
        diag.error(d.line, d.column, d.name + " is defined twice");
        d.symbol = existing;
        continue;
      }
      // Recorded before add, so every later bare use of the name in this routine reaches this key.
      if (!d.as_type.empty()) (*as_declared)[base + suffix] = key;
      Symbol *sym = add(key, d.is_array ? SymbolKind::Array : SymbolKind::Variable, t, d.name);
      // DIM SHARED marks the symbol, and find and key_of then show it to every routine.
      sym->shared = (s.flags & 2) != 0;
      sym->record = record;
      sym->fixed_length = fixed;
      sym->dims = d.is_array ? int(d.bounds.size()) : 0;
      // An array is dynamic when REDIM made it, a bound is not constant, or the parser marked it.
      // `DIM a()` without bounds is not dynamic here.
      sym->dynamic = d.is_array && !d.bounds.empty() && (redim || !all_constant || d.dynamic);
      if (is_static) make_static(*sym);
      d.symbol = sym;
      // Only COMMON scalars are listed for the program, in declaration order.
      if (s.name == "COMMON" && !d.is_array) program.common.push_back(sym);
    }
  }

  // SHARED name inside a routine: the main module's variable or array of that name (made
  // there when the main module never used it).
  // STRING * n: n is a number or a CONST from 1 to 32767.
  int32_t fixed_length(Expr &n) {
    // A CONST is followed to its value. Only an INTEGER or LONG literal, written directly or as a
    // CONST's value, gives a length. For example, with CONST W = 20, `STRING * W` is 20. Anything
    // else reads as 0, is reported, and yields 1 so checking can continue.
    expr(n);
    const Expr *value = &n;
    if (n.kind == ExprKind::Name && n.symbol && n.symbol->kind == SymbolKind::Constant)
      value = n.symbol->value;
    const long long v = value->kind == ExprKind::Number && type_is_integral(value->type)
                            ? std::atoll(value->text.c_str())
                            : 0;
    if (v < 1 || v > 32767) {
      diag.error(n.line, n.column, "STRING * n needs a whole number from 1 to 32767");
      return 1;
    }
    return int32_t(v);
  }
  static std::string string_kind(int32_t fixed) {
    // For messages: "STRING" for 0, else for example "STRING * 8".
    return fixed ? "STRING * " + std::to_string(fixed) : std::string("STRING");
  }

  void shared_name(DimItem &d, const std::string &key, Type t, const std::string &record,
                   int32_t fixed) {
    // A SHARED item may carry "()" but no bounds. Its size comes from the main module's DIM or
    // REDIM.
    if (!d.bounds.empty()) {
      diag.error(d.line, d.column, "SHARED takes names only: " + d.name + (d.is_array ? "()" : ""));
      return;
    }
    // A name the routine already holds under the same key cannot also be SHARED.
    if (routine->symbols.count(key)) {
      diag.error(d.line, d.column, d.name + " is defined twice");
      return;
    }
    Symbol *sym;
    auto it = program.main.symbols.find(key);
    if (it != program.main.symbols.end()) {
      sym = it->second.get();
    } else {
      Routine *here = routine;
      // While `routine` points at the main module, add puts the symbol there and uses the main
      // module's STATIC setting, not this routine's. It is restored right after.
      routine = &program.main;
      sym = add(key, d.is_array ? SymbolKind::Array : SymbolKind::Variable, t, d.name);
      sym->record = record;
      sym->fixed_length = fixed;
      // Marked dynamic because a DIM or REDIM yet to run will size it.
      sym->dynamic = d.is_array;  // dimensioned by a DIM or REDIM yet to run
      routine = here;
    }
    // A CONST is found in the main module, never made here, so this ends with no binding.
    if (sym->kind == SymbolKind::Constant) {
      diag.error(d.line, d.column, "CONST " + d.name + " cannot be SHARED");
      return;
    }
    if (!d.as_type.empty() && sym->fixed_length != fixed)
      diag.error(d.line, d.column,
                 d.name + " is " + string_kind(sym->fixed_length) + " in the main module, not " +
                     string_kind(fixed));
    // Binds the name only in this routine, through shared_names, which find consults second. The
    // symbol's own shared flag is left as it was.
    routine->shared_names[key] = sym;
    // Later bare uses in this routine then reach the main module's key even when this routine's
    // DEFtype differs.
    if (!has_suffix(d.name)) (*as_declared)[d.name + (d.is_array ? "()" : "")] = key;
    d.symbol = sym;
  }

  void statement(Stmt &s) {
    switch (s.kind) {
      case StmtKind::Assign: {
        // The target is resolved first, so an implicit variable created by `x = x + 1` exists
        // before the right side is looked at.
        target(*s.exprs[0]);
        expr(*s.exprs[1]);
        assign_types(s, *s.exprs[0], *s.exprs[1]);
        break;
      }
      case StmtKind::Print:
        // Null slots are separators with no expression.
        for (auto &e : s.exprs) {
          if (!e) continue;
          expr(*e);
          if (e->type == Type::Record) mismatch(*e, "PRINT cannot show a TYPE variable");
        }
        break;
      case StmtKind::PrintUsing:
        for (auto &e : s.exprs) expr(*e);
        if (s.exprs[0]->type != Type::String)
          mismatch(*s.exprs[0], "PRINT USING needs a format string");
        break;
      case StmtKind::If:
      case StmtKind::Select:
        // For IF, exprs is normally empty. For SELECT CASE its first entry is the selector every
        // CASE test is compared against.
        for (auto &e : s.exprs) expr(*e);
        for (auto &b : s.branches) {
          if (b.condition && s.kind == StmtKind::If) {
            expr(*b.condition);
            if (!type_is_numeric(b.condition->type)) mismatch(*b.condition, "IF needs a number");
          }
          // A CASE test has one value (a) or a range (a TO b). Each must agree with the selector
          // on string against number; numeric types may differ.
          for (auto &t : b.tests) {
            if (t.a) expr(*t.a);
            if (t.b) expr(*t.b);
            Type sel = s.exprs[0]->type;
            if (t.a && (t.a->type == Type::String) != (sel == Type::String))
              mismatch(*t.a, "CASE and SELECT CASE differ");
            if (t.b && (t.b->type == Type::String) != (sel == Type::String))
              mismatch(*t.b, "CASE and SELECT CASE differ");
          }
          block(b.body);
        }
        break;
      case StmtKind::Do:
      case StmtKind::While:
        if (s.cond) {
          expr(*s.cond);
          if (!type_is_numeric(s.cond->type))
            mismatch(*s.cond, "a loop condition must be a number");
        }
        block(s.body);
        break;
      case StmtKind::For:
        for (auto &e : s.exprs) expr(*e);
        for (auto &e : s.exprs)
          if (!type_is_numeric(e->type)) mismatch(*e, "FOR needs numbers");
        block(s.body);
        break;
      case StmtKind::Goto:
      case StmtKind::Gosub:
        check_label(s, s.name);
        // Marks the routine as using GOSUB; RETURN's own label is only checked.
        routine->has_gosub |= s.kind == StmtKind::Gosub;
        break;
      case StmtKind::Return: check_label(s, s.name); break;
      case StmtKind::OnJump:
        // The selector is resolved but its type is not checked. A nonzero flags value marks the
        // GOSUB form.
        expr(*s.exprs[0]);
        for (auto &n : s.names) check_label(s, n);
        if (s.flags) routine->has_gosub = true;
        break;
      case StmtKind::OnError:
        // Error handlers must be labels of the main module. ON ERROR GOTO 0 needs no label and
        // does not mark the program as having a handler.
        check_main_label(s, s.name, true);
        if (s.name != "0") program.has_error_handler = true;
        break;
      case StmtKind::Resume:
        // RESUME NEXT and RESUME 0 carry no label to check.
        if (s.name != "NEXT") check_main_label(s, s.name, true);
        break;
      case StmtKind::Event: event(s); break;
      case StmtKind::Exit: {
        // EXIT SUB, EXIT FUNCTION and EXIT DEF must match the kind of routine being walked. EXIT
        // DO and EXIT FOR are always accepted here, with no check of the enclosing loop.
        bool fits = (s.name == "SUB" && routine != &program.main && !routine->is_function) ||
                    (s.name == "FUNCTION" && routine->is_function && !routine->def_fn) ||
                    (s.name == "DEF" && routine->def_fn) || s.name == "DO" || s.name == "FOR";
        if (!fits) diag.error(s.line, s.column, "EXIT " + s.name + " outside its block");
        break;
      }
      case StmtKind::Dim: dim(s); break;
      case StmtKind::Erase:
        // ERASE never creates an array; each name must already be one.
        for (auto &e : s.exprs)
          if (!whole_array(*e, false))
            diag.error(e->line, e->column, "ERASE needs an array: " + e->text + " is none");
        break;
      case StmtKind::Const:
        for (auto &d : s.dims) {
          // The value is resolved first because, without a suffix, its type decides the key:
          // `CONST N = 10` gives "N%" and `CONST PI = 3.14159` gives "PI!".
          expr(*d.bounds[0].second);
          std::string key =
              has_suffix(d.name) ? d.name : d.name + suffix_of(d.bounds[0].second->type);
          if (routine->symbols.count(key)) {
            diag.error(d.line, d.column, d.name + " is defined twice");
            continue;
          }
          Symbol *c = add(key, SymbolKind::Constant, d.bounds[0].second->type, d.name);
          // Points into the CONST statement's own expression, which fixed_length reads for STRING
          // * N. The statement must outlive the symbol.
          c->value = d.bounds[0].second.get();
          if (!has_suffix(d.name)) (*as_declared)[d.name] = key;
        }
        break;
      case StmtKind::Call: {
        // Only a SUB's arguments may pass whole arrays; a built-in statement's arguments are plain
        // expressions.
        const bool user_sub = s.builtin < 0 && find_routine(s.name);
        for (auto &e : s.exprs)
          if (e) {
            if (user_sub)
              argument(*e);
            else
              expr(*e);
          }
        // The first statement row that fits is chosen. If none fits, s.builtin stays at the first
        // row, and the checks below report which argument is wrong.
        if (s.builtin >= 0) {
          // A statement with several rows (FILES, FILES spec): the first that fits.
          for (int32_t i = s.builtin; i < BUILTIN_COUNT && s.name == BUILTINS[i].name; ++i)
            if (BUILTINS[i].is_statement && builtin_fits(BUILTINS[i], s.exprs)) {
              s.builtin = i;
              break;
            }
          const Builtin &b = BUILTINS[s.builtin];
          if (s.exprs.size() > std::strlen(b.args)) {
            diag.error(s.line, s.column, "too many arguments for " + s.name);
            break;
          }
          for (size_t i = 0; i < s.exprs.size(); ++i) {
            if (!s.exprs[i]) {
              // An empty slot is allowed only for optional codes, those below 'a' other than '$'.
              if (b.args[i] >= 'a' && b.args[i] != '$')
                diag.error(s.line, s.column, s.name + " needs argument " + std::to_string(i + 1));
              continue;
            }
            if ((b.args[i] == '$') != (s.exprs[i]->type == Type::String))
              mismatch(*s.exprs[i], "argument type");
          }
          // Arguments left off the end must all be optional codes; the first required one reports
          // an error.
          for (size_t i = s.exprs.size(); i < std::strlen(b.args); ++i)
            if (b.args[i] >= 'a' || b.args[i] == '$') {
              diag.error(s.line, s.column, s.name + " needs more arguments");
              break;
            }
          break;
        }
        Routine *r = find_routine(s.name);
        // CALL of a FUNCTION is refused just like an unknown name.
        if (!r || r->is_function) {
          diag.error(s.line, s.column, "SUB " + s.name + " is not defined");
          break;
        }
        s.routine = r;
        Expr fake;
        fake.line = s.line;
        fake.column = s.column;
        // check_arguments works on an Expr, so the arguments are moved into a stand-alone node and
        // moved back afterwards, leaving s.exprs as it was.
        fake.args = std::move(s.exprs);
        check_arguments(fake, *r);
        s.exprs = std::move(fake.args);
        break;
      }
      case StmtKind::Input:
        for (auto &e : s.exprs) {
          target(*e);
          // Flag bit 1 marks LINE INPUT, whose every target must be a string.
          if ((s.flags & 1) && e->type != Type::String)
            mismatch(*e, "LINE INPUT needs a string variable");
        }
        break;
      case StmtKind::Swap:
        target(*s.exprs[0]);
        target(*s.exprs[1]);
        // Unlike assignment, SWAP needs identical types: an INTEGER cannot be swapped with a LONG.
        if (s.exprs[0]->type != s.exprs[1]->type)
          mismatch(*s.exprs[1], "SWAP needs two variables of one type");
        break;
      case StmtKind::Read:
        for (auto &e : s.exprs) target(*e);
        break;
      case StmtKind::Restore:
        // RESTORE checks the program's DATA labels, not the routine's own label set.
        if (!s.name.empty() && !program.data_labels.count(s.name))
          diag.error(s.line, s.column, "label " + s.name + " is not defined");
        break;
      case StmtKind::Randomize:
        for (auto &e : s.exprs) expr(*e);
        break;
      case StmtKind::Graphics: graphics(s); break;
      case StmtKind::File: file_statement(s); break;
      default: break;
    }
  }

  // Event statements (operands as parser.cpp lays them out): numbers, KEY n's text, and a
  // handler label in the main module.
  void event(Stmt &s) {
    // Empty slots are skipped. Slot 1 of KEY DEFINE is the key's text and must be a string; every
    // other operand must be numeric.
    for (size_t i = 0; i < s.exprs.size(); ++i) {
      if (!s.exprs[i]) continue;
      expr(*s.exprs[i]);
      const bool text = s.name == "KEY DEFINE" && i == 1;
      if (text && s.exprs[i]->type != Type::String)
        mismatch(*s.exprs[i], "KEY n needs a string");
      else if (!text && !type_is_numeric(s.exprs[i]->type))
        mismatch(*s.exprs[i], (s.name + " needs a number").c_str());
    }
    // Every handler label must be in the main module.
    for (const std::string &l : s.names) check_main_label(s, l);
  }

  // Operands of the graphics statements are numbers, except PAINT's tile and background
  // strings; PALETTE USING names an INTEGER or LONG array (slots: see parser.cpp).
  void graphics(Stmt &s) {
    // The array of PALETTE USING, GET and PUT: the last slot.
    const bool palette = s.name == "PALETTE USING";
    const bool image = palette || s.name == "GET" || s.name == "PUT";
    if (image) {
      Expr &a = *s.exprs.back();
      // With subscripts the slot is an element, such as a starting index, resolved as an
      // expression.
      if (!a.args.empty()) {
        expr(a);
      } else if (Symbol *sym = find(key_of(a.text, a.deftype, true))) {
        a.symbol = sym;
        a.type = sym->type;
        if (!sym->dims && sym->kind == SymbolKind::Array) sym->dims = 1;
      }
      const bool array = a.symbol && a.symbol->kind == SymbolKind::Array;
      if (palette && (!array || (a.type != Type::Integer && a.type != Type::Long)))
        diag.error(a.line, a.column, "PALETTE USING needs an INTEGER or LONG array");
      if (!palette && (!array || !type_is_numeric(a.type)))
        diag.error(a.line, a.column, s.name + " needs a numeric array");
    }
    bool tile = false;
    // For image statements the last slot was handled above and is skipped.
    for (size_t i = 0; i + (image ? 1 : 0) < s.exprs.size(); ++i) {
      Expr *e = s.exprs[i].get();
      if (!e) continue;
      expr(*e);
      bool is_string = e->type == Type::String;
      // PAINT's slot 2 is a colour number or a tile string. When it is a tile, slot 4, the
      // background, must also be a string.
      if (s.name == "PAINT" && i == 2) {
        tile = is_string;
        if (e->type == Type::Record) mismatch(*e, "PAINT needs a colour or a tile string");
      } else if (s.name == "PAINT" && i == 4) {
        if (tile && !is_string) mismatch(*e, "a PAINT tile's background is a string");
      } else if (!type_is_numeric(e->type)) {
        mismatch(*e, (s.name + " needs numbers here").c_str());
      }
    }
  }

  void block(Block &b) {
    // Statements are resolved in source order, so a variable's implicit type comes from its first
    // textual use.
    for (auto &s : b) statement(*s);
  }

  // ---- files ---------------------------------------------------------------------------------
  // The operands of a StmtKind::File statement (their layout is in parser.cpp).
  void number_operand(Expr *e, const char *what) {
    // A null slot is an operand left out and needs no check.
    if (!e) return;
    expr(*e);
    if (!type_is_numeric(e->type)) mismatch(*e, what);
  }
  void string_operand(Expr &e, const char *what) {
    expr(e);
    if (e.type != Type::String) mismatch(e, what);
  }
  // A variable that INPUT #, GET, PUT or FIELD fills.
  void file_target(Expr &e, const std::string &statement) {
    // A constant or other expression is still resolved, so errors inside it are reported too.
    if (e.kind != ExprKind::Name && e.kind != ExprKind::Call && e.kind != ExprKind::Member) {
      expr(e);
      diag.error(e.line, e.column, statement + " needs a variable here");
      return;
    }
    target(e);
  }

  void file_statement(Stmt &s) {
    const std::string &w = s.name;
    // In the legacy form, slot 0 is the mode string and slot 2 the file name. In both forms slot 1
    // is the file number and the last slot is the record length.
    if (w == "OPEN" || w == "OPEN LEGACY") {
      bool legacy = w == "OPEN LEGACY";
      string_operand(*s.exprs[0], legacy ? "OPEN needs a mode string" : "OPEN needs a file name");
      number_operand(s.exprs[1].get(), "a file number must be a number");
      if (legacy) string_operand(*s.exprs[2], "OPEN needs a file name");
      number_operand(s.exprs.back().get(), "a record length must be a number");
      return;
    }
    if (w == "CLOSE") {
      for (auto &e : s.exprs) number_operand(e.get(), "a file number must be a number");
      return;
    }
    // Every remaining statement starts with a file number in slot 0.
    number_operand(s.exprs[0].get(), "a file number must be a number");
    if (w == "PRINT #" || w == "WRITE #" || w == "WRITE") {
      for (size_t i = 1; i < s.exprs.size(); ++i) {
        if (!s.exprs[i]) continue;
        expr(*s.exprs[i]);
        if (s.exprs[i]->type == Type::Record)
          mismatch(*s.exprs[i], (w.substr(0, 5) + " cannot show a TYPE variable").c_str());
      }
      return;
    }
    if (w == "PRINT # USING") {
      for (size_t i = 1; i < s.exprs.size(); ++i) expr(*s.exprs[i]);
      if (s.exprs[1]->type != Type::String)
        mismatch(*s.exprs[1], "PRINT USING needs a format string");
      return;
    }
    if (w == "INPUT #" || w == "LINE INPUT #") {
      for (size_t i = 1; i < s.exprs.size(); ++i) {
        Expr &e = *s.exprs[i];
        file_target(e, w);
        if (w == "LINE INPUT #" && e.type != Type::String)
          mismatch(e, "LINE INPUT # needs a string variable");
        else if (e.type == Type::Record)
          mismatch(e, "INPUT # cannot read a TYPE variable");
      }
      return;
    }
    if (w == "GET #" || w == "PUT #") {
      number_operand(s.exprs[1].get(), "a record number must be a number");
      // The variable in slot 2 is optional; the message names the statement as "GET" or "PUT".
      if (s.exprs[2]) file_target(*s.exprs[2], w.substr(0, 3));
      return;
    }
    if (w == "FIELD #") {
      // Operands come in pairs, width then variable, from slot 1 on. A trailing unpaired slot is
      // not checked.
      for (size_t i = 1; i + 1 < s.exprs.size(); i += 2) {
        number_operand(s.exprs[i].get(), "a FIELD width must be a number");
        Expr &e = *s.exprs[i + 1];
        file_target(e, "FIELD");
        // A FIELD variable is bound to record bytes, so it must be a plain variable-length string,
        // not a field of a TYPE.
        if (e.type != Type::String || e.kind == ExprKind::Member || e.fixed_length)
          mismatch(e, "FIELD needs a variable-length string variable");
      }
      return;
    }
    if (w == "LOCK #" || w == "UNLOCK #") {
      number_operand(s.exprs[1].get(), "a record number must be a number");
      number_operand(s.exprs[2].get(), "a record number must be a number");
      return;
    }
    // The statement left over here is SEEK #: file number, then position.
    number_operand(s.exprs[1].get(), "a file position must be a number");  // SEEK #
  }

  void routine_pass(Routine &r) {
    // Every lookup during this body uses the routine and its as_declared map set here.
    routine = &r;
    as_declared = &routine_as_declared[&r];
    // The main module's declarations live in main_as_declared, which key_of and dim consult from
    // every routine.
    if (&r == &program.main) as_declared = &main_as_declared;
    labels.clear();
    collect_labels(r.body);
    // The main module is passed first, so every routine's check_main_label sees its full label
    // set.
    if (&r == &program.main) main_labels = labels;
    if (&r != &program.main) {
      // For example, "FUNCTION Total#" becomes "fn_total", and a DEF FN gets "def_".
      r.cpp = cpp_name(r.def_fn ? "def_" : r.is_function ? "fn_" : "sub_", base_of(r.name));
      for (Symbol *p : r.params) {
        Type t = p->type;

        p->type = t;
        // A parameter's key is built as a variable's would be: name plus the suffix of its type,
        // with "()" for an array.
        std::string key = (has_suffix(p->name) ? p->name : p->name + suffix_of(t)) +
                          (p->kind == SymbolKind::Array ? "()" : "");
        // Array parameters stay arrays, so subscripts are counted. Scalars become Param, which add
        // keeps in the routine even for a DEF FN.
        Symbol *sym = add(key, p->kind == SymbolKind::Array ? SymbolKind::Array : SymbolKind::Param,
                          t, p->name);
        sym->by_value = p->by_value;
        sym->record = p->record;
        sym->dims = p->dims;
        // Parameters get their own C++ prefix: "p_" plus the name, for example "p_x_int".
        sym->cpp = cpp_name("p_", p->name);
        if (!has_suffix(p->name))
          (*as_declared)[p->name + (p->kind == SymbolKind::Array ? "()" : "")] = key;
        p->cpp = sym->cpp;
        // Marks array parameters so a DIM or REDIM in the routine may size them.
        sym->parameter = p->kind == SymbolKind::Array;
        sym->is_static = false;  // a parameter is the caller's, even in a STATIC routine
        sym->cpp = p->cpp;
        // Links the parameter that call sites see to the local whose dims the body's first use
        // fixes, for the check at the end of run.
        parameter_local[p] = sym;
      }
      if (r.is_function) {
        // "#result" cannot clash with any BASIC name. target finds it when the FUNCTION's own name
        // is assigned.
        Symbol *result = add("#result", SymbolKind::Result, r.type, r.name);
        result->cpp = "result";
      }
    }
    block(r.body);
  }

  void run() {
    // Registering every routine first lets any body call a routine defined below it.
    for (auto &r : program.routines) {
      std::string key = base_of(r->name);
      // Names are compared without suffixes, so `F%` and `F$` collide and the second is not
      // registered.
      if (routines.count(key)) {
        diag.error(r->line, r->column, r->name + " is defined twice");
        continue;
      }
      // A name that builtin_find finds in either mode is reported, but the routine is still
      // registered.
      if (builtin_find(r->name, false) >= 0 || builtin_find(r->name, true) >= 0)
        diag.error(r->line, r->column, r->name + " is the name of a built-in");
      routines[key] = r.get();
    }
    // The fields of every TYPE, in source order (a field's TYPE comes earlier).
    for (auto &kv : program.records) {
      if (kv.second.fields.empty())
        diag.error(kv.second.line, 1, "TYPE " + kv.first + " has no fields");
      for (RecordField &f : kv.second.fields) {
        // The parser leaves the AS name in `record`. It is replaced by the resolved type, and
        // `record` is refilled only for a TYPE.
        std::string as = f.record;
        f.record.clear();
        f.type = type_from_as(as, kv.second.line, 1, &f.record);
        // A nested TYPE must start on an earlier line, so a TYPE holding itself is also refused.
        if (f.type == Type::Record && program.records[f.record].line >= kv.second.line)
          diag.error(kv.second.line, 1,
                     "TYPE " + f.record + " must be defined before TYPE " + kv.first);
      }
    }
    // Parameter types before any call is looked at.
    for (auto &r : program.routines)
      for (Symbol *p : r->params)
        if (!p->record.empty()) {
          // A parameter with an AS clause holds its type name in `record` until this point.
          // Resolving these before any body lets check_arguments compare TYPEs at the first call.
          std::string as = p->record;
          p->record.clear();
          p->type = type_from_as(as, r->line, r->column, &p->record);
        }
    // The main module goes first, so its DIM SHARED variables, CONSTs and AS declarations exist
    // before any routine body looks them up, wherever they sit in the source.
    routine_pass(program.main);
    for (auto &r : program.routines) {
      // Routines are numbered 1, 2, ... in order, which keeps their STATIC variable names apart.
      ++routine_index;
      routine_pass(*r);
    }
    // An array argument has its parameter's number of dimensions.
    for (const ArrayArgument &a : array_arguments) {
      const Symbol *p = parameter_local[a.parameter];
      // Checked only when both counts are known; a side that is still 0 was never used with
      // subscripts.
      if (p && p->dims && a.array->dims && p->dims != a.array->dims)
        diag.error(a.line, a.column,
                   "array " + a.array->name + " has " + std::to_string(a.array->dims) +
                       " dimensions; the parameter " + p->name + "() has " +
                       std::to_string(p->dims));
    }
  }
  // Filled by routine_pass, read at the end of run.
  std::map<const Symbol *, Symbol *> parameter_local;
};

}  // namespace

void resolve(Program &program, Diagnostics &diagnostics) {
  // A Resolver holds state for one run, so each call makes a fresh one. Results go into the
  // program's nodes and into diagnostics.
  Resolver r(program, diagnostics);
  r.run();
}

std::unique_ptr<Program> translate(const SourceFile &file, Diagnostics &diagnostics) {
  diagnostics.file = &file;
  std::vector<Token> tokens = lex(file, diagnostics);
  std::unique_ptr<Program> program = parse(file, tokens, diagnostics);
  // Resolution runs even after lexing or parsing errors, so one translation reports all errors at
  // once.
  resolve(*program, diagnostics);
  // Messages are ordered by position. The sort is stable, so messages at one position keep the
  // order they were raised in.
  std::stable_sort(diagnostics.list.begin(), diagnostics.list.end(),
                   [](const Diagnostic &a, const Diagnostic &b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  // When diagnostics.any() reports something, no program is returned.
  if (diagnostics.any()) return nullptr;
  source_remap_lines(*program, file);
  return program;
}

}  // namespace tarn
