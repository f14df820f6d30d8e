// The emitter: a resolved program as one C++ translation unit, streamed. Each BASIC routine
// is one C++ function; each BASIC statement is one STATEMENT (or a statement-shaped piece
// of glue from tarn/support/program.h) carrying its source line and BASIC text; blocks
// become C++ blocks and jumps become labels and goto. GOSUB pushes a return point on the
// runtime's return stack and RETURN dispatches through a switch, as the hand translation of
// the game does. The output depends only on the program, so it is deterministic.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>

#include "tarn/tarn.h"

namespace tarn {

namespace {

// The bytes of a TYPE as the dialect lays it out: fields packed one after another.
int64_t record_size(const Program &program, const std::string &name, int depth = 0) {
  // Adds up the bytes of a TYPE's fields in declaration order, with no padding between them. A
  // name with no record, or nesting deeper than 64 levels (a TYPE that contains itself), gives 0.
  // A variable-length string field counts one byte, matching the one-byte array that emit_all
  // writes for it. For example, INTEGER, LONG and STRING * 10 give 2 + 4 + 10 = 16. The
  // static_assert that emit_all writes after each struct compares its sizeof with this number.
  auto it = program.records.find(name);
  if (it == program.records.end() || depth > 64) return 0;
  int64_t size = 0;
  for (const RecordField &f : it->second.fields) {
    switch (f.type) {
      case Type::Integer: size += 2; break;
      case Type::Long:
      case Type::Single: size += 4; break;
      case Type::Double: size += 8; break;
      case Type::Float: size += int64_t(sizeof(long double)); break;
      case Type::String: size += f.fixed_length > 0 ? f.fixed_length : 1; break;
      case Type::Record: size += record_size(program, f.record, depth + 1); break;
      default: break;
    }
  }
  return size;
}

// The C++ type that holds a value of each dialect type. Any other type, Record included, falls to
// "float", so record values go through ctype instead.
const char *cpp_type(Type t) {
  switch (t) {
    case Type::Integer: return "int16_t";
    case Type::Long: return "int32_t";
    case Type::Single: return "float";
    case Type::Double: return "double";
    case Type::Float: return "long double";
    case Type::String: return "BasicString *";
    default: return "float";
  }
}

// The C++ type of a value; records are the structs emitted for their TYPEs.
std::string ctype(Type t, const std::string &record) {
  // Records map to their emitted struct: "T_" and the TYPE name in lower case, so TYPE Point gives
  // T_point.
  if (t != Type::Record) return cpp_type(t);
  std::string s = "T_";
  for (char c : record) s += char(std::tolower(uint8_t(c)));
  return s;
}
// Prefixing "f_" keeps a field called INT or NEW from turning into a C++ keyword. Lowering the
// case matches BASIC, which ignores case in names: X gives f_x.
std::string field_name(const std::string &f) {
  std::string s = "f_";
  for (char c : f) s += char(std::tolower(uint8_t(c)));
  return s;
}

// A C++ string literal of any bytes.
std::string quote(const std::string &s) {
  // Quote and backslash are escaped, and printable ASCII is copied as it is. Every other byte, NUL
  // included, becomes a three-digit octal escape such as "\012" for byte 10. An octal escape stops
  // after three digits, so a digit character that follows cannot extend it, as it would extend a
  // hex escape.
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 32 && c < 127) {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

bool is_relation(const std::string &op) {
  // The six comparison operators, which binary turns into tarn_truth of a C++ comparison instead
  // of arithmetic.
  return op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// True when evaluating the expression may make string temporaries (or call a routine).
bool makes_temporaries(const Expr *e) {
  // A null expression (a left-out optional operand) makes none. The test is cautious: any
  // string-typed node, any routine call and any built-in call counts, even one that returns a
  // number, such as LEN. Callers use the answer to choose STATEMENT, with the temporary cleanup,
  // over NUMERIC_STATEMENT.
  if (!e) return false;
  if (e->type == Type::String || e->routine || e->builtin >= 0) return true;
  for (auto &a : e->args)
    if (makes_temporaries(a.get())) return true;
  return false;
}

// Numbers for the main module's labels that other places reach it at, shared by every
// routine's emitter: ON ERROR targets, unwind targets (RESUME label, RETURN label) and the
// handlers of ON TIMER, ON KEY and ON PLAY.
struct Jumps {
  // Each map gives a label a small number that the generated switches dispatch on. The maps live
  // in one Jumps object for the whole program, so a RESUME label inside a SUB and the main
  // module's unwind switch agree on the numbers.
  std::map<std::string, int> error_targets, unwind_targets, event_handlers;
};
// The first label asked for gets 1, the next gets 2, and a label asked for again keeps its number.
// Each map counts on its own. Numbering from 1 leaves 0 free, and tarn_error_target starts at 0
// before any ON ERROR has run.
int jump_number(std::map<std::string, int> &numbers, const std::string &label) {
  auto it = numbers.find(label);
  if (it != numbers.end()) return it->second;
  const int n = int(numbers.size()) + 1;
  numbers[label] = n;
  return n;
}

// Writes C++ for one routine at a time. emit_routine and emit_main create an inner Emitter that
// writes the body into a string buffer, so that the hidden locals found while emitting can be
// declared above the body.
struct Emitter {
  Emitter(const Program &p, const SourceFile &f, std::ostream &o) : program(p), file(f), out(o) {}
  const Program &program;
  const SourceFile &file;
  std::ostream &out;
  // The routine being emitted. RETURN label and RESUME compare it with &program.main to pick the
  // main module's forms.
  const Routine *routine = nullptr;
  // Output starts one level in (two spaces), because every statement lands inside a C++ function
  // body.
  int indent = 1;
  // Numbers hidden locals and the tarn_exit_N labels of loops, so each is unique within one
  // function.
  int counter = 0;        // hidden locals and labels
  int cell_counter = 0;   // copy-in/copy-out cells of calls
  // The count of GOSUB sites so far. Site p pushes return point p, and the count becomes
  // TARN_RETURN_POINTS, the highest point rt_return accepts.
  int return_points = 0;  // GOSUB return points of the routine
  // Stacks of the ids of enclosing loops. EXIT DO and EXIT FOR jump to tarn_exit_ of the innermost
  // one. A WHILE pushes -1 onto exit_do, so EXIT DO finds no DO target there.
  std::vector<int> exit_do, exit_for;
  std::ostringstream hidden;  // declarations of hidden locals, written at the routine's top
  Jumps *jumps = nullptr;
  // A FOR loop of plain numeric statements keeps its variables in C++ locals (registers);
  // they are stored back before every event check and read again after it.
  std::map<const Symbol *, std::string> promoted;
  // Both are non-empty only inside a register loop. statement_line then writes REGISTER_STATEMENT,
  // which carries the stores back to the cells and the reloads from them.
  std::string spill_code, reload_code;

  // True when an expression reads only numeric variables, constants and literals, with
  // operators: nothing in it can look at a variable's cell.
  static bool plain_numeric(const Expr &e, std::vector<const Symbol *> &vars) {
    // Collects every variable read into vars; a variable read twice is pushed twice. Constants are
    // accepted without being collected. An array element, a TYPE field, a string or any routine or
    // built-in call rejects the whole expression, because each of these could reach a variable's
    // cell behind the register copy.
    if (!type_is_numeric(e.type)) return false;
    switch (e.kind) {
      case ExprKind::Number: return true;
      case ExprKind::Name:
        if (!e.symbol) return false;
        if (e.symbol->kind == SymbolKind::Constant) return true;
        if (e.symbol->kind != SymbolKind::Variable) return false;
        vars.push_back(e.symbol);
        return true;
      case ExprKind::Unary:
      case ExprKind::Binary:
        for (auto &a : e.args)
          if (!plain_numeric(*a, vars)) return false;
        return true;
      default: return false;
    }
  }
  // exprs are the loop variable, start, limit and optional step. The body may hold only
  // assignments to plain variable names, with plain numeric values on both sides. A nested loop, a
  // PRINT, an IF or an array target sends the loop down the ordinary path.
  static bool plain_loop(const Stmt &s, std::vector<const Symbol *> &vars) {
    for (auto &e : s.exprs)
      if (!plain_numeric(*e, vars)) return false;
    for (auto &b : s.body) {
      if (b->kind != StmtKind::Assign) return false;
      if (!plain_numeric(*b->exprs[0], vars) || !plain_numeric(*b->exprs[1], vars)) return false;
      if (b->exprs[0]->kind != ExprKind::Name) return false;
    }
    return true;
  }

  // Writes one line at the current indent. Labels bypass this and write to out directly, so they
  // start at the left edge.
  void line(const std::string &text) {
    for (int i = 0; i < indent; ++i) out << "  ";
    out << text << '\n';
  }

  // ---- expressions --------------------------------------------------------------------------
  std::string var_ref(const Symbol &s) {
    // A string variable's C++ name is already the BasicString pointer. A numeric one names a
    // pointer to its cell, so it is dereferenced, unless a register loop holds it in a local.
    if (s.type == Type::String) return s.cpp;
    auto held = promoted.find(&s);
    if (held != promoted.end()) return held->second;
    return "(*" + s.cpp + ")";
  }

  // Subscripts are always converted to LONG, with rounding and overflow checks, before
  // tarn_element sees them.
  std::string index(const Expr &e) { return conv(e, Type::Long); }

  // The TarnArray of an array: the variable, or a parameter's pointer to the caller's.
  static std::string array_ref(const Symbol &s) { return s.parameter ? s.cpp : "&" + s.cpp; }

  // Builds "array, subscript, ..." and picks the accessor by element kind. For a STRING * 8 array
  // named a, A$(3) becomes tarn_fixed_element(&a, 8, int32_t(int16_t(3))), with the length slipped
  // in by fixed_at. A numeric element gets the element's C++ type as the template argument.
  std::string element(const Expr &e) {
    const Symbol &s = *e.symbol;
    std::string at = array_ref(s);
    for (auto &a : e.args) at += ", " + index(*a);
    if (s.type == Type::String && s.fixed_length)
      return "tarn_fixed_element(" + fixed_at(s, at) + ")";
    if (s.type == Type::String) return "tarn_string_element(" + at + ")";
    return "tarn_element<" + ctype(s.type, s.record) + ">(" + at + ")";
  }

  // The arguments of tarn_fixed_element/tarn_fixed_bytes: the array, its length, subscripts.
  static std::string fixed_at(const Symbol &s, const std::string &at) {
    // The array reference itself contains no ", ", so the first one found is the one before the
    // first subscript. The length is inserted at exactly that point.
    const size_t comma = at.find(", ");
    return at.substr(0, comma) + ", " + std::to_string(s.fixed_length) + at.substr(comma);
  }
  // True for a STRING * n variable, array element or TYPE field.
  static bool fixed_string(const Expr &e) {
    // A TYPE field carries its own fixed length in the expression. A variable or array element
    // takes it from its symbol.
    return e.type == Type::String &&
           (e.kind == ExprKind::Member
                ? e.fixed_length > 0
                : e.symbol && e.symbol->fixed_length > 0 &&
                      (e.kind == ExprKind::Name || e.kind == ExprKind::Call));
  }
  // The bytes (uint8_t *) of a STRING * n variable, array element or TYPE field.
  std::string fixed_bytes(const Expr &e) {
    // A field is a uint8_t array in the packed struct, so naming it yields its bytes. An array
    // element goes through tarn_fixed_bytes. A scalar STRING * n variable exposes its descriptor's
    // data pointer.
    if (e.kind == ExprKind::Member) return lvalue(*e.args[0]) + "." + field_name(e.text);
    if (e.kind == ExprKind::Call) {
      std::string at = array_ref(*e.symbol);
      for (auto &a : e.args) at += ", " + index(*a);
      return "tarn_fixed_bytes(" + fixed_at(*e.symbol, at) + ")";
    }
    return e.symbol->cpp + "->data";
  }
  static int32_t fixed_length_of(const Expr &e) {
    return e.kind == ExprKind::Member ? e.fixed_length : e.symbol->fixed_length;
  }
  // A number in a TYPE field: records are packed, so the field is reached by its address
  // (void *) and a copy, never by a C++ reference or typed pointer.
  static bool packed_number(const Expr &e) {
    // Any numeric TYPE field counts, because the packed layout may leave it misaligned for its
    // type.
    return e.kind == ExprKind::Member && type_is_numeric(e.type);
  }
  // The field is reached only through its address as void *: the compiler does not let a reference
  // bind to a member of a packed struct.
  std::string field_address(const Expr &e) { return "static_cast<void *>(&" + lvalue(e) + ")"; }
  // Wraps the field's address in a TarnFieldCell and passes its cell() wherever a typed pointer to
  // the number is needed, as READ and INPUT # do.
  std::string field_cell(const Expr &e) {
    return "TarnFieldCell<" + std::string(cpp_type(e.type)) + ">(" + field_address(e) + ").cell()";
  }

  // An lvalue (numbers) or the BasicString (strings) of an assignable expression.
  std::string lvalue(const Expr &e) {
    // Field chains recurse, so a nested TYPE gives v.f_inner.f_x. A string field is not a
    // BasicString, so a temporary fixed-length descriptor is made over its bytes for the call that
    // receives it. An array element goes through element, and anything else through var_ref.
    if (e.kind == ExprKind::Member) {
      std::string field = lvalue(*e.args[0]) + "." + field_name(e.text);
      if (e.type == Type::String)  // a STRING * n field: a descriptor over its bytes
        return "bstr_new_fixed(" + field + ", " + std::to_string(e.fixed_length) + ", 1)";
      return field;
    }
    if (e.kind == ExprKind::Call) return element(e);
    return var_ref(*e.symbol);
  }

  std::string number_literal(const Expr &e) {
    // Drops a type suffix, since the expression's type already carries it. "&" forms are read here
    // digit by digit. H means base 16, O base 8, and any other letter base 2.
    std::string t = e.text;
    if (!t.empty() && std::strchr("%&!#", t.back())) t.pop_back();
    if (t.size() > 1 && t[0] == '&') {
      int base = t[1] == 'H' ? 16 : t[1] == 'O' ? 8 : 2;
      unsigned long long v = 0;
      for (size_t i = 2; i < t.size(); ++i) {
        char c = t[i];
        // A character that is not a digit or A to F counts as 0.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
        // Each step keeps only the low 32 bits. The value is then reinterpreted in the literal's
        // width: &HFFFF as INTEGER gives 65535, then uint16 65535, then "int16_t(-1)", and
        // &HFFFFFFFF as LONG gives "int32_t(-1)".
        v = (v * unsigned(base) + unsigned(d)) & 0xFFFFFFFFull;
      }
      if (e.type == Type::Integer) return "int16_t(" + std::to_string(int16_t(uint16_t(v))) + ")";
      return "int32_t(" + std::to_string(int32_t(uint32_t(v))) + ")";
    }
    // The dialect's D exponent means DOUBLE, but C++ reads only E, so 1D3 becomes 1E3.
    for (char &c : t)
      if (c == 'D') c = 'E';
    // C++ accepts ".5" and "1." as they are, but the zeros make the later checks and suffixes come
    // out well-formed: ".5" becomes "0.5" and "1." becomes "1.0".
    if (t.empty() || t[0] == '.') t = "0" + t;
    if (t.back() == '.') t += "0";
    // An exponent without a point gets ".0" before the E, so "1E3" becomes "1.0E3", an unambiguous
    // floating literal.
    if (t.find('E') != std::string::npos && t.find('.') == std::string::npos) {
      size_t e_at = t.find('E');
      t = t.substr(0, e_at) + ".0" + t.substr(e_at);
    }
    // An integer literal is wrapped in its width's cast, as in "int16_t(5)". SINGLE needs a point
    // before the f suffix, so 2 becomes "2.0f". DOUBLE gets ".0" only when it has neither a point
    // nor an exponent, so 2 becomes "2.0".
    switch (e.type) {
      case Type::Integer: return "int16_t(" + t + ")";
      case Type::Long: return "int32_t(" + t + ")";
      case Type::Single:
        if (t.find('.') == std::string::npos) t += ".0";
        return t + "f";
      default:
        if (t.find('.') == std::string::npos && t.find('E') == std::string::npos) t += ".0";
        return t;
    }
  }

  // The value of a numeric expression in its own type's C++ form; floating point values
  // are computed in extended precision, as the x87 unit the dialect ran on does.
  std::string num(const Expr &e) {
    // Dispatches on the node kind. A constant is not stored anywhere: its defining expression is
    // emitted again at every use, converted to the type asked for.
    switch (e.kind) {
      case ExprKind::Number: return number_literal(e);
      case ExprKind::Name:
        if (e.symbol && e.symbol->kind == SymbolKind::Constant)
          return conv(*e.symbol->value, e.type);
        if (e.symbol) return var_ref(*e.symbol);
        // A FUNCTION named without arguments is called with an empty list.
        if (e.routine) return e.routine->cpp + "()";
        return builtin_call(e);
      case ExprKind::Call:
        if (e.symbol) return element(e);
        if (e.routine) return routine_call(*e.routine, e.args);
        return builtin_call(e);
      case ExprKind::Unary: {
        // NOT is a bitwise complement in the result's width. On an INTEGER, 0 gives -1.
        if (e.text == "NOT")
          return "int" + std::string(e.type == Type::Integer ? "16" : "32") + "_t(~" +
                 conv(*e.args[0], e.type) + ")";
        // Integer negation goes through the runtime helpers. A floating one negates the widened
        // operand.
        if (e.type == Type::Integer) return "tarn_neg16(" + num(*e.args[0]) + ")";
        if (e.type == Type::Long) return "tarn_neg32(" + num(*e.args[0]) + ")";
        return "(-" + wide(*e.args[0]) + ")";
      }
      case ExprKind::Binary: return binary(e);
      case ExprKind::Member: return lvalue(e);
      default: return "0";
    }
  }

  // A floating-point operand in extended precision.
  std::string wide(const Expr &e) {
    // A FLOAT operand stays long double, and every other operand is cast to double before the
    // operator is applied.
    return e.type == Type::Float ? "(long double)(" + num(e) + ")" : "double(" + num(e) + ")";
  }
  // Both operands of a floating-point operation in the precision of its result.
  std::string floating(const Expr &e, Type result) {
    // Casts an operand to the precision of the operation's result rather than its own, which / and
    // ^ need.
    return result == Type::Float ? "(long double)(" + num(e) + ")" : "double(" + num(e) + ")";
  }

  // Strings support + and the six comparisons. String comparisons come back from the runtime as -1
  // or 0 and are narrowed to INTEGER truth values.
  std::string binary(const Expr &e) {
    const Expr &a = *e.args[0];
    const Expr &b = *e.args[1];
    const std::string &op = e.text;
    if (a.type == Type::String) {
      std::string x = str(a), y = str(b);
      if (op == "+") return "bstr_add(" + x + ", " + y + ")";
      const char *f = op == "="    ? "bstr_equal"
                      : op == "<>" ? "bstr_not_equal"
                      : op == "<"  ? "bstr_less"
                      : op == ">"  ? "bstr_greater"
                      : op == "<=" ? "bstr_less_equal"
                                   : "bstr_greater_equal";
      return "int16_t(" + std::string(f) + "(" + x + ", " + y + "))";
    }
    if (is_relation(op)) {
      // The comparison type is whichever operand type comes later in the Type enumeration.
      // Integral types compare after conv, and floating ones after widening.
      Type t = a.type;
      if (int(b.type) > int(t)) t = b.type;
      std::string c = op == "=" ? "==" : op == "<>" ? "!=" : op;
      std::string x = type_is_integral(t) ? conv(a, t) : wide(a);
      std::string y = type_is_integral(t) ? conv(b, t) : wide(b);
      return "tarn_truth(" + x + " " + c + " " + y + ")";
    }
    // The logic operators are bitwise in the result's width: EQV is ~(x ^ y) and IMP is ~x | y.
    // For x% AND 3 this gives int16_t((*v) & int16_t(3)).
    if (op == "AND" || op == "OR" || op == "XOR" || op == "EQV" || op == "IMP") {
      std::string x = conv(a, e.type), y = conv(b, e.type);
      std::string ct = cpp_type(e.type);
      if (op == "AND") return ct + "(" + x + " & " + y + ")";
      if (op == "OR") return ct + "(" + x + " | " + y + ")";
      if (op == "XOR") return ct + "(" + x + " ^ " + y + ")";
      if (op == "EQV") return ct + "(~(" + x + " ^ " + y + "))";
      return ct + "(~" + x + " | " + y + ")";
    }
    // The bit count is "16" for an INTEGER result and "32" for any other, so the helper's name is
    // tarn_idiv16, tarn_mod32 and so on.
    if (op == "\\" || op == "MOD") {
      std::string bits = e.type == Type::Integer ? "16" : "32";
      return std::string(op == "\\" ? "tarn_idiv" : "tarn_mod") + bits + "(" + conv(a, e.type) +
             ", " + conv(b, e.type) + ")";
    }
    // / and ^ always take floating operands in the result's precision, so 7 / 2 on INTEGERs still
    // goes through tarn_divide.
    if (op == "/") return "tarn_divide(" + floating(a, e.type) + ", " + floating(b, e.type) + ")";
    if (op == "^") return "tarn_power(" + floating(a, e.type) + ", " + floating(b, e.type) + ")";
    // Integer + - * go through width-specific helpers instead of the C++ operators. Whatever is
    // left is floating and uses the plain infix operator on widened operands.
    if (type_is_integral(e.type)) {
      std::string f = op == "+" ? "tarn_add" : op == "-" ? "tarn_sub" : "tarn_mul";
      std::string bits = e.type == Type::Integer ? "16" : "32";
      return f + bits + "(" + conv(a, e.type) + ", " + conv(b, e.type) + ")";
    }
    return "(" + wide(a) + " " + op + " " + wide(b) + ")";
  }

  // A numeric expression converted to type t with the dialect's rules: rounding to the
  // even neighbour and error 6 when the value does not fit.
  std::string conv(const Expr &e, Type t) {
    // With the same type on both sides, only SINGLE and DOUBLE results of operators are rounded,
    // because binary computes them in a wider type. For example a! * b! becomes
    // tarn_single((double((*a)) * double((*b)))). Leaves and calls already hold the type and pass
    // unchanged.
    std::string v = num(e);
    Type from = e.type;
    if (from == t) {
      if (t == Type::Single && (e.kind == ExprKind::Binary || e.kind == ExprKind::Unary))
        return "tarn_single(" + v + ")";
      if (t == Type::Double && (e.kind == ExprKind::Binary || e.kind == ExprKind::Unary))
        return "tarn_double(" + v + ")";
      return v;
    }
    // Narrowing to INTEGER or LONG rounds through helpers, while widening from INTEGER to LONG is
    // a plain cast. An integer or SINGLE value fits in double exactly, so it only needs a cast. A
    // FLOAT needs tarn_double.
    switch (t) {
      case Type::Integer:
        return from == Type::Long ? "tarn_to16(" + v + ")" : "tarn_round16(" + v + ")";
      case Type::Long:
        return from == Type::Integer ? "int32_t(" + v + ")" : "tarn_round32(" + v + ")";
      case Type::Single:
        return type_is_integral(from) ? "float(" + v + ")" : "tarn_single(" + v + ")";
      case Type::Double:
        return type_is_integral(from) || from == Type::Single ? "double(" + v + ")"
                                                              : "tarn_double(" + v + ")";
      case Type::Float: return "(long double)(" + v + ")";
      default: return v;
    }
  }

  // A literal is wrapped by LIT around its quoted bytes, and a variable is its BasicString
  // pointer. A constant is emitted again from its value. Any kind not handled gives the shared
  // empty string.
  std::string str(const Expr &e) {
    switch (e.kind) {
      case ExprKind::String: return "LIT(" + quote(e.text) + ")";
      case ExprKind::Name:
        if (e.symbol && e.symbol->kind == SymbolKind::Constant) return str(*e.symbol->value);
        if (e.symbol) return e.symbol->cpp;
        if (e.routine) return e.routine->cpp + "()";
        return builtin_call(e);
      case ExprKind::Call:
        if (e.symbol) return element(e);
        if (e.routine) return routine_call(*e.routine, e.args);
        return builtin_call(e);
      case ExprKind::Binary: return binary(e);
      case ExprKind::Member: return lvalue(e);
      default: return "blank_string";
    }
  }

  std::string value(const Expr &e) { return e.type == Type::String ? str(e) : num(e); }

  // A call. Arguments that go by reference through a copy (a STRING * n text, a number in a
  // packed TYPE field) are cells declared in a statement expression around the call, so
  // that they are written back as soon as the call returns, before the rest of the
  // statement uses its result.
  std::string routine_call(const Routine &r, const std::vector<ExprPtr> &args) {
    // Arguments are matched to parameters by position, and only as many as both lists have. An
    // argument is passed by reference only when its type equals the parameter's, the parameter is
    // not BYVAL and the argument is not in extra parentheses. Anything else goes through a fresh
    // cell, so the callee's writes to it are lost.
    std::string cells;
    std::string s = r.cpp + "(";
    for (size_t i = 0; i < args.size() && i < r.params.size(); ++i) {
      if (i) s += ", ";
      const Expr &a = *args[i];
      const Symbol &p = *r.params[i];
      bool variable = a.symbol && a.symbol->kind != SymbolKind::Constant && a.type == p.type &&
                      (a.kind == ExprKind::Name || a.kind == ExprKind::Call) && !p.by_value &&
                      !a.parenthesized;
      const bool by_reference = !p.by_value && !a.parenthesized && a.type == p.type;
      // Arrays and records go as pointers to the caller's storage. A STRING * n argument gets a
      // TarnFixedArgument cell over its bytes, named tarn_cellN and declared in cells.
      if (p.kind == SymbolKind::Array) {
        s += array_ref(*a.symbol);
      } else if (p.type == Type::Record) {
        s += "&" + lvalue(a);
      } else if (p.type == Type::String && by_reference && fixed_string(a)) {
        const std::string cell = "tarn_cell" + std::to_string(++cell_counter);
        cells += "TarnFixedArgument " + cell + "(" + fixed_bytes(a) + ", " +
                 std::to_string(fixed_length_of(a)) + "); ";
        s += cell + ".text";
      } else if (p.type == Type::String) {
        s += variable ? lvalue(a) : "TarnStringArgument(" + str(a) + ").text";
      } else if (by_reference && packed_number(a)) {
        const std::string cell = "tarn_cell" + std::to_string(++cell_counter);
        cells += "TarnFieldCell<" + std::string(cpp_type(p.type)) + "> " + cell + "(" +
                 field_address(a) + "); ";
        s += cell + ".cell()";
      } else if (variable) {
        s += a.kind == ExprKind::Call ? "&" + element(a) : a.symbol->cpp;
      } else {
        s += "tarn_argument<" + ctype(p.type, p.record) + ">(" + cpp_type(p.type) + "(" +
             conv(a, p.type) + "))";
      }
    }
    s += ")";
    // With cells, the call goes inside a GNU statement expression, so the cells' scope ends right
    // after the call. For a FUNCTION, the result is saved in tarn_value and becomes the
    // expression's value. For example, a LONG field passed to a SUB s gives ({
    // TarnFieldCell<int32_t> tarn_cell1(...); s(tarn_cell1.cell()); }).
    if (cells.empty()) return s;
    if (r.is_function) return "({ " + cells + "auto tarn_value = " + s + "; tarn_value; })";
    return "({ " + cells + s + "; })";
  }

  // A pattern starting with '@' is written by hand in special, with the '@' dropped. Any other
  // pattern is filled in by fill.
  std::string builtin_call(const Expr &e) {
    const Builtin &b = BUILTINS[e.builtin];
    std::string pattern = b.pattern;
    if (pattern[0] == '@') return special(pattern.substr(1), e);
    return fill(b, pattern, e.args);
  }

  // Each argument letter is converted in order. Optional (upper-case) letters take passed bits 1,
  // 2, 4 and so on, counted over the optional letters only. For COLOR 14 with an INTEGER literal,
  // the result is rt_color(uint32_t(int32_t(int16_t(14))), 0, 0, 1).
  std::string fill(const Builtin &b, const std::string &pattern, const std::vector<ExprPtr> &args) {
    std::vector<std::string> values;
    int passed = 0, bit = 1;
    size_t n = std::strlen(b.args);
    for (size_t i = 0; i < n; ++i) {
      char k = b.args[i];
      bool optional = k >= 'A' && k <= 'Z';
      const Expr *a = i < args.size() ? args[i].get() : nullptr;
      if (optional && a) passed |= bit;
      if (optional) bit <<= 1;
      // OR-ing 0x20 lowers a letter's case. '$' already has that bit set, so it stays '$'.
      char lower = char(k | 0x20);
      if (!a) {
        // A left-out argument still fills its slot: strings get blank_string and numbers get 0,
        // with its passed bit left clear.
        values.push_back(lower == '$' || k == '$' ? "blank_string" : "0");
        continue;
      }
      switch (lower) {
        case '$': values.push_back(str(*a)); break;
        case 'i':
        case 'l':
          // 'i' and 'l' keep an integral argument's own type and convert anything else to LONG.
          // The runtime's parameter type does any narrowing.
          values.push_back(conv(*a, type_is_integral(a->type) ? a->type : Type::Long));
          break;
        case 'u': values.push_back("uint32_t(" + conv(*a, Type::Long) + ")"); break;
        case 's': values.push_back(conv(*a, Type::Single)); break;
        default: values.push_back(conv(*a, Type::Double)); break;
      }
    }
    std::string s;
    for (size_t i = 0; i < pattern.size(); ++i) {
      // "$P" becomes the mask, and "$1" to "$9" become the converted arguments. A number with no
      // argument becomes "0". Any other '$' is copied as it is.
      if (pattern[i] == '$' && i + 1 < pattern.size()) {
        char c = pattern[i + 1];
        if (c == 'P') {
          s += std::to_string(passed);
          ++i;
          continue;
        }
        if (c >= '1' && c <= '9') {
          size_t k = size_t(c - '1');
          s += k < values.size() ? values[k] : "0";
          ++i;
          continue;
        }
      }
      s += pattern[i];
    }
    return s;
  }

  // LENOF takes sizeof of the variable itself. A LONG, for example, gives int32_t(sizeof((*v))),
  // which is 4, and a record gives its packed struct's size.
  std::string special(const std::string &what, const Expr &e) {
    const Expr &a = *e.args[0];
    Type t = a.type;
    // LEN of a number or a TYPE variable: its bytes, as GET and PUT move them.
    if (what == "LENOF") return "int32_t(sizeof(" + lvalue(a) + "))";
    // The dimension defaults to 1 when only the array is given.
    if (what == "LBOUND" || what == "UBOUND")
      return "tarn_bound(" + array_ref(*a.symbol) + ", " +
             (e.args.size() > 1 ? conv(*e.args[1], Type::Long) : std::string("1")) + ", " +
             (what == "UBOUND" ? "true" : "false") + ")";
    // INTEGER and LONG values pass in their own width. FLOAT is narrowed to DOUBLE, because there
    // is no STR$ call for FLOAT here.
    if (what == "STR") {
      switch (t) {
        case Type::Integer: return "rt_str_integer(" + num(a) + ")";
        case Type::Long: return "rt_str_long(" + num(a) + ")";
        case Type::Single: return "rt_str_single(" + conv(a, Type::Single) + ")";
        default: return "rt_str_double(" + conv(a, Type::Double) + ")";
      }
    }
    // An INTEGER argument uses 4 hex digits or 16 bits, and anything else is converted to LONG and
    // uses 8 digits or 32 bits. HEX$(-1%) therefore becomes rt_hex(..., 4), which gives FFFF.
    if (what == "HEX" || what == "OCT") {
      bool hex = what == "HEX";
      if (t == Type::Integer)
        return hex ? "rt_hex(" + num(a) + ", 4)" : "rt_oct(" + num(a) + ", 16)";
      return hex ? "rt_hex(" + conv(a, Type::Long) + ", 8)"
                 : "rt_oct(" + conv(a, Type::Long) + ", 32)";
    }
    if (what == "ABS") {
      if (t == Type::Integer) return "tarn_abs16(" + num(a) + ")";
      if (t == Type::Long) return "tarn_abs32(" + num(a) + ")";
      return "tarn_fabs(" + wide(a) + ")";
    }
    // INT and FIX of an integer return it unchanged. Floating values take the floor or truncation
    // of the widened value.
    if (what == "SGN") return "tarn_sign(" + wide(a) + ")";
    if (what == "INT" || what == "FIX") {
      if (type_is_integral(t)) return num(a);
      return std::string(what == "INT" ? "tarn_floor(" : "tarn_trunc(") + wide(a) + ")";
    }
    if (what == "CINT") return conv(a, Type::Integer);
    if (what == "CLNG") return conv(a, Type::Long);
    if (what == "CSNG") return "tarn_single(" + wide(a) + ")";
    if (what == "CDBL") return "tarn_double(" + wide(a) + ")";
    // EXP has separate SINGLE and DOUBLE limits, chosen by the result type. A SINGLE result of any
    // of these functions is rounded back through tarn_single.
    std::string f = what == "SQR"   ? "tarn_sqr"
                    : what == "SIN" ? "tarn_sin"
                    : what == "COS" ? "tarn_cos"
                    : what == "TAN" ? "tarn_tan"
                    : what == "ATN" ? "tarn_atn"
                    : what == "EXP"
                        ? (e.type == Type::Single ? "tarn_exp_single" : "tarn_exp_double")
                        : "tarn_log";
    std::string r = f + "(" + wide(a) + ")";
    if (e.type == Type::Single) return "tarn_single(" + r + ")";
    return r;
  }

  // ---- statements ---------------------------------------------------------------------------
  std::string text_of(const Stmt &s) { return quote(s.basic); }

  // True when any operand of the statement may leave string temporaries to free.
  bool stmt_temporaries(const Stmt &s) {
    for (auto &e : s.exprs)
      if (makes_temporaries(e.get())) return true;
    return false;
  }

  // One statement with its epilogue; the lean form when it can make no temporaries.
  void statement_line(const Stmt &s, const std::string &code, bool temporaries = true) {
    // Inside a register loop every statement takes the register form, whatever its temporaries, so
    // the cells are brought up to date around it. Otherwise the lean NUMERIC_STATEMENT is used
    // only when the caller shows that no temporaries arise. The default of true keeps the full
    // epilogue.
    if (!spill_code.empty()) {
      line("REGISTER_STATEMENT(" + std::to_string(s.line) + ", " + text_of(s) + ", " + spill_code +
           ", " + reload_code + ", " + code + ");");
      return;
    }
    line(std::string(temporaries ? "STATEMENT(" : "NUMERIC_STATEMENT(") + std::to_string(s.line) +
         ", " + text_of(s) + ", " + code + ");");
  }

  // Letters are lowered and any other non-alphanumeric character becomes '_': "10" gives L_10 and
  // "Main.Loop" gives L_main_loop.
  std::string label_name(const std::string &l) {
    std::string s = "L_";
    for (char c : l) s += (std::isalnum(uint8_t(c)) ? char(std::tolower(uint8_t(c))) : '_');
    return s;
  }

  // Declared through hidden, above the routine's body. A string starts as a permanent empty string
  // and a number as 0. The name adds the counter to keep it unique, as in tarn_limit3.
  std::string hidden_local(Type t, const std::string &what) {
    std::string name = "tarn_" + what + std::to_string(++counter);
    hidden << "  " << cpp_type(t) << (t == Type::String ? "" : " ") << name
           << (t == Type::String ? " = bstr_new(0, 0);\n" : " = 0;\n");
    return name;
  }

  void print(const Stmt &s) {
    statement_line(s, s.name == "LPRINT" ? lprint_code(s) : print_code(s, 0, ""));
  }

  // LPRINT's items onto the printer page: PRINT's rules, with TAB and SPC counted there.
  std::string lprint_code(const Stmt &s) {
    // add joins the pieces with "; ". TAB and SPC are recognised only when written as calls, and
    // their columns are counted on the printer page.
    std::string code;
    auto add = [&](const std::string &c) { code += (code.empty() ? "" : "; ") + c; };
    for (size_t i = 0; i < s.exprs.size(); ++i) {
      if (const Expr *e = s.exprs[i].get()) {
        const std::string f = e->builtin >= 0 ? BUILTINS[e->builtin].name : "";
        if (e->kind == ExprKind::Call && (f == "TAB" || f == "SPC"))
          add("lprint_item(rt_lprint_" + std::string(f == "TAB" ? "tab(" : "spc(") +
              conv(*e->args[0], Type::Long) + "))");
        else if (e->type == Type::String)
          add("lprint_item(" + str(*e) + ")");
        else
          add("lprint_number(" + number_text(*e) + ")");
      }
      // A comma moves to the next print zone. A semicolon adds nothing. The line ends unless the
      // statement ends with a separator. The empty check comes first, so seps.back() is never read
      // for an empty list.
      if (s.seps[i] == ",") add("rt_lprint_next_zone()");
    }
    if (s.exprs.empty() || s.seps.back().empty()) add("lprint_end_line()");
    return code;
  }
  // A number's PRINT text (its sign place, no space after).
  std::string number_text(const Expr &e) {
    // A FLOAT value is converted to DOUBLE first, since there is no STR$ text of FLOAT here.
    const char *f = e.type == Type::Integer  ? "rt_str_integer("
                    : e.type == Type::Long   ? "rt_str_long("
                    : e.type == Type::Single ? "rt_str_single("
                                             : "rt_str_double(";
    return f + conv(e, e.type == Type::Float ? Type::Double : e.type) + ")";
  }

  // PRINT's items from exprs[first] on (seps[i - first] follows exprs[i]): on the screen,
  // or with a file number's C++ name into that file.
  std::string print_code(const Stmt &s, size_t first, const std::string &file) {
    // first lets PRINT # skip its file number in exprs[0]. The separators are still indexed from
    // 0. PRINT a; b, gives two print_number calls and a print_next_zone, with no print_end_line.
    std::string code;
    const std::string to = file.empty() ? "print_" : "print_file_";
    const std::string n = file.empty() ? "" : file + ", ";
    bool ends_line = s.exprs.size() == first || s.seps.back().empty();
    for (size_t i = first; i < s.exprs.size(); ++i) {
      const Expr *e = s.exprs[i].get();
      if (e) {
        if (!code.empty()) code += "; ";
        if (e->type == Type::String) {
          code += to + "item(" + n + str(*e) + ")";
        } else {
          const char *f = e->type == Type::Integer  ? "rt_str_integer("
                          : e->type == Type::Long   ? "rt_str_long("
                          : e->type == Type::Single ? "rt_str_single("
                                                    : "rt_str_double(";
          Type want = e->type == Type::Float ? Type::Double : e->type;
          code += to + "number(" + n + std::string(f) + conv(*e, want) + "))";
        }
      }
      if (s.seps[i - first] == ",")
        code += std::string(code.empty() ? "" : "; ") + to + "next_zone(" + file + ")";
    }
    if (ends_line) code += std::string(code.empty() ? "" : "; ") + to + "end_line(" + file + ")";
    return code;
  }

  // Non-zero flags mark a trailing ";", which passes newline 0. The braces keep u local to this
  // one statement.
  void print_using(const Stmt &s) {
    const std::string end =
        s.name == "LPRINT" ? "tarn_lprint_using_end(&u, " : "rt_print_using_end(&u, ";
    statement_line(
        s, "{ " + print_using_code(s, 0, end + std::string(s.flags ? "0" : "1") + ")") + "; }");
  }

  // PRINT USING's format (exprs[first]) and values, then end_code with the text built.
  std::string print_using_code(const Stmt &s, size_t first, const std::string &end_code) {
    // u.position carries the format position from one value to the next. Each value is formatted
    // only while no error is pending. INTEGER and LONG go through the int64 variant, and FLOAT
    // keeps its long double.
    std::string code =
        "PrintUsingStatement u; rt_print_using_begin(&u, " + str(*s.exprs[first]) + ")";
    for (size_t i = first + 1; i < s.exprs.size(); ++i) {
      const Expr &e = *s.exprs[i];
      code += "; if (!rt_error_pending()) u.position = ";
      switch (e.type) {
        case Type::String:
          code += "rt_print_using(u.format, u.position, u.output, " + str(e) + ")";
          break;
        case Type::Integer:
        case Type::Long:
          code += "rt_print_using_int64(u.format, " + num(e) + ", u.position, u.output)";
          break;
        case Type::Single:
          code += "rt_print_using_single(u.format, " + conv(e, Type::Single) +
                  ", u.position, u.output)";
          break;
        case Type::Double:
          code += "rt_print_using_double(u.format, " + conv(e, Type::Double) +
                  ", u.position, u.output)";
          break;
        default:
          code += "rt_print_using_float(u.format, " + num(e) + ", u.position, u.output)";
          break;
      }
    }
    return code + "; " + end_code;
  }

  std::string condition(const Expr &e) {
    // An integral condition is true when non-zero. A floating one is compared with 0 explicitly.
    return type_is_integral(e.type) ? num(e) : "(" + wide(e) + " != 0)";
  }

  void block(const Block &b) {
    for (auto &s : b) statement(*s);
  }

  void gosub_to(const Stmt &s, const std::string &target) {
    // Labels use out directly, so they sit at the left edge. Site p pushes point p and jumps to
    // the target. RETURN pops p, and resume_switch jumps to tarn_return_p. Points are numbered
    // from 1 within each routine, which matches rt_return's 1..highest_point check.
    int p = ++return_points;
    out << "  tarn_gosub_" << p << ":\n";
    line("rt_gosub(" + std::to_string(p) + ");  // " + s.basic);
    line("goto " + label_name(target) + ";");
    out << "  tarn_return_" << p << ":\n";
    line("GOSUB_RETURNED(" + std::to_string(s.line) + ", tarn_gosub_" + std::to_string(p) + ");");
  }

  void statement(const Stmt &s) {
    switch (s.kind) {
      case StmtKind::Label:
        // When the label is the line's number itself, current_erl is set to it, so ERL reports
        // that line.
        out << label_name(s.name) << ":\n";
        if (s.basic_line && s.basic == s.name)
          line("current_erl = " + std::to_string(s.basic_line) + ";");
        line("LABEL_LINE(" + std::to_string(s.line) + ");  // " + s.basic);
        return;
      case StmtKind::Nop: return;
      case StmtKind::Assign: {
        // A string TYPE field is assigned with LSET semantics, which keeps the field's fixed
        // length. A packed number is stored through its address. Everything else goes through
        // tarn_store or tarn_store_string.
        const Expr &t = *s.exprs[0];
        const Expr &v = *s.exprs[1];
        std::string code =
            t.kind == ExprKind::Member && t.type == Type::String
                ? "rt_lset(" + lvalue(t) + ", " + str(v) + ")"
            : t.type == Type::String ? "tarn_store_string(" + lvalue(t) + ", " + str(v) + ")"
            : packed_number(t)       ? "tarn_store_field<" + std::string(cpp_type(t.type)) + ">(" +
                                     field_address(t) + ", " + conv(v, t.type) + ")"
                               : "tarn_store(" + lvalue(t) + ", " + conv(v, t.type) + ")";
        statement_line(s, code, stmt_temporaries(s));
        return;
      }
      case StmtKind::Print: print(s); return;
      case StmtKind::PrintUsing: print_using(s); return;
      case StmtKind::If: {
        // Becomes one C++ if / else if chain. IF_TAKEN carries each branch's line and text along
        // with its condition.
        bool first = true;
        for (auto &b : s.branches) {
          if (b.condition) {
            line(std::string(first ? "if" : "} else if") + " (IF_TAKEN(" + std::to_string(b.line) +
                 ", " + quote(b.basic) + ", " + condition(*b.condition) + ")) {");
          } else {
            line("} else {  // " + b.basic);
          }
          first = false;
          ++indent;
          block(b.body);
          --indent;
        }
        line("}" + (s.end_basic.empty() ? std::string() : "  // " + s.end_basic));
        return;
      }
      case StmtKind::Select: {
        const Expr &sel = *s.exprs[0];
        Type t = sel.type;
        // The SELECT value is evaluated once into a hidden local. A string is copied with
        // bstr_set, which consumes a temporary value.
        std::string var = hidden_local(t, "selector");
        statement_line(s,
                       t == Type::String ? "bstr_set(" + var + ", " + str(sel) + ")"
                                         : var + " = " + conv(sel, t),
                       makes_temporaries(&sel));
        bool first = true;
        for (auto &b : s.branches) {
          if (b.condition) {
            std::string test;
            // A CASE's tests are OR-ed, each in its own parentheses, so the && of a range stays
            // within its test.
            for (auto &c : b.tests) {
              if (!test.empty()) test += " || ";
              test += "(" + case_test(c, var, t) + ")";
            }
            line(std::string(first ? "if" : "} else if") + " (IF_TAKEN(" + std::to_string(b.line) +
                 ", " + quote(b.basic) + ", " + test + ")) {");
          } else {
            line(std::string(first ? "{" : "} else {") + "  // " + b.basic);
          }
          first = false;
          ++indent;
          block(b.body);
          --indent;
        }
        // With no branches at all, a lone "{" balances the closing brace written next.
        if (first) line("{");
        line("}  // " + s.end_basic);
        return;
      }
      case StmtKind::Do: {
        // Flags 1 and 2 test before each pass (2 negates the condition) and end the pass with
        // TARN_CHECK. Flags 3 and 4 test after the body: for flag 3 the loop repeats while the
        // condition is false, for flag 4 while it is true. Any other value loops until an EXIT or
        // a jump.
        int id = ++counter;
        exit_do.push_back(id);
        std::string l = std::to_string(s.line), el = std::to_string(s.end_line);
        if (s.flags == 1 || s.flags == 2) {
          line("for (;;) {");
          ++indent;
          std::string c = condition(*s.cond);
          if (s.flags == 2) c = "!" + c;
          line("if (!IF_TAKEN(" + l + ", " + text_of(s) + ", " + c + ")) break;");
          block(s.body);
          line("TARN_CHECK(" + el + ");  // " + s.end_basic);
          --indent;
          line("}");
        } else if (s.flags == 3 || s.flags == 4) {
          line("do {");
          ++indent;
          line("DO_HEAD(" + l + ", " + text_of(s) + ");");
          block(s.body);
          --indent;
          std::string c = condition(*s.cond);
          if (s.flags == 3) c = "!" + c;
          line("} while (LOOP_AGAIN(" + el + ", " + quote(s.end_basic) + ", " + c + "));");
          line("LOOP_END(" + el + ", " + quote(s.end_basic) + ");");
        } else {
          line("for (;;) {");
          ++indent;
          line("DO_HEAD(" + l + ", " + text_of(s) + ");");
          block(s.body);
          --indent;
          line("}  // " + s.end_basic);
        }
        // The label after the loop is EXIT DO's target. The ";" after the colon lets the label
        // stand at the end of a block.
        out << "  tarn_exit_" << id << ":;\n";
        exit_do.pop_back();
        return;
      }
      case StmtKind::While: {
        int id = ++counter;
        exit_do.push_back(-1);  // EXIT DO does not leave a WHILE loop
        line("for (;;) {");
        ++indent;
        line("if (!IF_TAKEN(" + std::to_string(s.line) + ", " + text_of(s) + ", " +
             condition(*s.cond) + ")) break;");
        block(s.body);
        line("TARN_CHECK(" + std::to_string(s.end_line) + ");  // WEND");
        --indent;
        line("}");
        out << "  tarn_exit_" << id << ":;\n";
        exit_do.pop_back();
        return;
      }
      case StmtKind::For: {
        // Register locals are used only when no enclosing loop is already in registers and the
        // whole loop passes plain_loop.
        int id = ++counter;
        const Expr &var = *s.exprs[0];
        Type t = var.type;
        std::vector<const Symbol *> vars;
        bool registers = spill_code.empty() && plain_loop(s, vars);
        if (registers) {
          line("{  // " + s.basic + ": the loop's variables in registers");
          ++indent;
          std::string spill, reload;
          for (const Symbol *v : vars) {
            if (promoted.count(v)) continue;
            // The local's name drops the first two characters of the C++ name and puts r_ in
            // front. A variable already promoted in this loop is skipped, since it may be
            // collected more than once.
            std::string local = "r_" + v->cpp.substr(2);
            line(std::string(cpp_type(v->type)) + " " + local + " = " + var_ref(*v) + ";");
            spill += "*" + v->cpp + " = " + local + "; ";
            reload += local + " = *" + v->cpp + "; ";
            promoted[v] = local;
          }
          spill_code = "TARN_CODE(" + spill + ")";
          reload_code = "TARN_CODE(" + reload + ")";
        }
        // Limit and step are evaluated once, when the loop starts, into hidden locals. A left-out
        // step is 1 in the variable's type.
        std::string limit = hidden_local(t, "limit");
        std::string step = hidden_local(t, "step");
        std::string v = lvalue(var);
        std::string init =
            v + " = " + conv(*s.exprs[1], t) + "; " + limit + " = " + conv(*s.exprs[2], t) + "; " +
            step + " = " +
            (s.exprs.size() > 3 ? conv(*s.exprs[3], t) : std::string(cpp_type(t)) + "(1)");
        statement_line(s, init, stmt_temporaries(s));
        exit_for.push_back(id);
        // The sign of the step picks the test. FOR i% = 1 TO 3 STEP 2 runs with 1 and 3, then
        // stops at 5. With a step of 0 and the variable at or below the limit, the loop never ends
        // by itself.
        line("while (" + step + " >= 0 ? " + v + " <= " + limit + " : " + v + " >= " + limit +
             ") {");
        ++indent;
        block(s.body);
        std::string next;
        // Integer steps go through the overflow helpers. A floating variable adds in long double,
        // then converts back to its type.
        if (t == Type::Integer)
          next = v + " = tarn_add16(" + v + ", " + step + ")";
        else if (t == Type::Long)
          next = v + " = tarn_add32(" + v + ", " + step + ")";
        else
          next = v + " = " + std::string(cpp_type(t)) + "((long double)" + v + " + " + step + ")";
        // The NEXT line is emitted as a statement of its own, with its own line and text.
        if (registers)
          line("REGISTER_STATEMENT(" + std::to_string(s.end_line) + ", " + quote(s.end_basic) +
               ", " + spill_code + ", " + reload_code + ", " + next + ");");
        else
          line("NUMERIC_STATEMENT(" + std::to_string(s.end_line) + ", " + quote(s.end_basic) +
               ", " + next + ");");
        --indent;
        line("}");
        if (registers) {
          // Drops "TARN_CODE(" (10 characters) and the closing ")" to get the bare stores, which
          // write the final values back to the cells after the loop.
          std::string spill = spill_code.substr(10, spill_code.size() - 11);
          line(spill);
          promoted.clear();
          spill_code.clear();
          reload_code.clear();
          --indent;
          line("}");
        }
        out << "  tarn_exit_" << id << ":;\n";
        exit_for.pop_back();
        return;
      }
      case StmtKind::Goto: line("goto " + label_name(s.name) + ";  // " + s.basic); return;
      case StmtKind::Gosub: gosub_to(s, s.name); return;
      // RETURN pops a point and lets resume_switch jump to it. An invalid stack makes rt_return
      // give 0, so nothing is jumped to.
      case StmtKind::Return:
        if (s.name.empty()) {
          statement_line(s, "if ((point = rt_return(TARN_RETURN_POINTS))) goto tarn_resume");
        } else if (routine == &program.main) {
          // From an event handler's own GOSUB the jump leaves the handler's invocation.
          statement_line(s,
                         "if ((point = rt_return(TARN_RETURN_POINTS))) { if (point == "
                         "TARN_EVENT_POINT) { tarn_unwind_begin(" +
                             std::to_string(jump_number(jumps->unwind_targets, s.name)) +
                             "); return; } goto " + label_name(s.name) + "; }");
        } else {
          statement_line(s,
                         "if ((point = rt_return(TARN_RETURN_POINTS))) goto " + label_name(s.name));
        }
        return;
      case StmtKind::OnJump: {
        // The choice goes into a hidden local. A value matching no case skips the whole switch. In
        // the GOSUB form, each case breaks after its return point, so control continues after the
        // switch.
        std::string k = hidden_local(Type::Long, "choice");
        statement_line(s, k + " = tarn_on_choice(" + conv(*s.exprs[0], Type::Long) + ")",
                       stmt_temporaries(s));
        line("switch (" + k + ") {");
        for (size_t i = 0; i < s.names.size(); ++i) {
          if (s.flags) {
            line("  case " + std::to_string(i + 1) + ":");
            ++indent;
            gosub_to(s, s.names[i]);
            line("break;");
            --indent;
          } else {
            line("  case " + std::to_string(i + 1) + ": goto " + label_name(s.names[i]) + ";");
          }
        }
        line("}");
        return;
      }
      case StmtKind::Exit:
        // EXIT DO with no enclosing DO, or inside a WHILE, leaves only a comment. EXIT FOR outside
        // a loop writes nothing. Other EXITs jump to the routine's cleanup at tarn_exit.
        if (s.name == "DO") {
          int id = exit_do.empty() ? -1 : exit_do.back();
          if (id < 0) {
            line("// EXIT DO outside a DO loop");
            return;
          }
          line("goto tarn_exit_" + std::to_string(id) + ";  // EXIT DO");
        } else if (s.name == "FOR") {
          if (exit_for.empty()) return;
          line("goto tarn_exit_" + std::to_string(exit_for.back()) + ";  // EXIT FOR");
        } else {
          line("goto tarn_exit;  // " + s.basic);
        }
        return;
      case StmtKind::End:
        statement_line(s, s.name == "SYSTEM" ? "rt_system()" : "rt_end()");
        return;
      case StmtKind::Dim: {
        // Every array of the statement in one: after an error the rest are left alone.
        std::string code;
        bool temporaries = false;
        // Flag 8 means REDIM PRESERVE and flag 1 REDIM. A left-out lower bound is OPTION BASE.
        // With base 0, DIM a!(10) becomes tarn_dim(&a, sizeof(float), TARN_DIM, 0,
        // int32_t(int16_t(10))).
        const char *kind = (s.flags & 8)   ? "TARN_REDIM_PRESERVE"
                           : (s.flags & 1) ? "TARN_REDIM"
                                           : "TARN_DIM";
        for (auto &d : s.dims) {
          // Names that are not arrays, or that have no bounds, are skipped. If nothing is left, no
          // statement is written.
          if (!d.is_array || !d.symbol || d.bounds.empty()) continue;
          const Symbol &sym = *d.symbol;
          std::string bounds;
          for (auto &b : d.bounds) {
            bounds +=
                ", " + (b.first ? conv(*b.first, Type::Long) : std::to_string(program.option_base));
            bounds += ", " + conv(*b.second, Type::Long);
            temporaries |= makes_temporaries(b.first.get()) || makes_temporaries(b.second.get());
          }
          code += (code.empty() ? "" : "; ") + std::string("tarn_dim(") + array_ref(sym) + ", " +
                  element_size(sym) + ", " + kind + bounds + ")";
        }
        if (!code.empty()) statement_line(s, code, temporaries);
        return;
      }
      case StmtKind::Erase: {
        std::string code;
        for (auto &e : s.exprs)
          code += (code.empty() ? "" : "; ") + ("tarn_erase(" + array_ref(*e->symbol) + ")");
        statement_line(s, code, false);
        return;
      }
      // Constants need no code, because num and str emit their value at each use.
      case StmtKind::Const: return;
      case StmtKind::Call: {
        if (s.routine) {
          statement_line(s, routine_call(*s.routine, s.exprs));
          return;
        }
        if (s.builtin >= 0) {
          const Builtin &b = BUILTINS[s.builtin];
          std::string p = b.pattern;
          if (p == "@MIDSET") {
            // The length operand may be absent. It is then passed as 0 with the given-flag 0.
            const Expr *n = s.exprs[2].get();
            statement_line(s, "rt_mid_set(" + lvalue(*s.exprs[0]) + ", " +
                                  conv(*s.exprs[1], Type::Long) + ", " +
                                  (n ? conv(*n, Type::Long) : std::string("0")) + ", " +
                                  str(*s.exprs[3]) + ", " + (n ? "1" : "0") + ")");
            return;
          }
          if (p == "@SHELL") {
            // flags 1 _HIDE, 2 _DONTWAIT; the runtime's call for each pair, with the command
            // given (SHELL_COMMAND_GIVEN) or not.
            const bool given = !s.exprs.empty();
            const std::string command = given ? str(*s.exprs[0]) : "blank_string";
            static const char *const FORMS[] = {"rt_shell(", "rt_shell_hidden(", "rt_shell_nowait(",
                                                "rt_shell_nowait_hidden("};
            const std::string mask =
                s.flags == 0 ? (given ? "1" : "0") : (given ? "SHELL_COMMAND_GIVEN" : "0");
            statement_line(s, FORMS[s.flags & 3] + command + ", " + mask + ")");
            return;
          }
          if (p == "@LSET" || p == "@RSET") {
            statement_line(s, std::string(p == "@LSET" ? "rt_lset(" : "rt_rset(") +
                                  lvalue(*s.exprs[0]) + ", " + str(*s.exprs[1]) + ")");
            return;
          }
          statement_line(s, fill(b, p, s.exprs));
        }
        return;
      }
      case StmtKind::Input: {
        std::string code;
        // Flag 1 means LINE INPUT, and flag 4 means a prompt held in s.name. Flag 8 suppresses the
        // "? ". Flag 2 turns tarn_input's last argument to 0.
        bool line_input = s.flags & 1;
        if (s.flags & 4) code += "print_item(LIT(" + quote(s.name) + ")); ";
        if (!line_input && !(s.flags & 8)) code += "print_item(LIT(\"? \")); ";
        for (size_t i = 0; i < s.exprs.size(); ++i) {
          const Expr &e = *s.exprs[i];
          std::string bits;
          switch (e.type) {
            case Type::String:
              bits = line_input ? "INPUT_STRING | INPUT_LINE" : "INPUT_STRING";
              break;
            case Type::Integer: bits = "16"; break;
            case Type::Long: bits = "32"; break;
            case Type::Single: bits = "INPUT_FLOAT | 32"; break;
            case Type::Double: bits = "INPUT_FLOAT | 64"; break;
            default: bits = "INPUT_FLOAT | 256"; break;
          }
          std::string address = e.type == Type::String ? lvalue(e) : "&" + lvalue(e);
          // The cell is declared in the statement's braces, so it stays alive until tarn_input has
          // written the field.
          if (packed_number(e)) {  // a cell that lives until the statement's INPUT is done
            const std::string cell = "tarn_cell" + std::to_string(++cell_counter);
            code += "TarnFieldCell<" + std::string(cpp_type(e.type)) + "> " + cell + "(" +
                    field_address(e) + "); ";
            address = cell + ".cell()";
          }
          // Targets are numbered from 1, each with its address and bits that give its type and
          // width.
          code +=
              "input_targets[" + std::to_string(i + 1) + "] = {" + address + ", " + bits + "}; ";
        }
        code += "tarn_input(" + std::to_string(s.exprs.size()) + ", " +
                ((s.flags & 2) ? "0" : "1") + ")";
        statement_line(s, "{ " + code + "; }");
        return;
      }
      case StmtKind::OnError: {
        // "0" turns trapping off. Any other label gets its number from error_targets, and the main
        // module's tarn_error_entry switch jumps to it.
        if (s.name == "0") {
          statement_line(s, "handler_set = 0");
          return;
        }
        const int n = jump_number(jumps->error_targets, s.name);
        statement_line(s, "tarn_error_target = " + std::to_string(n) + "; handler_set = 1");
        return;
      }
      case StmtKind::Resume:
        // Inside a SUB, the handler's frame lies below this one. An unwind begins with the resume
        // kind (NEXT, again for RESUME or RESUME 0, or a label's number), and the unwind code
        // takes it from there.
        if (routine != &program.main) {
          // The handler runs in the main module: the SUB is left, and the handler's
          // invocation resumes when the unwind reaches it.
          const std::string target =
              s.name == "NEXT" ? "TARN_RESUME_NEXT"
              : s.name.empty() || s.name == "0"
                  ? "TARN_RESUME_AGAIN"
                  : std::to_string(jump_number(jumps->unwind_targets, s.name));
          statement_line(s,
                         "if (!in_handler) rt_error(ERR_RESUME_WITHOUT_ERROR); else "
                         "tarn_unwind_begin(" +
                             target + ")");
        } else if (!s.name.empty() && s.name != "NEXT" && s.name != "0")
          statement_line(s,
                         "if (!in_handler) rt_error(ERR_RESUME_WITHOUT_ERROR); else { in_handler = "
                         "0; tarn_unwind_begin(" +
                             std::to_string(jump_number(jumps->unwind_targets, s.name)) +
                             "); return; }");
        else if (s.name == "NEXT")
          statement_line(s,
                         "if (!in_handler) rt_error(ERR_RESUME_WITHOUT_ERROR); else { in_handler = "
                         "0; return; }");
        else
          statement_line(s,
                         "if (!in_handler) rt_error(ERR_RESUME_WITHOUT_ERROR); else { in_handler = "
                         "0; repeat_request = 1; return; }");
        return;
      case StmtKind::Swap: {
        const Expr &a = *s.exprs[0];
        const Expr &b = *s.exprs[1];
        // If either side is a packed TYPE field, the raw bytes are swapped, as many as the type's
        // size. Otherwise std::swap works on the dereferenced cells.
        if (a.type == Type::String)
          statement_line(s, "tarn_swap_strings(" + lvalue(a) + ", " + lvalue(b) + ")");
        else if (a.kind == ExprKind::Member || b.kind == ExprKind::Member)
          statement_line(s,
                         "tarn_swap_bytes(static_cast<void *>(&" + lvalue(a) +
                             "), static_cast<void *>(&" + lvalue(b) + "), sizeof(" +
                             ctype(a.type, a.record) + "))",
                         stmt_temporaries(s));
        else
          statement_line(s, "std::swap(" + lvalue(a) + ", " + lvalue(b) + ")", stmt_temporaries(s));
        return;
      }
      case StmtKind::Data: return;
      case StmtKind::Read: {
        std::string code;
        for (auto &e : s.exprs) {
          if (!code.empty()) code += "; ";
          if (e->type == Type::String)
            code += "tarn_read_string(" + lvalue(*e) + ")";
          else if (packed_number(*e))
            code += "tarn_read_number(" + field_cell(*e) + ")";
          else
            code += "tarn_read_number(&" + lvalue(*e) + ")";
        }
        statement_line(s, code);
        return;
      }
      case StmtKind::Restore: {
        // RESTORE with no label, or with a label that has no DATA index, goes back to item 0.
        int32_t item = 0;
        if (!s.name.empty()) {
          auto it = program.data_labels.find(s.name);
          item = it == program.data_labels.end() ? 0 : it->second;
        }
        statement_line(s, "tarn_data_position = " + std::to_string(item));
        return;
      }
      case StmtKind::Event: event_statement(s); return;
      case StmtKind::Graphics: statement_line(s, graphics(s), stmt_temporaries(s)); return;
      case StmtKind::File: file_statement(s); return;
      case StmtKind::Randomize:
        // Without an argument, the ASK mode is used.
        if (s.exprs.empty())
          statement_line(s, "rt_randomize(0, RANDOMIZE_ASK)");
        else
          statement_line(s,
                         "rt_randomize(" + conv(*s.exprs[0], Type::Double) + ", RANDOMIZE_SEED)");
        return;
    }
  }

  // ---- event statements ---------------------------------------------------------------------
  // ON TIMER / ON KEY / ON PLAY GOSUB and the switches (operands as parser.cpp lays them
  // out). A handler is a number in the program's event routine, one per label.
  void event_statement(const Stmt &s) {
    // Each handler label gets a number from event_handlers, and tarn_event_entry switches on that
    // number. s.flags holds the switch action for TIMER, KEY and PLAY. ON TIMER's first operand is
    // optional and becomes 0 when left out.
    const std::string &w = s.name;
    auto whole = [&](size_t i) { return conv(*s.exprs[i], Type::Long); };
    auto handler = [&]() { return std::to_string(jump_number(jumps->event_handlers, s.names[0])); };
    const std::string action = std::to_string(s.flags);
    std::string code;
    if (w == "ON TIMER")
      code = "tarn_on_timer(" + (s.exprs[0] ? whole(0) : std::string("0")) + ", " +
             conv(*s.exprs[1], Type::Double) + ", " + handler() + ")";
    else if (w == "ON KEY")
      code = "rt_on_key(" + whole(0) + ", " + handler() + ", 0)";
    else if (w == "ON PLAY")
      code = "rt_on_play(" + whole(0) + ", " + handler() + ", 0)";
    else if (w == "TIMER")
      code = s.exprs.empty() ? "rt_timer_switch(0, " + action + ", 0)"
                             : "rt_timer_switch(" + whole(0) + ", " + action + ", 1)";
    else if (w == "KEY")
      code = "rt_key_switch(" + whole(0) + ", " + action + ")";
    else if (w == "PLAY")
      code = "rt_play_switch(" + action + ")";
    else if (w == "KEY DEFINE")
      code = "rt_key_define(" + whole(0) + ", " + str(*s.exprs[1]) + ")";
    else if (w == "KEY LIST")
      code = "rt_key_list()";
    else
      code = w == "KEY ON" ? "rt_key_on()" : "rt_key_off()";
    statement_line(s, code, stmt_temporaries(s));
  }

  // ---- graphics statements ----------------------------------------------------------------
  // Operands in the slots the parser gives them; a left-out one is 0 and its bit stays clear.
  std::string coordinate(const Expr *e, Type t) { return e ? conv(*e, t) : "0"; }
  std::string whole(const Expr *e) {
    // An integral operand keeps its own width, and anything else is converted to LONG. A left-out
    // operand is 0.
    return e ? conv(*e, type_is_integral(e->type) ? e->type : Type::Long) : "0";
  }
  std::string colour(const Expr *e) { return e ? "uint32_t(" + conv(*e, Type::Long) + ")" : "0"; }
  // Bit `bit` for each slot from `first` on that is given, doubling per slot.
  static int given_bits(const Stmt &s, size_t first, int bit) {
    // Starting at slot first, each given operand sets the current bit, and the bit doubles for
    // each slot. In PSET with a colour in slot 2, given_bits(s, 2, 2) gives 2.
    int passed = 0;
    for (size_t i = first; i < s.exprs.size(); ++i, bit <<= 1)
      if (s.exprs[i]) passed |= bit;
    return passed;
  }

  std::string graphics(const Stmt &s) {
    auto slot = [&](size_t i) -> const Expr * {
      return i < s.exprs.size() ? s.exprs[i].get() : nullptr;
    };
    auto single = [&](size_t i) { return coordinate(slot(i), Type::Single); };
    auto dbl = [&](size_t i) { return coordinate(slot(i), Type::Double); };
    auto n = [](int v) { return std::to_string(v); };
    const std::string &w = s.name;
    if (w == "PSET" || w == "PRESET")
      return std::string(w == "PSET" ? "rt_pset(" : "rt_preset(") + single(0) + ", " + single(1) +
             ", " + colour(slot(2)) + ", " + n((s.flags & 1) | given_bits(s, 2, 2)) + ")";
    if (w == "LINE") {
      // Flags 256 and 512 choose the box kinds 1 and 2. Bits 0 to 2 pass through. Colour and style
      // add 8 and 16 when given, so both given with flag 1 gives 25.
      int kind = (s.flags & 256) ? 1 : (s.flags & 512) ? 2 : 0;
      return "rt_line(" + single(0) + ", " + single(1) + ", " + single(2) + ", " + single(3) +
             ", " + colour(slot(4)) + ", " + n(kind) + ", " + whole(slot(5)) + ", " +
             n((s.flags & 7) | given_bits(s, 4, 8)) + ")";
    }
    if (w == "CIRCLE")
      return "rt_circle(" + dbl(0) + ", " + dbl(1) + ", " + dbl(2) + ", " + colour(slot(3)) + ", " +
             dbl(4) + ", " + dbl(5) + ", " + dbl(6) + ", " +
             n((s.flags & 1) | given_bits(s, 3, 2)) + ")";
    if (w == "PAINT") {
      int passed = (s.flags & 1) | given_bits(s, 2, 2);
      const Expr *paint = slot(2);
      // A string paint operand selects tiling, where the background tile is allowed. It becomes
      // blank_string when left out.
      if (paint && paint->type == Type::String) {
        const Expr *background = slot(4);
        return "rt_paint_tile(" + single(0) + ", " + single(1) + ", " + str(*paint) + ", " +
               colour(slot(3)) + ", " + (background ? str(*background) : "blank_string") + ", " +
               n(passed) + ")";
      }
      // A background belongs to tiles: the runtime refuses it (error 5) after a colour.
      return "rt_paint(" + single(0) + ", " + single(1) + ", " + colour(paint) + ", " +
             colour(slot(3)) + ", 0, " + n(passed) + ")";
    }
    if (w == "VIEW PRINT")
      return "rt_view_print(" + whole(slot(0)) + ", " + whole(slot(1)) + ", " + n(s.flags) + ")";
    if (w == "VIEW")
      return "rt_view(" + whole(slot(0)) + ", " + whole(slot(1)) + ", " + whole(slot(2)) + ", " +
             whole(slot(3)) + ", " + colour(slot(4)) + ", " + colour(slot(5)) + ", " +
             n(s.flags | given_bits(s, 4, 4)) + ")";
    if (w == "WINDOW")
      return "rt_window(" + single(0) + ", " + single(1) + ", " + single(2) + ", " + single(3) +
             ", " + n(s.flags) + ")";
    if (w == "PALETTE USING" || w == "GET" || w == "PUT") {
      // The array's storage and the element to start at (null: its first).
      const Expr &a = *s.exprs.back();
      const std::string array = array_ref(*a.symbol) + ", " +
                                (a.args.empty() ? std::string("nullptr") : "&" + element(a));
      if (w == "GET")
        return "tarn_get_image(" + single(0) + ", " + single(1) + ", " + single(2) + ", " +
               single(3) + ", " + array + ", " + n(s.flags & 3) + ")";
      if (w == "PUT")
        return "tarn_put_image(" + single(0) + ", " + single(1) + ", " + array + ", " +
               n(s.flags >> 4) + ", " + n(s.flags & 1) + ")";
      // The element width is 16 bits for an INTEGER array and 32 for any other.
      return "tarn_palette_using(" + array + ", " + (a.type == Type::Integer ? "16" : "32") + ")";
    }
    return "rt_palette(" + whole(slot(0)) + ", " + whole(slot(1)) + ", " + n(s.flags) + ")";
  }

  // ---- files ---------------------------------------------------------------------------------
  // A StmtKind::File statement (operands as parser.cpp lays them out). The file number is
  // evaluated once, into tarn_file, before the rest.
  void file_statement(const Stmt &s) {
    const std::string &w = s.name;
    auto number = [&](const Expr *e) { return e ? conv(*e, Type::Long) : std::string("0"); };
    // Positions, record numbers and lengths may pass 2^31: 64 bits, rounded to even.
    auto position = [&](const Expr *e) {
      // An integer stays exact in 64 bits. A floating value goes through tarn_position.
      if (!e) return std::string("0");
      if (type_is_integral(e->type)) return "int64_t(" + num(*e) + ")";
      return "tarn_position(" + wide(*e) + ")";
    };
    if (w == "OPEN") {
      const Expr *len = s.exprs[2].get();
      // Flags pack three 4-bit fields, taken from bits 0, 4 and 8. The record length is optional,
      // with its own given-flag.
      statement_line(s, "rt_open(" + str(*s.exprs[0]) + ", " + std::to_string(s.flags & 15) + ", " +
                            std::to_string(s.flags >> 4 & 15) + ", " +
                            std::to_string(s.flags >> 8 & 15) + ", " + number(s.exprs[1].get()) +
                            ", " + position(len) + ", " + (len ? "1" : "0") + ")");
      return;
    }
    if (w == "OPEN LEGACY") {
      const Expr *len = s.exprs[3].get();
      statement_line(s, "rt_open_legacy(" + str(*s.exprs[0]) + ", " + number(s.exprs[1].get()) +
                            ", " + str(*s.exprs[2]) + ", " + position(len) + ", " +
                            (len ? "1" : "0") + ")");
      return;
    }
    if (w == "CLOSE") {
      // CLOSE with no numbers closes every file with rt_close(0, 0).
      std::string code;
      for (auto &e : s.exprs)
        code += (code.empty() ? "" : "; ") + ("rt_close(" + number(e.get()) + ", 1)");
      statement_line(s, code.empty() ? "rt_close(0, 0)" : code);
      return;
    }
    // WRITE to the screen uses file 0. Every other form evaluates its number once, before any
    // item.
    std::string code = w == "WRITE" ? "const int32_t tarn_file = 0"
                                    : "const int32_t tarn_file = " + number(s.exprs[0].get());
    if (w == "PRINT #") {
      code += "; " + print_code(s, 1, "tarn_file");
    } else if (w == "PRINT # USING") {
      code += "; " + print_using_code(s, 1,
                                      "print_using_file_end(&u, tarn_file, " +
                                          std::string(s.flags ? "0" : "1") + ")");
    } else if (w == "WRITE #" || w == "WRITE") {
      const std::string to_file = w == "WRITE" ? "0" : "1";
      // WRITE # with no items still ends the line. Otherwise the last item carries 1, so the
      // runtime ends the line after it.
      if (s.exprs.size() == 1) code += "; tarn_write_end(tarn_file, " + to_file + ")";
      for (size_t i = 1; i < s.exprs.size(); ++i) {
        const Expr &e = *s.exprs[i];
        const std::string last = i + 1 == s.exprs.size() ? "1" : "0";
        if (e.type == Type::String) {
          code += "; tarn_write_string(tarn_file, " + to_file + ", " + str(e) + ", " + last + ")";
        } else {
          const char *f = e.type == Type::Integer  ? "rt_str_integer("
                          : e.type == Type::Long   ? "rt_str_long("
                          : e.type == Type::Single ? "rt_str_single("
                                                   : "rt_str_double(";
          Type want = e.type == Type::Float ? Type::Double : e.type;
          code += "; tarn_write_number(tarn_file, " + to_file + ", " + f + conv(e, want) + "), " +
                  last + ")";
        }
      }
    } else if (w == "INPUT #" || w == "LINE INPUT #") {
      for (size_t i = 1; i < s.exprs.size(); ++i) {
        const Expr &e = *s.exprs[i];
        if (w == "LINE INPUT #") {
          code += "; rt_line_input_file(tarn_file, " + lvalue(e) + ")";
        } else if (e.type == Type::String) {
          code += "; rt_input_file_string(tarn_file, " + lvalue(e) + ")";
        } else {
          // A number's target type goes to the runtime as a NUMBER_ code. A packed field is passed
          // through a cell.
          const char *type = e.type == Type::Integer  ? "NUMBER_INTEGER"
                             : e.type == Type::Long   ? "NUMBER_LONG"
                             : e.type == Type::Single ? "NUMBER_SINGLE"
                             : e.type == Type::Double ? "NUMBER_DOUBLE"
                                                      : "NUMBER_FLOAT";
          code += "; rt_input_file_number(tarn_file, " +
                  (packed_number(e) ? field_cell(e) : "&" + lvalue(e)) + ", " + type + ")";
        }
      }
    } else if (w == "GET #" || w == "PUT #") {
      const bool get = w == "GET #";
      const Expr *pos = s.exprs[1].get();
      const Expr *var = s.exprs[2].get();
      const std::string at = "tarn_file, " + position(pos) + ", ";
      const std::string passed = pos ? "1" : "0";
      // With no variable, the record moves through the file's FIELD buffer. A variable-length
      // string has its own call. A LONG variable moves int64_t(sizeof((*v))) bytes, which is 4.
      if (!var) {
        code += std::string("; ") + (get ? "rt_get_record(" : "rt_put_record(") + at + passed + ")";
      } else if (var->type == Type::String && !fixed_string(*var)) {
        code += std::string("; ") + (get ? "rt_get_string(" : "rt_put_string(") + at +
                lvalue(*var) + ", " + passed + ")";
      } else {
        // The variable's bytes: a number, a record, or a STRING * n field's characters.
        std::string bytes, length;
        if (var->type == Type::String) {
          bytes = fixed_bytes(*var);
          length = std::to_string(fixed_length_of(*var));
        } else {
          bytes = "&" + lvalue(*var);
          length = "int64_t(sizeof(" + lvalue(*var) + "))";
        }
        code += std::string("; ") + (get ? "rt_get(" : "rt_put(") + at + bytes + ", " + length +
                ", " + passed + ")";
      }
    } else if (w == "FIELD #") {
      code += "; rt_field_begin(tarn_file)";
      // Operands come as width and variable pairs from index 1. A trailing unpaired operand is
      // ignored.
      for (size_t i = 1; i + 1 < s.exprs.size(); i += 2)
        code += "; rt_field(" + lvalue(*s.exprs[i + 1]) + ", " + position(s.exprs[i].get()) + ")";
    } else if (w == "LOCK #" || w == "UNLOCK #") {
      const Expr *a = s.exprs[1].get();
      const Expr *b = s.exprs[2].get();
      // The mask says which of the two record numbers were given: 1 for the first and 2 for the
      // second.
      code += std::string("; ") + (w == "LOCK #" ? "rt_lock(" : "rt_unlock(") + "tarn_file, " +
              position(a) + ", " + position(b) + ", " + std::to_string((a ? 1 : 0) | (b ? 2 : 0)) +
              ")";
    } else {  // SEEK #
      code += "; rt_seek(tarn_file, " + position(s.exprs[1].get()) + ")";
    }
    // The braces give tarn_file a scope of this one statement.
    statement_line(s, "{ " + code + "; }");
  }

  std::string case_test(const CaseTest &c, const std::string &var, Type t) {
    // A number is compared with the selector in long double. A string uses the bstr comparisons,
    // which do not consume the selector. Kind 0 is a plain value, kind 1 an inclusive range (CASE
    // 1 TO 5 tests >= 1 && <= 5), and any other kind uses the IS operator held in c.op.
    auto cmp = [&](const std::string &op, const Expr &e) {
      std::string c_op = op == "=" ? "==" : op == "<>" ? "!=" : op;
      if (t == Type::String) {
        const char *f = op == "="    ? "bstr_equal"
                        : op == "<>" ? "bstr_not_equal"
                        : op == "<"  ? "bstr_less"
                        : op == ">"  ? "bstr_greater"
                        : op == "<=" ? "bstr_less_equal"
                                     : "bstr_greater_equal";
        return std::string(f) + "(" + var + ", " + str(e) + ")";
      }
      return "(long double)" + var + " " + c_op + " " + wide(e);
    };
    if (c.kind == 0) return cmp("=", *c.a);
    if (c.kind == 1) return cmp(">=", *c.a) + " && " + cmp("<=", *c.b);
    return cmp(c.op, *c.a);
  }

  // ---- routines -------------------------------------------------------------------------------
  std::string signature(const Routine &r) {
    // Every non-array parameter is a pointer, so a callee writes through to the caller's cell or
    // to the argument cell made by routine_call. No space is added after a return type that ends
    // in '*'.
    std::string s = r.is_function ? std::string(cpp_type(r.type)) : "void";
    if (s.back() != '*') s += ' ';
    s += r.cpp + "(";
    for (size_t i = 0; i < r.params.size(); ++i) {
      if (i) s += ", ";
      const Symbol &p = *r.params[i];
      s += p.kind == SymbolKind::Array ? "TarnArray *" + p.cpp
           : p.type == Type::String    ? "BasicString *" + p.cpp
                                       : ctype(p.type, p.record) + " *" + p.cpp;
    }
    return s + ")";
  }

  static std::string element_size(const Symbol &s) {
    // A STRING * n element takes n bytes, and a string element otherwise 8 bytes for its pointer.
    if (s.type == Type::String && s.fixed_length) return std::to_string(s.fixed_length);
    return s.type == Type::String ? "8" : "sizeof(" + ctype(s.type, s.record) + ")";
  }
  static std::string array_flags(const Symbol &s) {
    std::string f = s.type == Type::String && !s.fixed_length ? "TARN_ARRAY_STRINGS" : "";
    if (s.dynamic) f += f.empty() ? "TARN_ARRAY_DYNAMIC" : " | TARN_ARRAY_DYNAMIC";
    return f.empty() ? "0" : f;
  }
  // An array used without DIM: dimensioned when its routine starts (a STATIC one once).
  std::string implicit_dim(const Symbol &s) {
    // Each dimension gets OPTION BASE TO 10, so two dimensions with base 0 add ", 0, 10, 0, 10".
    std::string code = "tarn_dim(&" + s.cpp + ", " + element_size(s) + ", TARN_DIM";
    for (int i = 0; i < s.dims; ++i) code += ", " + std::to_string(program.option_base) + ", 10";
    return code + ");  // " + s.name + "()";
  }

  void create_symbol(const Symbol &s, bool global) {
    // A local gets "auto *" and its own declaration. A global is assigned to the static that
    // declare_global wrote. Arrays passed as parameters belong to the caller, so nothing is
    // created for them.
    std::string decl = global ? s.cpp : std::string("auto *") + s.cpp;
    if (s.kind == SymbolKind::Variable) {
      if (s.type == Type::String && s.fixed_length)
        line(decl + " = tarn_fixed_string(" + std::to_string(s.fixed_length) + ");  // " + s.name +
             " AS STRING * " + std::to_string(s.fixed_length));
      else if (s.type == Type::String)
        line(decl + " = bstr_new(0, 0);  // " + s.name);
      else if (s.type == Type::Record)
        line(decl + " = new_record<" + ctype(s.type, s.record) + ">();  // " + s.name);
      else
        line(decl + " = new_cell<" + ctype(s.type, s.record) + ">();  // " + s.name);
    } else if (s.kind == SymbolKind::Array && !s.parameter) {
      if (!global) line("TarnArray " + s.cpp + " = tarn_array(" + array_flags(s) + ");");
      if (s.implicit) line(implicit_dim(s));
    }
  }
  // CHAIN hands the COMMON variables' values on in declaration order, and a program chained
  // to takes them in its own order once the screen has been carried over. Arrays are not
  // carried.
  void common_values() {
    // One call a variable: rt_common_put... or rt_common_take... (verb), by type.
    auto each_common = [&](const std::string &verb) {
      // Strings have their own call. Other values pass their type number, cell pointer and cell
      // size. Put and take walk program.common in the same order, which is what lets CHAIN hand
      // values across.
      for (const Symbol *s : program.common)
        line(s->type == Type::String
                 ? "rt_common_" + verb + "_string(" + s->cpp + ");  // " + s->name
                 : "rt_common_" + verb + "(" + std::to_string(int(s->type)) + ", " + s->cpp +
                       ", sizeof *" + s->cpp + ");  // " + s->name);
    };
    // Always emitted, because the CHAIN row in BUILTINS calls it. maybe_unused keeps a program
    // without CHAIN free of a warning.
    out << "\n[[maybe_unused]] static void tarn_chain(BasicString *name) {\n";
    each_common("put");
    line("rt_chain(name);");
    out << "}\n";
    if (program.common.empty()) return;
    out << "\nstatic void tarn_common_take() {\n";
    each_common("take");
    out << "}\n";
  }

  // The declaration of a variable of the program: the main module's, or a STATIC one.
  static void declare_global(std::ostream &o, const Symbol &s) {
    // Cells start null, and tarn_create_variables fills them when the main module starts.
    if (s.kind == SymbolKind::Variable)
      o << "static " << (s.type == Type::String ? "BasicString *" : ctype(s.type, s.record) + " *")
        << s.cpp << " = nullptr;  // " << s.name << "\n";
    if (s.kind == SymbolKind::Array)
      o << "static TarnArray " << s.cpp << " = tarn_array(" << array_flags(s) << ");  // " << s.name
        << "()\n";
  }

  // The body of a routine: statements, then the RETURN dispatch.
  void routine_body(const Routine &r, std::ostringstream &body_out, int &points) {
    std::ostream &saved = out;
    (void)saved;
    return_points = 0;
    block(r.body);
    points = return_points;
  }

  void emit_routine(const Routine &r) {
    // Each routine starts its counters afresh. A routine called while an unwind is in progress
    // returns at once, with the empty string or 0 for a FUNCTION.
    routine = &r;
    counter = 0;
    hidden.str("");
    out << "\n// " << r.basic << "  (line " << r.line << ")\n";
    out << "static " << signature(r) << " {\n";
    // A call made while an unwind is on its way out (a FUNCTION later in the statement the
    // unwind left) does nothing.
    if (!r.is_function)
      line("if (tarn_unwind_target) return;");
    else
      line(std::string("if (tarn_unwind_target) return ") +
           (r.type == Type::String ? "blank_string;" : "0;"));
    line("RoutineFrame frame;");
    line("rt_routine_enter(&frame);");
    line("const uint32_t &routine_mark = frame.temp_mark;");
    line("uint32_t point = 0;");
    std::vector<const Symbol *> strings, arrays;
    for (auto &kv : r.symbols) {
      const Symbol &s = *kv.second;
      // STATIC locals are created with the main module's variables, so they keep their values
      // between calls.
      if (s.is_static) continue;  // made with the main module's variables
      if (s.kind == SymbolKind::Variable || s.kind == SymbolKind::Array) create_symbol(s, false);
      if (s.kind == SymbolKind::Variable && s.type == Type::String) strings.push_back(&s);
      if (s.kind == SymbolKind::Array && !s.parameter) arrays.push_back(&s);
      if (s.kind == SymbolKind::Result) {
        if (s.type == Type::String) {
          line("BasicString *result = bstr_new(0, 0);");
        } else {
          line(ctype(s.type, s.record) + " *result = new_cell<" + cpp_type(s.type) + ">();");
        }
      }
    }
    // The body goes to a buffer first: its hidden locals are declared above it.
    std::ostringstream body;
    std::ostream *real = &out;
    // The inner Emitter writes the body into a buffer first, so the hidden locals it collects can
    // be declared above it.
    Emitter inner(program, file, body);
    inner.routine = &r;
    inner.jumps = jumps;
    inner.block(r.body);
    (void)real;
    out << inner.hidden.str();
    // Defined for this routine only and undefined at its end, so rt_return checks the routine's
    // own points.
    line("#define TARN_RETURN_POINTS " + std::to_string(inner.return_points));
    out << body.str();
    // An unwind and a normal exit share the same cleanup: locals freed, arrays released, frame
    // left.
    out << "tarn_unwind:\n";
    out << "tarn_exit:\n";
    for (const Symbol *s : strings) line("bstr_free(" + s->cpp + ");");
    for (const Symbol *s : arrays) line("tarn_array_release(&" + s->cpp + ");");
    if (r.is_function) {
      if (r.type == Type::String) {
        line("rt_routine_exit(&frame);");
        // The result is made temporary only after rt_routine_exit, as the bracket in values.h lays
        // out for a string FUNCTION.
        line("return bstr_make_temporary(result);");
      } else {
        // The result cell lies in the variable storage that the frame marks, so its value is
        // copied out before rt_routine_exit.
        line(std::string(cpp_type(r.type)) + " value = *result;");
        line("rt_routine_exit(&frame);");
        line("return value;");
      }
    } else {
      line("rt_routine_exit(&frame);");
      line("return;");
    }
    // Written after the return, so it is reached only through "goto tarn_resume" from a RETURN.
    resume_switch(inner.return_points, "goto tarn_exit;");
    line("#undef TARN_RETURN_POINTS");
    out << "}\n";
  }

  // An unknown point falls past the switch to after. With event_point, the handler's own return
  // point makes the invocation return.
  void resume_switch(int points, const std::string &after, bool event_point = false) {
    out << "tarn_resume:\n";
    line("switch (point) {");
    for (int i = 1; i <= points; ++i)
      line("  case " + std::to_string(i) + ": goto tarn_return_" + std::to_string(i) + ";");
    if (event_point)  // the event handler's RETURN: back to the statement it interrupted
      line("  case TARN_EVENT_POINT: return;");
    line("}");
    line(after + "  // rt_return gives only the routine's own points");
  }

  // The body is emitted before anything else is written, so the return-point count, the hidden
  // locals and the error and event labels are all known. Routines are emitted before the unwind
  // switch, so labels used by RESUME in a SUB get numbered in time.
  void emit_main() {
    const Routine &m = program.main;
    routine = &m;
    std::ostringstream body;
    Emitter inner(program, file, body);
    inner.routine = &m;
    inner.jumps = jumps;
    inner.block(m.body);

    out << "\n// The main module's variables: cells in variable storage, made before the first "
           "statement.\n";
    for (auto &kv : m.symbols) declare_global(out, *kv.second);
    for (auto &r : program.routines)
      for (auto &kv : r->symbols)
        if (kv.second->is_static) declare_global(out, *kv.second);  // STATIC locals
    out << "static RoutineFrame main_frame;\n";
    out << "static int32_t tarn_error_target = 0;  // the ON ERROR GOTO label in force\n";
    // Routines follow the variables they share.
    for (auto &r : program.routines) {
      Emitter e(program, file, out);
      e.jumps = jumps;
      e.emit_routine(*r);
    }
    out << "\nstatic void tarn_create_variables() {\n";
    for (auto &kv : m.symbols) create_symbol(*kv.second, true);
    for (auto &r : program.routines)
      for (auto &kv : r->symbols)
        if (kv.second->is_static) create_symbol(*kv.second, true);
    out << "}\n";
    common_values();

    const bool events = !jumps->event_handlers.empty();
    if (events) {
      out << "\n// The handler an event runs next, set by the event routine.\n";
      out << "static int32_t tarn_event_handler = 0;\n";
      out << "static void tarn_event_routine(int32_t handler, int32_t argument);\n";
    }
    out << "\n// The main module. The error trap and the event routine enter it again: the error\n"
           "// handler and each event handler run in an invocation of their own (GOSUB through\n"
           "// the return stack for events), which returns to the statement it interrupted.\n"
           "static void tarn_main_module() {\n";
    // A handler's invocation frees only its own statements' temporaries: the interrupted
    // statement (a FUNCTION's caller, say) may still hold some.
    line("const uint32_t tarn_nested_mark = bstr_temp_mark();");
    line("const uint32_t &routine_mark = " + std::string(events ? "tarn_event_handler || " : "") +
         "error_jump ? tarn_nested_mark : main_frame.temp_mark;");
    line("uint32_t point = 0;");
    line("int32_t tarn_invocation = 0;  // 1 the error handler's, 2 an event handler's");
    out << inner.hidden.str();
    if (events) line("if (tarn_event_handler) goto tarn_event_entry;");
    // A non-zero result from the prologue means this entry is for the error trap, so setup is
    // skipped.
    line("if (rt_main_prologue(" + std::string(program.has_error_handler ? "1" : "0") +
         ")) goto tarn_error_entry;");
    line("rt_chain_resume();");
    // The order matters: the chain state is resumed first, then the frame, then the return stack
    // and the variables. COMMON values can be taken only after tarn_create_variables has made the
    // cells, and the event routine is installed last.
    line("rt_routine_enter(&main_frame);");
    line("return_stack_reset();");
    line("tarn_create_variables();");
    if (!program.common.empty()) line("tarn_common_take();");
    if (events) line("rt_set_event_routine(tarn_event_routine);");
    // The event point comes one past the last GOSUB site so that it is never mistaken for one.
    // With 3 GOSUBs it is 4, and TARN_RETURN_POINTS becomes 4 so that rt_return accepts it.
    line("#define TARN_EVENT_POINT " + std::to_string(inner.return_points + 1));
    line("#define TARN_RETURN_POINTS " + std::to_string(inner.return_points + (events ? 1 : 0)));
    out << body.str();
    // Running past the last statement ends the program just like END.
    out << "tarn_exit:\n";
    line("rt_end();  // the implicit END after the last statement");
    resume_switch(inner.return_points, "rt_end();", events);
    out << "tarn_error_entry:\n";
    line("tarn_invocation = 1;");
    line("in_handler = 1;");
    // An unknown target matches no case, so the invocation clears in_handler and returns.
    line("switch (tarn_error_target) {");
    for (auto &kv : jumps->error_targets)
      line("  case " + std::to_string(kv.second) + ": goto " + label_name(kv.first) + ";");
    line("}");
    line("in_handler = 0;");
    line("return;");
    if (events) {
      out << "tarn_event_entry:\n";
      line("tarn_invocation = 2;");
      // The handler number is reset to 0 while it is read, so a later entry into the main module
      // is not sent to it again. The pushed event point is what the handler's RETURN pops.
      line("switch (std::exchange(tarn_event_handler, 0)) {");
      for (auto &kv : jumps->event_handlers)
        line("  case " + std::to_string(kv.second) + ": rt_gosub(TARN_EVENT_POINT); goto " +
             label_name(kv.first) + ";");
      line("}");
      line("return;");
    }
    // An unwind lands here: an event handler's invocation passes it on to the code it
    // interrupted, the error handler's one resumes (RESUME from a SUB) or passes a label on,
    // and the program's own invocation jumps to the label.
    out << "tarn_unwind:\n";
    // An event handler's invocation returns and leaves the target in place for the invocation
    // below it.
    line("if (tarn_invocation == 2) return;");
    line("if (tarn_invocation == 1) {");
    line("  in_handler = 0;");
    line("  if (tarn_unwind_target == TARN_RESUME_AGAIN) repeat_request = 1;");
    // A negative target is taken off here. A label's number stays for the main module's own
    // invocation to dispatch.
    line("  if (tarn_unwind_target < 0) tarn_unwind_take();");
    line("  return;");
    line("}");
    // Only the program's own invocation gets here. An unknown number ends the program.
    line("switch (tarn_unwind_take()) {");
    for (auto &kv : jumps->unwind_targets)
      line("  case " + std::to_string(kv.second) + ": goto " + label_name(kv.first) + ";");
    line("}");
    line("rt_end();");
    line("#undef TARN_RETURN_POINTS");
    line("#undef TARN_EVENT_POINT");
    line("(void)point;");
    out << "}\n";
    if (events) {
      out << "\n// The runtime's event routine: the handler runs as a GOSUB in an invocation of "
             "the\n"
             "// main module of its own (nothing runs while an unwind is on its way out).\n";
      // The second argument is not used. The handler runs in a fresh invocation of the main
      // module, which tarn_event_entry routes.
      out << "static void tarn_event_routine(int32_t handler, int32_t) {\n";
      line("if (tarn_unwind_target) return;");
      line("tarn_event_handler = handler;");
      line("tarn_main_module();");
      out << "}\n";
    }
  }

  void emit_all() {
    out << "// Translated by tarn from " << file.name << ". Each statement names its line of the\n"
        << "// BASIC source and the BASIC text it stands for.\n";
    out << "#include \"tarn/support/program.h\"\n";
    // The TYPEs, in source order.
    std::vector<const Record *> records;
    // program.records is ordered by name, so the TYPEs are sorted by source line to come out in
    // source order.
    for (auto &kv : program.records) records.push_back(&kv.second);
    std::sort(records.begin(), records.end(),
              [](const Record *a, const Record *b) { return a->line < b->line; });
    // Packed as the dialect lays them out: each field right after the one before, so
    // LEN and the bytes GET and PUT move are the dialect's.
    for (const Record *r : records) {
      const std::string name = ctype(Type::Record, r->name);
      out << "\nstruct [[gnu::packed]] " << name << " {  // TYPE " << r->name << "\n";
      for (const RecordField &f : r->fields) {
        // A string field is its raw bytes. A field with no fixed length still gets one byte,
        // matching record_size.
        if (f.type == Type::String)
          out << "  uint8_t " << field_name(f.name) << "["
              << (f.fixed_length > 0 ? f.fixed_length : 1) << "];\n";
        else
          out << "  " << ctype(f.type, f.record) << " " << field_name(f.name) << ";\n";
      }
      out << "};\n";
      // Fails the C++ build if the struct's size differs from the packed size that record_size
      // computes.
      out << "static_assert(sizeof(" << name << ") == " << record_size(program, r->name) << ");\n";
    }
    out << "\n";
    // Forward declarations let routines and the main module call each other whatever their order.
    for (auto &r : program.routines) out << "static " << signature(*r) << ";\n";
    // DATA items, in source order.
    out << "\nconst TarnDataItem tarn_data_items[] = {\n";
    for (const std::string &d : program.data)
      out << "    {" << quote(d) << ", " << d.size() << "},\n";
    out << "    {nullptr, 0}};\n";
    out << "const int32_t tarn_data_count = " << program.data.size() << ";\n";
    emit_main_inside();
  }

  void emit_main_inside() {
    // The main module comes first, then main, which hands tarn_main_module to the window runtime
    // or, with TARN_CONSOLE defined, to the console one.
    emit_main();
    // The process entry: a window program, or built with TARN_CONSOLE a console program.
    out << "\nint main(int argc, char **argv) {\n"
        << "#if defined(TARN_CONSOLE)\n"
        << "  runtime_console_main(argc, argv, tarn_main_module);\n"
        << "#else\n"
        << "  runtime_main(argc, argv, tarn_main_module);\n"
        << "#endif\n"
        << "}\n";
  }
};

}  // namespace

void emit(const Program &program, const SourceFile &file, std::ostream &out) {
  // One Jumps object serves the whole program through the pointer each Emitter copies. It lives
  // only as long as this call.
  Jumps jumps;
  Emitter e(program, file, out);
  e.jumps = &jumps;
  e.emit_all();
}

}  // namespace tarn
