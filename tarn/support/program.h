// The glue every program translated by tarn is written with, and the only header such a
// program includes: it alone reaches the runtime's headers. A statement is a call (or a
// few calls) into the runtime followed by the same epilogue: its temporary strings are
// freed, and when an event is pending the per-statement event check runs with the
// statement's source line; a repeat request from the check runs the statement again.
// Numbers follow the dialect: integer results that do not fit raise error 6, division by
// zero error 11, conversions to integers round to the even neighbour; floating-point
// expressions are computed in extended precision and rounded when stored.
#pragma once
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/os/os.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"

// ---- statements ----------------------------------------------------------------------------
// A jump out of the statement that is running (RESUME label, RESUME from a SUB, RETURN label
// from an event handler): what the main module lands on. Every routine on the way leaves at
// its next check; the main module's landing code takes the target and jumps.
inline int32_t tarn_unwind_target = 0;
constexpr int32_t TARN_RESUME_NEXT = -1;   // RESUME NEXT in a SUB: the handler resumes
constexpr int32_t TARN_RESUME_AGAIN = -2;  // RESUME (0) in a SUB
// While the unwind is on its way the runtime holds its error state at the unwind mark, so
// that the rest of the statement it leaves (PRINT items after a FUNCTION, an assignment)
// does nothing.
inline void tarn_unwind_begin(int32_t target) {
  tarn_unwind_target = target;
  rt_unwind_begin();
}
// The target, taken: the unwind is over.
inline int32_t tarn_unwind_take() {
  rt_unwind_end();
  return std::exchange(tarn_unwind_target, 0);
}

inline bool tarn_event_pending() {
  return rt_control.event_pending.load(std::memory_order_relaxed) != 0;
}
// The check after a statement (called when an event is pending): 0 goes on, 1 runs the
// statement again, 2 leaves for the routine's unwind label.
inline int32_t statement_check(int32_t line) {
  if (!tarn_unwind_target) {
    rt_event_check(line);
    if (!tarn_unwind_target) return repeat_statement == 1;
  }
  return 2;
}

// The check alone, where nothing can be repeated (a loop's head or end, a label line).
#define TARN_CHECK(line) \
  if (tarn_event_pending() && statement_check(line) == 2) goto tarn_unwind
#define LABEL_LINE(line) \
  TARN_CHECK(line);      \
  repeat_statement = 0

// STATEMENT(line, "BASIC text", calls...): one statement with its epilogue. `routine_mark`
// is the temporary-list mark of the routine the statement stands in.
#define STATEMENT(line, basic, ...)                                  \
  for (;;) {                                                         \
    __VA_ARGS__;                                                     \
    bstr_free_temporaries(routine_mark, 0);                          \
    if (!tarn_event_pending()) break;                                \
    if (const int32_t again_ = statement_check(line); again_ != 1) { \
      if (again_) goto tarn_unwind;                                  \
      break;                                                         \
    }                                                                \
  }

// A statement that makes no temporary strings: only the event check.
#define NUMERIC_STATEMENT(line, basic, ...)                          \
  for (;;) {                                                         \
    __VA_ARGS__;                                                     \
    if (!tarn_event_pending()) break;                                \
    if (const int32_t again_ = statement_check(line); again_ != 1) { \
      if (again_) goto tarn_unwind;                                  \
      break;                                                         \
    }                                                                \
  }

// A statement of a loop whose variables live in C++ locals: before the event check they
// are stored back to their cells (an ON ... handler or the error trap may read them), and
// read again after it. TARN_CODE wraps each list of stores so that it is one argument.
#define TARN_CODE(...) __VA_ARGS__
#define REGISTER_STATEMENT(line, basic, spill, reload, ...) \
  for (;;) {                                                \
    __VA_ARGS__;                                            \
    if (!tarn_event_pending()) break;                       \
    spill;                                                  \
    const int32_t again_ = statement_check(line);           \
    reload;                                                 \
    if (again_ != 1) {                                      \
      if (again_) goto tarn_unwind;                         \
      break;                                                \
    }                                                       \
  }

// A GOSUB's check once its subroutine has returned: a repeat runs the whole GOSUB again.
#define GOSUB_RETURNED(line, again_label)                          \
  if (tarn_event_pending()) {                                      \
    if (const int32_t again_ = statement_check(line); again_ == 2) \
      goto tarn_unwind;                                            \
    else if (again_)                                               \
      goto again_label;                                            \
  }

// IF_TAKEN(line, "BASIC text", condition): an IF's (or a CASE's, or a loop test's)
// condition, its temporaries freed with the result. Taken when it is true or an error is
// pending; the check runs when taken, and a repeat evaluates the condition again. (A
// statement expression, so that an unwind can leave from inside the condition's check.)
#define IF_TAKEN(line, basic, condition)                                                        \
  ({                                                                                            \
    bool taken_;                                                                                \
    for (;;) {                                                                                  \
      taken_ =                                                                                  \
          bstr_free_temporaries(routine_mark, (condition) ? -1 : 0) != 0 || rt_error_pending(); \
      if (!taken_ || !tarn_event_pending()) break;                                              \
      const int32_t again_ = statement_check(line);                                             \
      if (again_ == 2) goto tarn_unwind;                                                        \
      if (!again_) break;                                                                       \
    }                                                                                           \
    taken_;                                                                                     \
  })

// The head of a DO loop: the DO line's check on every pass.
#define DO_HEAD(line, basic) TARN_CHECK(line)
// LOOP UNTIL condition: true when the loop goes round again (the condition is false and
// no error is pending).
#define LOOP_AGAIN(line, basic, condition) \
  (bstr_free_temporaries(routine_mark, (condition) ? -1 : 0) == 0 && !rt_error_pending())
// After a DO ... LOOP UNTIL has ended: the LOOP line's check, once.
#define LOOP_END(line, basic) TARN_CHECK(line)

// ---- variables -----------------------------------------------------------------------------
// A numeric cell in variable storage, set to 0, on a 16-byte step.
template <typename T>
T *new_cell() {
  constexpr uintptr_t STEP = 16;
  const uintptr_t next = reinterpret_cast<uintptr_t>(variable_storage.next_free);
  const uint32_t pad = uint32_t((STEP - next % STEP) % STEP);
  const uint32_t size = uint32_t((sizeof(T) + STEP - 1) / STEP * STEP);
  const uintptr_t raw = reinterpret_cast<uintptr_t>(rt_var_alloc(pad + size));
  T *cell = reinterpret_cast<T *>((raw + STEP - 1) & ~(STEP - 1));
  *cell = 0;
  return cell;
}

// A TYPE variable in variable storage, every byte 0.
template <typename T>
T *new_record() {
  constexpr uintptr_t STEP = 16;
  const uintptr_t next = reinterpret_cast<uintptr_t>(variable_storage.next_free);
  const uint32_t pad = uint32_t((STEP - next % STEP) % STEP);
  const uint32_t size = uint32_t((sizeof(T) + STEP - 1) / STEP * STEP);
  const uintptr_t raw = reinterpret_cast<uintptr_t>(rt_var_alloc(pad + size));
  T *record = reinterpret_cast<T *>((raw + STEP - 1) & ~(STEP - 1));
  std::memset(static_cast<void *>(record), 0, sizeof(T));
  return record;
}

// A STRING * n variable: its n bytes in variable storage (every byte 0 until it is
// assigned, as the dialect makes them) under a permanent fixed-length descriptor, which
// pads an assigned text with spaces or cuts it to n.
inline BasicString *tarn_fixed_string(uint32_t n) {
  auto *bytes = static_cast<uint8_t *>(rt_var_alloc(n));
  std::memset(bytes, 0, n);
  return bstr_new_fixed(bytes, n, 0);
}

// ---- arrays --------------------------------------------------------------------------------
// An array is one ArrayDescriptor over all its elements, in the dialect's order (the first
// subscript varies fastest: a(0, 0), a(1, 0) ... a(0, 1)), with the bounds of each
// dimension beside it. The elements live on the C heap, not in variable storage: a routine
// may REDIM or ERASE an array of the main module or of its caller, and a STATIC array
// outlives the routine's frame.
constexpr int32_t TARN_MAX_DIMENSIONS = 8;
enum TarnArrayFlags : uint32_t {
  TARN_ARRAY_STRINGS = 1,  // elements are BasicString pointers, each a permanent string
  TARN_ARRAY_DYNAMIC = 2,  // ERASE frees it and REDIM may dimension it again
};
struct TarnBound {
  int32_t lower;
  uint32_t count;  // upper - lower + 1
};
struct TarnArray {
  ArrayDescriptor storage;  // elements null while not dimensioned
  int32_t dimensions;       // 0 while not dimensioned (before its DIM, after ERASE)
  uint32_t flags;
  TarnBound bound[TARN_MAX_DIMENSIONS];
};
constexpr TarnArray tarn_array(uint32_t flags) {
  TarnArray a{};
  a.flags = flags;
  return a;
}

// The element's offset in storage order; false (and no error raised yet) when the array
// is not dimensioned, has another number of dimensions or a subscript is outside its bounds.
template <typename... I>
inline bool tarn_offset(const TarnArray *a, uint32_t &offset, I... index) {
  constexpr int32_t n = int32_t(sizeof...(I));
  static_assert(n >= 1 && n <= TARN_MAX_DIMENSIONS);
  if (a->dimensions != n) return false;
  const int32_t at[] = {int32_t(index)...};
  uint32_t scale = 1;
  offset = 0;
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t o = uint32_t(at[k]) - uint32_t(a->bound[k].lower);
    if (o >= a->bound[k].count) return false;
    offset += o * scale;
    scale *= a->bound[k].count;
  }
  return true;
}
// Error 9 and a spare cell, so that the statement goes on harmlessly until the error is
// handled (a numeric store is skipped while an error is pending).
template <typename T>
[[gnu::cold, gnu::noinline]] T &tarn_spare_element() {
  rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
  static T spare;
  spare = T{};
  return spare;
}
[[gnu::cold, gnu::noinline]] inline BasicString *tarn_spare_string() {
  rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
  static BasicString *spare = bstr_new(0, 0);
  bstr_set(spare, blank_string);
  return spare;
}
template <typename T, typename... I>
inline T &tarn_element(TarnArray *a, I... index) {
  uint32_t offset;
  if (tarn_offset(a, offset, index...)) [[likely]]
    return reinterpret_cast<T *>(a->storage.elements)[offset];
  return tarn_spare_element<T>();
}
template <typename... I>
inline BasicString *tarn_string_element(TarnArray *a, I... index) {
  uint32_t offset;
  if (tarn_offset(a, offset, index...)) [[likely]]
    return reinterpret_cast<BasicString **>(a->storage.elements)[offset];
  return tarn_spare_string();
}

// An element of an array of STRING * n: its bytes, or (error 9) spare ones; as a string, a
// temporary fixed-length descriptor over them.
[[gnu::cold, gnu::noinline]] inline uint8_t *tarn_spare_fixed(uint32_t n) {
  rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
  static uint8_t spare[32767];
  std::memset(spare, ' ', std::min<size_t>(n, sizeof spare));
  return spare;
}
template <typename... I>
inline uint8_t *tarn_fixed_bytes(TarnArray *a, uint32_t n, I... index) {
  uint32_t offset;
  if (tarn_offset(a, offset, index...)) [[likely]]
    return a->storage.elements + size_t(offset) * n;
  return tarn_spare_fixed(n);
}
template <typename... I>
inline BasicString *tarn_fixed_element(TarnArray *a, uint32_t n, I... index) {
  return bstr_new_fixed(tarn_fixed_bytes(a, n, index...), n, 1);
}

// The elements given back: strings freed, storage freed, not dimensioned any more.
inline void tarn_array_release(TarnArray *a) {
  uint8_t *elements = a->storage.elements;
  if (!elements) return;
  if (a->flags & TARN_ARRAY_STRINGS)
    for (uint32_t i = 0; i < a->storage.element_count; ++i)
      bstr_free(reinterpret_cast<BasicString **>(elements)[i]);
  std::free(elements);
  a->storage = ArrayDescriptor{};
  a->dimensions = 0;
}

// DIM, REDIM and REDIM PRESERVE: `bounds` holds a (lower, upper) pair per dimension.
// DIM of a dimensioned array does nothing when the array is static (its storage exists
// once) and is error 10 when it is dynamic; REDIM of a static array is error 10. Bounds in
// the wrong order are error 9, storage beyond 2 GB or not to be had error 7; the array is
// left as it was then. PRESERVE keeps the elements whose subscripts the old and the new
// bounds share; it may change only the last dimension (else error 9).
enum TarnDimKind : uint32_t { TARN_DIM = 0, TARN_REDIM = 1, TARN_REDIM_PRESERVE = 2 };
inline void tarn_dim_bounds(TarnArray *a, uint32_t element_size, uint32_t kind, int32_t n,
                            const int32_t *bounds) {
  if (rt_error_pending()) return;
  const bool dynamic = a->flags & TARN_ARRAY_DYNAMIC;
  if (kind == TARN_DIM && a->dimensions) {
    if (dynamic) rt_error(ERR_DUPLICATE_DEFINITION);
    return;
  }
  if (kind != TARN_DIM && !dynamic) {
    rt_error(ERR_DUPLICATE_DEFINITION);
    return;
  }
  const uint32_t step =
      (a->flags & TARN_ARRAY_STRINGS) ? uint32_t(sizeof(BasicString *)) : element_size;
  TarnBound bound[TARN_MAX_DIMENSIONS];
  uint64_t total = 1;
  for (int32_t k = 0; k < n; ++k) {
    const int64_t count = int64_t{bounds[2 * k + 1]} - bounds[2 * k] + 1;
    if (count <= 0) {
      rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
      return;
    }
    bound[k] = {bounds[2 * k], uint32_t(count)};
    total *= uint64_t(count);
    if (total * step > UINT32_MAX / 2) {
      rt_error(ERR_OUT_OF_MEMORY);
      return;
    }
  }
  const bool preserve = kind == TARN_REDIM_PRESERVE && a->dimensions;
  if (preserve) {
    bool same = a->dimensions == n;
    for (int32_t k = 0; same && k + 1 < n; ++k)
      same = a->bound[k].lower == bound[k].lower && a->bound[k].count == bound[k].count;
    if (!same) {
      rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
      return;
    }
  }
  auto *elements = static_cast<uint8_t *>(std::calloc(size_t(total), step));
  if (!elements) {
    rt_error(ERR_OUT_OF_MEMORY);
    return;
  }
  if (a->flags & TARN_ARRAY_STRINGS)
    for (uint64_t i = 0; i < total; ++i)
      reinterpret_cast<BasicString **>(elements)[i] = bstr_new(0, 0);
  if (preserve) {
    // The slabs of the last subscripts both bounds hold move over whole: the dimensions
    // before the last are the same, so each slab is one run of elements in both.
    const uint64_t slab = total / bound[n - 1].count;
    const int64_t old_low = a->bound[n - 1].lower, new_low = bound[n - 1].lower;
    const int64_t low = std::max(old_low, new_low);
    const int64_t high = std::min(old_low + a->bound[n - 1].count, new_low + bound[n - 1].count);
    if (high > low) {
      const uint64_t from = uint64_t(low - old_low) * slab, to = uint64_t(low - new_low) * slab;
      const uint64_t count = uint64_t(high - low) * slab;
      if (a->flags & TARN_ARRAY_STRINGS) {
        auto **old_strings = reinterpret_cast<BasicString **>(a->storage.elements);
        auto **new_strings = reinterpret_cast<BasicString **>(elements);
        for (uint64_t i = 0; i < count; ++i) std::swap(old_strings[from + i], new_strings[to + i]);
      } else {
        std::memcpy(elements + to * step, a->storage.elements + from * step, count * step);
      }
    }
  }
  tarn_array_release(a);
  a->storage.elements = elements;
  a->storage.flags = ARRAY_DIMENSIONED | (dynamic ? 0u : uint32_t{ARRAY_STATIC});
  a->storage.lower_bound = bound[0].lower;
  a->storage.element_count = uint32_t(total);
  a->storage.element_step = step;
  a->storage.guard = nullptr;
  a->dimensions = n;
  for (int32_t k = 0; k < n; ++k) a->bound[k] = bound[k];
}
template <typename... B>
inline void tarn_dim(TarnArray *a, uint32_t element_size, uint32_t kind, B... bounds) {
  const int32_t pairs[] = {int32_t(bounds)...};
  tarn_dim_bounds(a, element_size, kind, int32_t(sizeof...(B) / 2), pairs);
}

// ERASE: a static array's elements become 0 and ""; a dynamic array is freed and must be
// dimensioned again before its next use.
inline void tarn_erase(TarnArray *a) {
  if (!a->dimensions) return;
  if (a->flags & TARN_ARRAY_DYNAMIC) {
    tarn_array_release(a);
    return;
  }
  if (a->flags & TARN_ARRAY_STRINGS) {
    for (uint32_t i = 0; i < a->storage.element_count; ++i)
      bstr_set(reinterpret_cast<BasicString **>(a->storage.elements)[i], blank_string);
  } else {
    std::memset(a->storage.elements, 0, size_t(a->storage.element_count) * a->storage.element_step);
  }
}

// LBOUND and UBOUND: dimension 1 and up; error 9 beyond the array's dimensions or while it
// is not dimensioned.
inline int32_t tarn_bound(const TarnArray *a, int32_t dimension, bool upper) {
  if (dimension < 1 || dimension > a->dimensions) {
    rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
    return 0;
  }
  const TarnBound &b = a->bound[dimension - 1];
  return upper ? int32_t(int64_t{b.lower} + b.count - 1) : b.lower;
}

// PALETTE USING array[(element)]: the runtime reads an array from its first element, so the
// elements from `first` on (null: the whole array) go to it as an array of their own.
inline void tarn_palette_using(TarnArray *a, const void *first, int32_t element_bits) {
  if (rt_error_pending()) return;
  if (!a->dimensions) {
    rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
    return;
  }
  ArrayDescriptor part = a->storage;
  if (first) {
    const auto skipped =
        uint32_t((static_cast<const uint8_t *>(first) - part.elements) / part.element_step);
    part.elements = const_cast<uint8_t *>(static_cast<const uint8_t *>(first));
    part.lower_bound += int32_t(skipped);
    part.element_count -= skipped;
  }
  rt_palette_using(&part, element_bits);
}

// Arguments passed by reference that are not variables: a numeric argument lives in a C++
// temporary until the call's statement ends; a string argument is a permanent copy, so
// the routine may change or pass on its parameter without touching the caller's strings.
template <typename T>
T *tarn_argument(T &&value) {
  return &value;
}
struct TarnStringArgument {
  BasicString *text;
  explicit TarnStringArgument(BasicString *value) : text(bstr_new(0, 0)) { bstr_set(text, value); }
  ~TarnStringArgument() { bstr_free(text); }
  TarnStringArgument(const TarnStringArgument &) = delete;
  TarnStringArgument &operator=(const TarnStringArgument &) = delete;
};

// A STRING * n variable, element or TYPE field passed to a string parameter: the routine
// gets a variable-length string holding its text, and what the routine leaves there comes
// back fitted to n (padded with spaces or cut) once the call returns.
struct TarnFixedArgument {
  uint8_t *bytes;
  uint32_t length;
  BasicString *text;
  TarnFixedArgument(uint8_t *at, uint32_t n) : bytes(at), length(n), text(bstr_new(0, 0)) {
    bstr_set(text, bstr_new_fixed(bytes, length, 1));
  }
  ~TarnFixedArgument() {
    BasicString *fixed = bstr_new_fixed(bytes, length, 1);
    bstr_set(fixed, text);
    bstr_free(fixed);
    bstr_free(text);
  }
  TarnFixedArgument(const TarnFixedArgument &) = delete;
  TarnFixedArgument &operator=(const TarnFixedArgument &) = delete;
};
// A number in a TYPE field goes by reference through a copy: TYPE records are packed as the
// dialect packs them, so a field may lie at any address and no C++ pointer of its type may
// point at it. The copy is read from the field here and written back when the cell ends
// (after the call, READ or INPUT that changed it).
template <typename T>
struct TarnFieldCell {
  void *field;
  T value;
  explicit TarnFieldCell(void *at) : field(at) { std::memcpy(&value, field, sizeof(T)); }
  ~TarnFieldCell() { std::memcpy(field, &value, sizeof(T)); }
  T *cell() { return &value; }
  TarnFieldCell(const TarnFieldCell &) = delete;
  TarnFieldCell &operator=(const TarnFieldCell &) = delete;
};
// Assignment to a number in a TYPE field (as tarn_store: not while an error is pending).
template <typename T, typename V>
inline void tarn_store_field(void *field, V value) {
  if (pending_error.load(std::memory_order_relaxed)) return;
  const T v = T(value);
  std::memcpy(field, &v, sizeof(T));
}
// SWAP of two numbers or records where one lies in a packed TYPE: their bytes.
inline void tarn_swap_bytes(void *a, void *b, size_t n) {
  if (rt_error_pending() || a == b) return;
  uint8_t held[256];
  for (size_t done = 0; done < n; done += sizeof held) {
    const size_t k = std::min(sizeof held, n - done);
    std::memcpy(held, static_cast<uint8_t *>(a) + done, k);
    std::memmove(static_cast<uint8_t *>(a) + done, static_cast<uint8_t *>(b) + done, k);
    std::memcpy(static_cast<uint8_t *>(b) + done, held, k);
  }
}

inline void tarn_swap_strings(BasicString *a, BasicString *b) {
  BasicString *held = bstr_new(0, 0);
  bstr_set(held, a);
  bstr_set(a, b);
  bstr_set(b, held);
  bstr_free(held);
}

// A numeric assignment: a statement whose value raised an error leaves its target as it
// was (RESUME NEXT goes on with the old value).
template <typename T, typename V>
inline void tarn_store(T &target, V value) {
  // pending_error is written on the program thread only: a relaxed load is enough, and
  // lets the compiler keep a loop's variables in registers.
  if (!pending_error.load(std::memory_order_relaxed)) target = T(value);
}

// A string assignment, likewise: the value's temporary is freed with the statement's.
inline void tarn_store_string(BasicString *target, BasicString *value) {
  if (!pending_error.load(std::memory_order_relaxed)) bstr_set(target, value);
}

// A string literal of the program text: a read-only temporary.
#define LIT(text) bstr_from_text(text, int32_t(sizeof(text) - 1))

// ---- numbers -------------------------------------------------------------------------------
inline int16_t tarn_truth(bool b) { return b ? -1 : 0; }

inline int16_t tarn_overflow16() {
  rt_error(ERR_OVERFLOW);
  return 0;
}
inline int32_t tarn_overflow32() {
  rt_error(ERR_OVERFLOW);
  return 0;
}
inline int16_t tarn_fit16(int32_t r) {
  return r < -32768 || r > 32767 ? tarn_overflow16() : int16_t(r);
}
inline int16_t tarn_add16(int32_t a, int32_t b) { return tarn_fit16(a + b); }
inline int16_t tarn_sub16(int32_t a, int32_t b) { return tarn_fit16(a - b); }
inline int16_t tarn_mul16(int32_t a, int32_t b) { return tarn_fit16(a * b); }
inline int16_t tarn_neg16(int32_t a) { return tarn_fit16(-a); }
inline int16_t tarn_to16(int32_t a) { return tarn_fit16(a); }
inline int32_t tarn_add32(int32_t a, int32_t b) {
  int32_t r;
  return __builtin_add_overflow(a, b, &r) ? tarn_overflow32() : r;
}
inline int32_t tarn_sub32(int32_t a, int32_t b) {
  int32_t r;
  return __builtin_sub_overflow(a, b, &r) ? tarn_overflow32() : r;
}
inline int32_t tarn_mul32(int32_t a, int32_t b) {
  int32_t r;
  return __builtin_mul_overflow(a, b, &r) ? tarn_overflow32() : r;
}
inline int32_t tarn_neg32(int32_t a) { return a == INT32_MIN ? tarn_overflow32() : -a; }

// Integer division and MOD: division by zero is error 11; the quotient goes towards zero
// and the remainder takes the dividend's sign.
inline int32_t tarn_idiv32(int32_t a, int32_t b) {
  if (b == 0) {
    rt_error(ERR_DIVISION_BY_ZERO);
    return 0;
  }
  if (a == INT32_MIN && b == -1) return tarn_overflow32();
  return a / b;
}
inline int32_t tarn_mod32(int32_t a, int32_t b) {
  if (b == 0) {
    rt_error(ERR_DIVISION_BY_ZERO);
    return 0;
  }
  if (b == -1) return 0;
  return a % b;
}
inline int16_t tarn_idiv16(int32_t a, int32_t b) { return tarn_fit16(tarn_idiv32(a, b)); }
inline int16_t tarn_mod16(int32_t a, int32_t b) { return int16_t(tarn_mod32(a, b)); }

// Conversions to integers: to the nearest, ties to the even neighbour; error 6 outside.
inline int16_t tarn_round16(long double v) {
  long double r = std::nearbyint(v);
  if (!(r >= -32768.0L && r <= 32767.0L)) return tarn_overflow16();
  return int16_t(r);
}
inline int32_t tarn_round32(long double v) {
  long double r = std::nearbyint(v);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) return tarn_overflow32();
  return int32_t(r);
}
// Storing into SINGLE and DOUBLE: error 6 when the value is beyond the type's range.
inline float tarn_single(long double v) {
  if (std::fabs(v) > FLT_MAX && std::isfinite(v)) {
    rt_error(ERR_OVERFLOW);
    return 0;
  }
  return float(v);
}
inline double tarn_double(long double v) {
  if (std::fabs(v) > DBL_MAX && std::isfinite(v)) {
    rt_error(ERR_OVERFLOW);
    return 0;
  }
  return double(v);
}
// SINGLE and DOUBLE expressions are computed in DOUBLE, _FLOAT ones in extended precision.
inline float tarn_single(double v) {
  if (std::fabs(v) > FLT_MAX && std::isfinite(v)) {
    rt_error(ERR_OVERFLOW);
    return 0;
  }
  return float(v);
}
inline double tarn_double(double v) {
  if (std::isinf(v)) {
    rt_error(ERR_OVERFLOW);
    return 0;
  }
  return v;
}
inline double tarn_divide(double a, double b) {
  if (b == 0) {
    rt_error(ERR_DIVISION_BY_ZERO);
    return 0;
  }
  return a / b;
}
inline double tarn_power(double a, double b) {
  if (a < 0 && b != std::floor(b)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  if (a == 0 && b < 0) {
    rt_error(ERR_DIVISION_BY_ZERO);
    return 0;
  }
  return std::pow(a, b);
}
inline long double tarn_divide(long double a, long double b) {
  if (b == 0) {
    rt_error(ERR_DIVISION_BY_ZERO);
    return 0;
  }
  return a / b;
}
// ^: a negative base needs a whole exponent (error 5); zero to a negative power is a
// division by zero.
inline long double tarn_power(long double a, long double b) {
  if (a < 0 && b != std::floor(b)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  if (a == 0 && b < 0) {
    rt_error(ERR_DIVISION_BY_ZERO);
    return 0;
  }
  return std::pow(a, b);
}
inline int16_t tarn_abs16(int32_t a) { return tarn_fit16(a < 0 ? -a : a); }
inline int32_t tarn_abs32(int32_t a) { return a < 0 ? tarn_neg32(a) : a; }
inline long double tarn_fabs(long double a) { return std::fabs(a); }
inline int16_t tarn_sign(long double a) { return a > 0 ? 1 : a < 0 ? -1 : 0; }
inline long double tarn_floor(long double a) { return std::floor(a); }
inline long double tarn_trunc(long double a) { return std::trunc(a); }
inline long double tarn_sqr(long double a) {
  if (a < 0) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  return std::sqrt(a);
}
inline long double tarn_sin(long double a) { return std::sin(a); }
inline long double tarn_cos(long double a) { return std::cos(a); }
inline long double tarn_tan(long double a) { return std::tan(a); }
inline long double tarn_atn(long double a) { return std::atan(a); }
inline long double tarn_exp_single(long double a) { return rt_exp_single(double(a)); }
inline long double tarn_exp_double(long double a) { return rt_exp_double(a); }
inline long double tarn_log(long double a) { return rt_log(double(a)); }

// ON n GOTO / GOSUB: n outside 0..255 is error 5; outside the list it falls through.
inline int32_t tarn_on_choice(int32_t n) {
  if (n < 0 || n > 255) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  return n;
}
// ON TIMER([slot,] seconds) GOSUB: an interval of more than 0 and at most a day (86400 s);
// anything else is error 5.
inline void tarn_on_timer(int32_t slot, double seconds, int32_t handler) {
  if (rt_error_pending()) return;
  if (!(seconds > 0 && seconds <= 86400)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  rt_on_timer(slot, seconds, handler, 0);
}
// ERROR n: 1 to 255.
inline void tarn_error(int32_t n) { rt_error(n >= 1 && n <= 255 ? n : ERR_ILLEGAL_FUNCTION_CALL); }

// ---- PRINT ---------------------------------------------------------------------------------
// A string item first asks for a new line when it does not fit in the rest of the row.
inline void print_item(BasicString *text) {
  rt_print_fit(text);
  rt_print(text, 0);
}
// A number prints as its STR$ text (a leading space or minus sign) and one space after.
inline void print_number(BasicString *text) {
  print_item(text);
  rt_print(space_string, 0);
}
inline void print_end_line() { rt_print(blank_string, 1); }

// ---- INPUT ---------------------------------------------------------------------------------
// The window's line editor, or standard input for a console program.
inline void tarn_input(int32_t count, int32_t end_line) {
  if (dest_image && dest_image->is_console)
    console_input(count, end_line);
  else
    rt_input(count, end_line);
}

// ---- files --------------------------------------------------------------------------------
// A file position, record number or length: 64 bits, rounded to the even neighbour; one
// beyond 64 bits (or NaN) becomes -1, which the file statements refuse.
inline int64_t tarn_position(long double v) {
  if (!(v > -9.2e18L && v < 9.2e18L)) return -1;
  return int64_t(std::nearbyint(v));
}
// PRINT #n: the items as PRINT shows them (a number with one space after it), zones and the
// line end (CR LF) in the file.
inline void print_file_item(int32_t n, BasicString *text) { rt_print_file(n, text, 0, 0, 0); }
inline void print_file_number(int32_t n, BasicString *text) { rt_print_file(n, text, 1, 0, 0); }
inline void print_file_next_zone(int32_t n) { rt_print_file(n, nullptr, 0, 1, 0); }
inline void print_file_end_line(int32_t n) { rt_print_file(n, nullptr, 0, 0, 1); }
// PRINT #n, USING: the text built goes to the file (nothing when a value failed).
inline void print_using_file_end(PrintUsingStatement *u, int32_t n, int32_t newline) {
  rt_print_file(n, u->output, 0, 0, newline);
  bstr_free(u->output);
  bstr_free(u->format);
  u->output = nullptr;
  u->format = nullptr;
}
// WRITE [#n,] items: strings in quotes, numbers without their leading space, commas between
// and the line ended after the last; to_file 0 writes on the screen.
inline void tarn_write_piece(int32_t n, int32_t to_file, BasicString *text, int32_t line_end) {
  if (to_file)
    rt_print_file(n, text, 0, 0, line_end);
  else
    rt_print(text, line_end);
}
inline void tarn_write_end(int32_t n, int32_t to_file) {
  tarn_write_piece(n, to_file, blank_string, 1);
}
inline void tarn_write_after(int32_t n, int32_t to_file, int32_t last) {
  if (last)
    tarn_write_end(n, to_file);
  else
    tarn_write_piece(n, to_file, LIT(","), 0);
}
inline void tarn_write_string(int32_t n, int32_t to_file, BasicString *text, int32_t last) {
  tarn_write_piece(n, to_file, LIT("\""), 0);
  tarn_write_piece(n, to_file, text, 0);
  tarn_write_piece(n, to_file, LIT("\""), 0);
  tarn_write_after(n, to_file, last);
}
inline void tarn_write_number(int32_t n, int32_t to_file, BasicString *text, int32_t last) {
  tarn_write_piece(n, to_file, rt_ltrim(text), 0);
  tarn_write_after(n, to_file, last);
}

// ---- devices -------------------------------------------------------------------------------
// LPRINT: PRINT's items onto the printer page (a number with one space after it).
inline void lprint_item(BasicString *text) { rt_lprint(text, 0); }
inline void lprint_number(BasicString *text) {
  rt_lprint(text, 0);
  rt_lprint(space_string, 0);
}
inline void lprint_end_line() { rt_lprint(blank_string, 1); }
// LPRINT USING: the text built goes to the page; after a failed value, what was built
// before it is printed still (as PRINT USING shows it), without the line end.
inline void tarn_lprint_using_end(PrintUsingStatement *u, int32_t newline) {
  const uint32_t error = pending_error.load(std::memory_order_relaxed);
  pending_error.store(0, std::memory_order_relaxed);
  rt_lprint(u->output, error ? 0 : newline);
  pending_error.store(error, std::memory_order_relaxed);
  bstr_free(u->output);
  bstr_free(u->format);
  u->output = nullptr;
  u->format = nullptr;
}

// Graphics GET and PUT read and write the array's bytes from an element on: the storage
// descriptor goes to the runtime with that element's place in it (first null: the first
// element). An array not dimensioned is error 9.
inline ArrayDescriptor *tarn_image_array(TarnArray *a, const void *first, int32_t *index) {
  if (!a->dimensions) {
    rt_error(ERR_SUBSCRIPT_OUT_OF_RANGE);
    return nullptr;
  }
  const auto skipped =
      first ? (static_cast<const uint8_t *>(first) - a->storage.elements) / a->storage.element_step
            : 0;
  *index = int32_t(int64_t{a->storage.lower_bound} + skipped);
  return &a->storage;
}
inline void tarn_get_image(float x1, float y1, float x2, float y2, TarnArray *a, const void *first,
                           int32_t passed) {
  if (rt_error_pending()) return;
  int32_t index = 0;
  if (ArrayDescriptor *d = tarn_image_array(a, first, &index))
    rt_get_image(x1, y1, x2, y2, d, index, 0, passed);
}
inline void tarn_put_image(float x, float y, TarnArray *a, const void *first, int32_t action,
                           int32_t options) {
  if (rt_error_pending()) return;
  int32_t index = 0;
  if (ArrayDescriptor *d = tarn_image_array(a, first, &index))
    rt_put_image(x, y, d, index, action, 0, options);
}

// ---- DATA and READ -------------------------------------------------------------------------
struct TarnDataItem {
  const char *text;
  int32_t length;
};
extern const TarnDataItem tarn_data_items[];
extern const int32_t tarn_data_count;
inline int32_t tarn_data_position = 0;  // the next item READ takes; RESTORE sets it back

inline const TarnDataItem *tarn_data_next() {
  if (rt_error_pending()) return nullptr;
  if (tarn_data_position >= tarn_data_count) {
    rt_error(ERR_OUT_OF_DATA);
    return nullptr;
  }
  return &tarn_data_items[tarn_data_position++];
}
inline void tarn_read_string(BasicString *target) {
  const TarnDataItem *item = tarn_data_next();
  if (item) bstr_set(target, bstr_from_text(item->text, item->length));
}
// A number item is checked with INPUT's field rules: anything else is a syntax error.
template <typename T>
void tarn_read_number(T *target) {
  const TarnDataItem *item = tarn_data_next();
  if (!item) return;
  uint32_t bits = sizeof(T) == 2   ? 16u
                  : sizeof(T) == 4 ? (std::is_floating_point_v<T> ? INPUT_FLOAT | 32u : 32u)
                  : sizeof(T) == 8 ? INPUT_FLOAT | 64u
                                   : INPUT_FLOAT | 256u;
  InputFieldValue value{0, 0};
  if (!input_field_check(reinterpret_cast<const uint8_t *>(item->text), item->length, bits, -1,
                         &value)) {
    rt_error(ERR_SYNTAX);
    return;
  }
  if constexpr (std::is_floating_point_v<T>)
    *target = T(value.real);
  else
    *target = T(value.bits);
}
