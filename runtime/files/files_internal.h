// Internal to the file layer: the open-file records, the file-number map, the low layer
// over the host's files and serial ports, and the helpers the BASIC statements share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"

// Low-layer result codes.
enum FileResult : int {
  FILE_OK = 0,
  FILE_SHORT_WRITE = -1,
  FILE_NO_RECORD = -2,
  FILE_WRONG_DIRECTION = -3,
  FILE_NEGATIVE = -4,
  FILE_NOT_FOUND = -5,
  FILE_PATH_NOT_FOUND = -6,
  FILE_ACCESS_DENIED = -7,
  FILE_DEVICE_FAILED = -8,
  FILE_IO_ERROR = -9,
  FILE_END = -10,
  FILE_BAD_COM_NAME = -11,
  FILE_DISK_FULL = -12,
};

enum FileMode : uint8_t {
  MODE_RANDOM = 1,
  MODE_BINARY = 2,
  MODE_INPUT = 3,
  MODE_OUTPUT = 4,  // APPEND is stored as OUTPUT
};

// Creation kinds of file_open_low.
enum FileCreation : int {
  CREATE_NEVER = 0,     // the file must exist
  CREATE_ALWAYS = 1,    // open or create
  CREATE_EMPTY = 2,     // open or create, then empty it
  CREATE_FALLBACK = 3,  // open or create; on failure retry read-only, then write-only
};

// Serial settings as a "COM" name gives them.
struct ComSettings {
  int32_t port;
  int32_t baud;
  uint8_t parity;  // 'N', 'E', 'O', 'S', 'M', or 'P' for PE
  uint8_t data_bits;
  uint8_t stop_bits;  // 10, 15, 20
  uint8_t ascii_mode, line_feed, rts_off;
  int32_t cd_ms, cs_ms, ds_ms, op_ms;
};
// 0: not a serial port name; 1: a valid one (settings filled); FILE_BAD_COM_NAME.
int com_name_parse(const uint8_t *name, size_t length, ComSettings *settings);

struct LockedRange {
  int64_t first, last;
};

struct FileRecord {
  uint64_t serial;
  uint8_t open;
  uint8_t can_read, can_write;
  uint8_t deny_read, deny_write;
  int64_t position;
  uint8_t at_end;
  int32_t file_number;
  uint8_t mode;
  int64_t record_length;
  uint8_t *record_buffer;  // RANDOM only, record_length bytes
  std::vector<BasicString *> field_strings;
  int64_t column;
  ComSettings com;    // com.port 0 for an ordinary file
  int64_t last_read;  // bytes the last read delivered
  // Host side.
  int fd;
  bool seekable;
  // Read-ahead of sequential input: file bytes [ahead_start, ahead_start + ahead_length).
  std::vector<uint8_t> ahead;
  int64_t ahead_start, ahead_length;
  // Write-behind of sequential output: bytes waiting to be written at behind_start.
  std::vector<uint8_t> behind;
  int64_t behind_start;
  std::vector<LockedRange> locks;  // LOCKs taken through this record
};

constexpr int32_t FILE_NUMBER_LIMIT = 1 << 20;  // the largest BASIC file number
constexpr int64_t FILE_BUFFER_SIZE = 65536;     // read-ahead and write-behind

// ---- table and map (file_table.cpp) --------------------------------------------------------
// The record of an index, or nullptr when it names no open record.
FileRecord *file_record(int32_t index);
// A new zeroed record with a fresh serial (open flag set); returns its index.
int32_t file_record_take();
void file_record_release(int32_t index);
// Record index bound to BASIC number n, or -1 (never grows the map).
int32_t file_number_lookup(int32_t n);
void file_number_bind(int32_t n, int32_t index);  // n is within 1..FILE_NUMBER_LIMIT
void file_number_unbind(int32_t n);
// The open record of file number n for a BASIC statement; raises 52 and returns nullptr
// when n < 1 or nothing is bound.
FileRecord *file_for_number(int32_t n);

// ---- low layer (file_low.cpp, file_serial.cpp) ---------------------------------------------
// Opens name (host form) and returns the record index, or a negative result code.
int32_t file_open_low(const std::string &name, int access, int deny, int kind);
// Flushes and closes; returns the result of the final flush.
int file_close_low(int32_t index);
int file_read_low(FileRecord *f, int64_t position, uint8_t *buffer, int64_t count);
int file_write_low(FileRecord *f, int64_t position, const uint8_t *bytes, int64_t count);
int file_seek_low(FileRecord *f, int64_t position);
int64_t file_size_low(FileRecord *f);
int file_at_end(FileRecord *f);
int file_lock_low(FileRecord *f, int64_t first, int64_t last);
int file_unlock_low(FileRecord *f, int64_t first, int64_t last);
// Writes what sequential output holds back.
int file_flush(FileRecord *f);
// Drops the read-ahead (after writes, seeks and locks).
void file_drop_ahead(FileRecord *f);
// Sequential output: appends at the position, held back in the write-behind buffer.
int file_write_sequential(FileRecord *f, const uint8_t *bytes, int64_t count);
// Sequential input: the next byte (0..255), SEQ_END at the end of the file or at a
// Ctrl-Z (which stays unread and sets at_end), or a negative result code below SEQ_END.
constexpr int SEQ_END = -100;
int file_next_byte(FileRecord *f);
// Puts back the byte just read.
void file_back_byte(FileRecord *f);
// The sequential input bytes waiting from the position on (reading the next piece when
// none wait); *count 0 at the end of the file. Consuming them is moving the position.
int file_input_span(FileRecord *f, const uint8_t **bytes, int64_t *count);

// Serial ports (file_serial.cpp).
int serial_open(FileRecord *f);
int serial_read(FileRecord *f, uint8_t *buffer, int64_t count, bool wait_for_all, int64_t *got);
int serial_write(FileRecord *f, const uint8_t *bytes, int64_t count);

// ---- BASIC layer helpers -----------------------------------------------------------------
// Raises the BASIC error for a failed read, write or seek (nothing for 0 and FILE_END);
// returns true when one was raised.
bool file_raise(int code);
// Negative file numbers belong to network connections; the statements that have no meaning
// for a connection (FIELD records, INPUT$) take them for bad numbers (52).
void files_network_number(int32_t n);

// ---- sequential input (sequential_input.cpp) -----------------------------------------------
// A byte source for the INPUT # readers: next() gives 0..255, SEQ_END, or an error code.
struct ByteSource {
  int (*next)(void *context);
  void (*back)(void *context);
  void *context;
};
// Assigns bytes to a string (program strings through bstr_set).
void file_assign_bytes(BasicString *target, const uint8_t *bytes, size_t length);

// ---- the number reader (number_reader.cpp) --------------------------------------------------
struct NumberField {
  bool integer;  // read from &H or &O: bits holds the 64-bit value
  uint64_t bits;
  double value;  // decimal numbers
};
// Reads one INPUT # number field with its separator. Returns 0, ERR_INPUT_PAST_END,
// ERR_OVERFLOW or the BASIC error of a read failure.
int32_t number_field_read(const ByteSource &source, NumberField *field);
// Stores the field into a target of the given type; ERR_OVERFLOW when out of range.
int32_t number_field_store(const NumberField &field, int32_t type, void *target);

// ---- FIELD (field.cpp) -------------------------------------------------------------------------
// Refreshes every string bound to the record's buffer.
void field_refresh(FileRecord *f);

// ---- names (file_open.cpp) ----------------------------------------------------------------------
// The host form of a BASIC file name ("\" becomes "/"); 0, or ERR_BAD_FILE_NAME for an
// empty name or one holding a NUL byte.
int32_t file_host_name(const BasicString *name, std::string *host);
