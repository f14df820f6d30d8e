// Operating-system services: running other programs (SHELL), files and folders by name
// (KILL, NAME, MKDIR, RMDIR, CHDIR, FILES), environment variables, the text clipboard,
// CHAIN to another program with the screen carried over, and the desktop (capture, click,
// typing). Everything runs on the program thread and does nothing while an error is
// pending.
//
// Names: "\" becomes "/"; a name holding a NUL byte is refused (64). Wildcards are the DOS
// ones, * and ?, matched by the runtime itself without regard to letter case; every other
// character ([, {, ~, \) is plain.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/values/values.h"

// ---- SHELL (shell.cpp) ------------------------------------------------------------------
// Commands run through /bin/sh -c. Shown forms share the terminal's standard input; hidden
// ones read /dev/null. Waiting forms hold the display while the child runs and give its
// exit code (128 + the signal for a child killed by one); a wait ends early when the
// process shuts down.
constexpr int32_t SHELL_NO_WAIT = 1, SHELL_HIDDEN = 1, SHELL_COMMAND_GIVEN = 2;
int64_t rt_shell_wait(BasicString *command);
int64_t rt_shell_hidden_wait(BasicString *command);
void rt_shell(BasicString *command, int32_t given);
void rt_shell_hidden(BasicString *command, int32_t flags);         // bit 0 no-wait, bit 1 given
void rt_shell_nowait(BasicString *command, int32_t flags);         // bit 0 hidden, bit 1 given
void rt_shell_nowait_hidden(BasicString *command, int32_t flags);  // bit 1 given

// ---- files and folders (file_names.cpp, files_listing.cpp) ------------------------------
void rt_kill(BasicString *spec);
void rt_name(BasicString *old_name, BasicString *new_name);
void rt_chdir(BasicString *path);
void rt_mkdir(BasicString *path);
void rt_rmdir(BasicString *path);
void rt_files(BasicString *spec, int32_t given);
// DOS wildcard match of a name against a pattern (* and ?, letter case ignored; "*.*"
// and "*" match every name).
bool dos_name_match(const std::string &pattern, const std::string &name);
// The FILES column text of one name: an 8.3 name upper-cased as base padded to 8, dot,
// extension (12 columns); any other name upper-cased as it is.
std::string files_column_name(const std::string &name);

// ---- environment (environment.cpp) ------------------------------------------------------
BasicString *rt_environ_name(BasicString *name);
BasicString *rt_environ_index(int32_t n);
// ENVIRON "NAME=value": sets, replaces, or with an empty value removes; 5 without "=" or
// with an empty name.
void rt_environ_set(BasicString *entry);

// ---- clipboard (clipboard.cpp) ----------------------------------------------------------
// Text bytes 128 and up are code page 437 characters; other programs see Unicode.
void rt_clipboard_set(BasicString *text);
BasicString *rt_clipboard_get();
std::string cp437_to_utf8(const std::string &bytes);
std::string utf8_to_cp437(const std::string &utf8);  // unknown characters become '?'

// ---- CHAIN (chain.cpp, chain_state.cpp, chain_common.cpp) -----------------------------
void rt_chain(BasicString *name);
void rt_chain_resume();
// COMMON across CHAIN: the chaining program puts its COMMON variables' values in the order
// they are declared, just before rt_chain; the chained program takes them in its own
// declaration order once rt_chain_resume has run. kind is the translator's own type code; a
// value is taken only when its kind and size equal the next one put, and after the first
// that does not, nothing more is taken (the two programs' lists differ from there on).
void rt_common_put(int32_t kind, const void *bytes, int32_t size);
void rt_common_put_string(const BasicString *value);
bool rt_common_take(int32_t kind, void *bytes, int32_t size);
// Assigns the next value to the string variable (a fixed-length one keeps its length).
bool rt_common_take_string(BasicString *target);
// The program files a CHAIN name stands for: executable (path part), the arguments that
// follow it, and the source file name; folder is the folder part ("" when none), ending
// in '/'.
struct ChainNames {
  std::string folder;
  std::string executable;
  std::string arguments;
  std::string source;
};
ChainNames chain_names(const std::string &name);
// The tag that marks a CHAIN state file name on the command line.
constexpr const char *CHAIN_TAG = "(unique-tag:=/@*$+-)";
// The state file: written from the current screen; read back and checked as a whole
// before anything changes. chain_state_apply returns false (nothing changed) for a file
// that is short, corrupt or does not agree with the pages it would fill.
std::string chain_state_write(const std::string &folder);
bool chain_state_apply(const uint8_t *bytes, size_t length, std::string *folder);
// Largest state file the resume reads.
constexpr size_t CHAIN_STATE_LIMIT = size_t(256) << 20;

// ---- desktop (desktop.cpp) --------------------------------------------------------------
// passed 1: the rectangle was given. Returns a new 32-bit image's handle, or 0 with 5 for
// a rectangle with nothing inside the desktop.
int32_t rt_screen_image(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t passed);
void rt_screen_click(int32_t x, int32_t y);
void rt_screen_print(BasicString *text);

// The working directory for an executable path: the path up to its last '/' or '\'
// (separator removed) or up to and including a ':' met first from the end; the whole path
// when it has neither.
std::string executable_folder(const std::string &path);
