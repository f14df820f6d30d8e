// Files and devices: BASIC file numbers over operating-system files and serial ports.
//
// Names: "\" in a name becomes "/"; a name holding a NUL byte is refused (64). Where a
// folder or file of the name does not exist exactly as written, an existing entry that
// differs only in letter case is used; new files get the name as written.
// Serial ports: "COMn:options" opens the n-th serial device. The LF option is accepted
// and stored but changes nothing (PRINT # always ends lines with CR LF); the port always
// runs in raw mode (ASC only marks the record; input stops at Ctrl-Z in any case).
// Sequential output is held back in a buffer and written when it fills, at CLOSE, at any
// other access to the file and on every exit path; CLOSE reports a failed final write.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/values/values.h"

// CLOSE without arguments: closes every open file (END and the exit path).
void files_close_all();

// Whether this program has the file at host_name open under any file number (KILL).
bool files_host_file_open(const std::string &host_name);

// Called by bstr_free for a string that is bound to a record buffer by FIELD: unhooks the
// string from its binding record before the descriptor is recycled.
void field_binding_detach(BasicString *s);

// Called by LSET, RSET and the MID$ statement after they changed a string that has a
// field_binding: copies the string's bytes back into its record buffer.
void field_binding_write_back(BasicString *s);

// Called by bstr_set for a target with a field_binding: writes the value into the record
// buffer (padded with spaces or cut to the field's width) and returns true; false when the
// file was closed meanwhile (the binding is dropped and the assignment is an ordinary one).
// A temporary source is consumed only when true is returned.
bool field_binding_assign(BasicString *target, BasicString *source);

// ---- statements ----------------------------------------------------------------------------
// Every statement does nothing while an error is pending. n is the BASIC file number.
enum OpenMode : int32_t {
  OPEN_RANDOM = 1,  // 0 counts as RANDOM too
  OPEN_BINARY = 2,
  OPEN_INPUT = 3,
  OPEN_OUTPUT = 4,
  OPEN_APPEND = 5,
};
enum OpenAccess : int32_t {
  OPEN_ACCESS_NONE = 0,
  OPEN_ACCESS_READ_WRITE = 1,
  OPEN_ACCESS_READ = 2,
  OPEN_ACCESS_WRITE = 3
};
enum OpenLock : int32_t {
  OPEN_LOCK_NONE = 0,
  OPEN_LOCK_SHARED = 1,
  OPEN_LOCK_READ_WRITE = 2,
  OPEN_LOCK_READ = 3,
  OPEN_LOCK_WRITE = 4,
};
// OPEN name FOR mode [ACCESS a] [lock] AS #n [LEN = l]
void rt_open(BasicString *name, int32_t mode, int32_t access, int32_t lock, int32_t n, int64_t len,
             int32_t len_passed);
// OPEN mode$, #n, name [, l]
void rt_open_legacy(BasicString *mode, int32_t n, BasicString *name, int64_t len,
                    int32_t len_passed);
// CLOSE [#n]
void rt_close(int32_t n, int32_t n_passed);
int32_t rt_freefile();

// PRINT #n: the text, then one space (space flag), or a space and spaces to the next
// 14-column zone (zone flag), then CR LF (line-end flag).
void rt_print_file(int32_t n, BasicString *text, int32_t space, int32_t zone, int32_t line_end);
// LINE INPUT #n, s$ and INPUT #n, s$.
void rt_line_input_file(int32_t n, BasicString *target);
void rt_input_file_string(int32_t n, BasicString *target);
// INPUT #n, x: target points at a variable of the given type; unchanged on an error.
enum NumberTarget : int32_t {
  NUMBER_BYTE = 1,  // signed 8-bit
  NUMBER_UBYTE,
  NUMBER_INTEGER,  // 16-bit
  NUMBER_UINTEGER,
  NUMBER_LONG,  // 32-bit
  NUMBER_ULONG,
  NUMBER_INTEGER64,
  NUMBER_UINTEGER64,
  NUMBER_SINGLE,
  NUMBER_DOUBLE,
  NUMBER_FLOAT,  // long double
};
void rt_input_file_number(int32_t n, void *target, int32_t type);
// INPUT$(count [, #n])
BasicString *rt_input_chars(int32_t count, int32_t n, int32_t n_passed);

// GET / PUT #n, [position], variable (the variable's bytes). passed bit 1: the position.
void rt_get(int32_t n, int64_t position, void *bytes, int64_t length, int32_t passed);
void rt_put(int32_t n, int64_t position, const void *bytes, int64_t length, int32_t passed);
// GET / PUT of a variable-length string (length header in RANDOM files).
void rt_get_string(int32_t n, int64_t position, BasicString *s, int32_t passed);
void rt_put_string(int32_t n, int64_t position, BasicString *s, int32_t passed);
// GET / PUT #n [, record] of a FIELD record buffer.
void rt_get_record(int32_t n, int64_t record, int32_t passed);
void rt_put_record(int32_t n, int64_t record, int32_t passed);
// FIELD #n, w1 AS s1$, w2 AS s2$ ...: rt_field_begin(n), then rt_field per clause.
void rt_field_begin(int32_t n);
void rt_field(BasicString *s, int64_t width);

void rt_seek(int32_t n, int64_t position);  // SEEK #n, p
int64_t rt_seek_pos(int32_t n);             // SEEK(n)
int64_t rt_loc(int32_t n);
int64_t rt_lof(int32_t n);
int32_t rt_eof(int32_t n);
// LOCK / UNLOCK #n [, [a] [TO b]]; passed bit 1: a given, bit 2: b given.
void rt_lock(int32_t n, int64_t a, int64_t b, int32_t passed);
void rt_unlock(int32_t n, int64_t a, int64_t b, int32_t passed);

// BSAVE name, offset, length / BLOAD name [, offset] on the emulated memory at the current
// segment.
void rt_bsave(BasicString *name, int64_t offset, int64_t length);
void rt_bload(BasicString *name, int64_t offset, int32_t offset_passed);
// The DEF SEG segment BSAVE and BLOAD use (the program's data segment until DEF SEG sets
// another).
int32_t files_segment();
void files_set_segment(int32_t segment);

// ---- whole files (whole_file.cpp) ----------------------------------------------------------
// Reads a whole ordinary file by its BASIC name (the name rules above) into a new buffer
// (malloc; the caller frees it) of *size bytes. Returns 0, or -1 without raising an error
// when the name is bad, the file cannot be opened or read, is no ordinary file (a folder,
// a device, a serial port) or holds more than limit bytes.
int32_t file_read_whole(const BasicString *name, int64_t limit, uint8_t **data, int64_t *size);
