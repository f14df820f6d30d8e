// The operating-system layer: the few services the runtime needs from the host, each
// a small function with exactly the behaviour the runtime relies on. One implementation
// file per host (platform_posix.cpp here); nothing outside this folder calls the host.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- threads, sleeping, clocks -------------------------------------------------------
// Starts a detached thread running fn(). Returns false when the host refuses.
bool platform_thread_start(void (*fn)());
// Names the calling thread for the host's tools (ps, top, /proc/<pid>/task/*/comm); names
// longer than 15 bytes are cut. Does nothing on a host without thread names.
void platform_thread_set_name(const char *name);
// Sleeps ms milliseconds; 0 only yields the processor.
void platform_sleep_ms(int ms);
// Milliseconds elapsed since process start on a monotonic wall clock (never CPU time).
int64_t platform_elapsed_ms();
// Calendar time in whole seconds; -1 when unavailable.
int64_t platform_calendar_seconds();

struct LocalTime {
  int year, month, day;  // month 1..12, day 1..31
  int hour, minute, second;
  int weekday;  // 0 = Sunday
};
// Local broken-down time for calendar seconds t; false when unavailable.
bool platform_local_time(int64_t t, LocalTime *out);

// Test seam: replaces the elapsed clock and the calendar clock (nullptr restores the
// host's). The shipped program never installs one.
void platform_set_clock_source(int64_t (*elapsed_ms)(), int64_t (*calendar_seconds)());

// ---- process --------------------------------------------------------------------------
// Full path of the running executable ("" when it cannot be found).
std::string platform_executable_path();
// How the host's program files end: ".exe" on Windows, nothing elsewhere.
const char *platform_program_suffix();
// Changes the working directory; false on failure.
bool platform_chdir(const std::string &path);
// Number of entries in the process environment.
int platform_environment_count();
// Ends the process at once with the given exit code.
[[noreturn]] void platform_exit(int code);
// Requests from outside to end the program (end_requests_posix.cpp): SIGTERM, SIGINT and
// SIGHUP; on Windows the console's control events and the end of the session. Once
// watched, the first request is only noted (platform_end_requested turns true) for the
// main loop to end the program in order; a second one ends the process at once.
void platform_end_requests_watch();
bool platform_end_requested();
// Windows only: the session is ending (WM_ENDSESSION); notes the request and holds the
// window thread while the orderly exit runs.
void platform_session_ending();

// ---- message boxes ----------------------------------------------------------------------
enum MessageBoxButtons : int { MESSAGE_BOX_OK = 0, MESSAGE_BOX_YES_NO = 4 };
enum MessageBoxAnswer : int {
  MESSAGE_BOX_ANSWER_OK = 1,
  MESSAGE_BOX_ANSWER_YES = 6,
  MESSAGE_BOX_ANSWER_NO = 7
};
// Shows a modal box with the title and the text (lines separated by '\n') on its own
// connection to the display and waits, on the calling thread, for the answer: a click on a
// button, Y or N (Yes/No box), Enter (the focused button), Esc or the window's close button
// (No, or OK for an OK box). system_modal keeps the box above other windows. Without a
// display the title and text go to standard error and the answer is No (OK for an OK box).
int platform_message_box(const char *text, const char *title, int buttons, bool system_modal);
// Test seam: every message box goes to handler instead, which returns the answer (nullptr
// restores the real box). The shipped program never installs one.
using MessageBoxHandler = int (*)(const char *text, const char *title, int buttons,
                                  bool system_modal);
void platform_set_message_box_handler(MessageBoxHandler handler);
// While a real box is open, cancel() is asked every 16 ms; when it returns true the box
// closes and answers as its Esc key would (No, or OK). Lets a process that is shutting down
// take an open box away instead of waiting for a person.
void platform_set_message_box_cancel(bool (*cancel)());

// ---- floating point ---------------------------------------------------------------------
// Sets the calling thread's x87 unit to 64-bit mantissa precision, round to nearest, every
// x87 exception masked.
void platform_set_extended_precision();
// The calling thread's x87 control word (0 on hosts without one).
uint16_t platform_x87_control_word();
// Installs handler for the floating-point exception signal (an integer division by zero
// on x86). The handler runs on the faulting thread outside signal context, with the signal
// number, and must not return: the faulting instruction cannot be resumed (the process
// ends with exit code 0 if it does). Returns false when the host refuses.
bool platform_install_float_signal(void (*handler)(int signal_number));

// ---- display and window layer (X11) ----------------------------------------------------
// Whether the window system can be used: DISPLAY_OK, DISPLAY_NOT_SET (no display is
// configured), DISPLAY_UNREACHABLE (it cannot be opened) or DISPLAY_NO_OPENGL (it has no
// OpenGL). *name receives the display name the process would use ("" when none is set).
enum DisplayCheck { DISPLAY_OK, DISPLAY_NOT_SET, DISPLAY_UNREACHABLE, DISPLAY_NO_OPENGL };
DisplayCheck platform_display_check(std::string *name);

// The kinds of call the window layer makes on its hook, and the key codes it reports for
// the Pause key and for Break (Ctrl+Pause, or a Break key); the keyboard uses the same codes.
enum WindowHookKind : int {
  WINDOW_HOOK_CLOSE_BUTTON = 1,
  WINDOW_HOOK_PAUSE_BREAK = 2,
  WINDOW_HOOK_MOUSE_MOTION = 3,
  WINDOW_HOOK_FRAME_READY = 4,  // a wake-up: the main loop's tick or a new frame
  WINDOW_HOOK_FOCUS = 5,        // the keyboard focus: a = 1 gained, 0 lost
  WINDOW_HOOK_EXPOSED = 6,      // the window system lost part of the window's contents
};
constexpr int32_t HOST_KEY_PAUSE = 100019;
constexpr int32_t HOST_KEY_BREAK = 100318;
// The window layer's extension, installed on the window thread right after the window
// exists (its OpenGL context current). From then on, on the window thread:
//   - the close button calls hook(WINDOW_HOOK_CLOSE_BUTTON, 0, 0) and no longer destroys
//     the window;
//   - the Pause key calls hook(WINDOW_HOOK_PAUSE_BREAK, HOST_KEY_PAUSE, 1 press /
//     0 release); with Ctrl held (Break) hook(WINDOW_HOOK_PAUSE_BREAK, HOST_KEY_BREAK, 1 / 0);
//   - raw relative mouse motion calls hook(WINDOW_HOOK_MOUSE_MOTION, dx, dy);
//   - platform_window_wake (below) calls hook(WINDOW_HOOK_FRAME_READY, 0, 0);
//   - where the presenter can draw only the rows that changed (X11), an exposure (contents
//     lost to another window, or never drawn) calls hook(WINDOW_HOOK_EXPOSED, 0, 0) before
//     the window library sees it.
// Returns false when the extension could not be installed (for example, no window).
bool platform_window_layer_install(int (*hook)(int kind, int a, int b));
// Wakes the window thread from any other thread (each caller keeps a connection of its
// own): hook(WINDOW_HOOK_FRAME_READY, 0, 0) is then called on the window thread. One
// message without a round trip; does nothing before the extension is installed or when
// the window system cannot be reached.
void platform_window_wake();

// Installs the process's handlers of X errors, for every display connection: a lost
// connection (the server went away) calls display_lost once, on the first thread that
// notices, and it must end the process; other threads that notice wait for that. A failed
// request on a working connection is ignored. Installed again after the window library
// has started, in case it brought handlers of its own.
void platform_display_errors_install(void (*display_lost)());

// ---- host keyboard ---------------------------------------------------------------------
enum HostKey {
  HOST_KEY_SCROLL_LOCK,
  HOST_KEY_CAPS_LOCK,
  HOST_KEY_NUM_LOCK,
  HOST_KEY_LEFT_SHIFT,
  HOST_KEY_RIGHT_SHIFT,
  HOST_KEY_LEFT_CTRL,
  HOST_KEY_RIGHT_CTRL,
  HOST_KEY_LEFT_ALT,
  HOST_KEY_RIGHT_ALT,
};
constexpr int HOST_KEY_TOGGLED = 1;  // the lock is on (Caps, Num, Scroll Lock)
constexpr int HOST_KEY_HELD = 2;     // the key is held down now
// State of a host key: HOST_KEY_TOGGLED and/or HOST_KEY_HELD; 0 when no display is
// available. Safe to call from any thread (it keeps its own display connection).
int platform_host_key_state(HostKey key);
// The three lock toggles at once, one question to the host: bit HOST_KEY_SCROLL_LOCK,
// HOST_KEY_CAPS_LOCK and HOST_KEY_NUM_LOCK (1 << key) set while that lock is on; 0 when
// no display is available. For the main loop's lock-key synchronisation.
int platform_host_lock_toggles();

// ---- keyboard auto-repeat ---------------------------------------------------------------
// Makes the window system report a held key as repeated presses with no release before
// each repeat (the one release comes when the key is let go). Call on the window thread
// with the window's OpenGL context current; false when the host cannot.
bool platform_key_repeat_presses_only();

// ---- files and serial ports -------------------------------------------------------------
// Results of the file services: 0 or one of these (the file layer's own result codes).
constexpr int PLATFORM_SHORT_WRITE = -1;
constexpr int PLATFORM_FILE_NOT_FOUND = -5;
constexpr int PLATFORM_PATH_NOT_FOUND = -6;
constexpr int PLATFORM_ACCESS_DENIED = -7;  // permission, sharing or lock conflict
constexpr int PLATFORM_DEVICE_FAILED = -8;  // a serial port that cannot be opened or set up
constexpr int PLATFORM_IO_ERROR = -9;
constexpr int PLATFORM_DISK_FULL = -12;
// Byte offsets from here up hold the share-mode markers; locks stop below.
constexpr int64_t PLATFORM_LOCK_LIMIT = int64_t(1) << 62;

enum PlatformOpenKind : int {
  PLATFORM_OPEN_EXISTING = 0,  // the file must exist
  PLATFORM_OPEN_ALWAYS = 1,    // open or create
  PLATFORM_OPEN_TRUNCATE = 2,  // open or create, then empty it (after the share check)
};
struct PlatformOpen {
  bool read, write;            // access wanted
  bool deny_read, deny_write;  // share mode: what other opens may not do meanwhile
  int kind;                    // PlatformOpenKind
};
struct PlatformFile {
  int fd = -1;
  bool seekable = false;  // a regular file: positioned reads and writes
};
// Opens a file by its host name, close-on-exec, never as a controlling terminal. A
// folder, a socket or a FIFO that would wait for a partner is refused (access denied);
// a share mode that conflicts with another open of the file (in this process or another)
// is refused before anything is emptied.
int platform_file_open(const std::string &name, const PlatformOpen &how, PlatformFile *out);
void platform_file_close(int fd);
// position -1: at the descriptor's own position (devices). *got may be short at the end.
int platform_file_read(int fd, int64_t position, void *buffer, int64_t count, int64_t *got);
int platform_file_write(int fd, int64_t position, const void *bytes, int64_t count);
int64_t platform_file_size(int fd);  // -1 on failure; devices are empty
// Exclusive lock (or unlock) of bytes first..last through this open, without waiting.
int platform_file_lock(int fd, int64_t first, int64_t last, bool lock);
// 0 when no other open holds a lock on any of these bytes (a lock forbids both reading
// and writing them through other opens).
int platform_file_lock_test(int fd, int64_t first, int64_t count);
// The name with each folder or file that does not exist as written replaced by an entry
// that differs only in letter case (unchanged where none exists).
std::string platform_file_name_case(const std::string &name);
// Writing to a pipe whose reader has gone fails instead of ending the process.
void platform_ignore_broken_pipe();

struct PlatformSerialSettings {
  bool read, write;
  int baud;
  char parity;    // 'N', 'E', 'O', 'S', 'M'
  int data_bits;  // 5..8
  int stop_bits;  // 10, 15 or 20 (one, one and a half, two)
  bool rts_off;
};
// Opens serial port n (1..255) in raw mode, exclusively; PLATFORM_DEVICE_FAILED when it
// cannot be opened or set up.
int platform_serial_open(int port, const PlatformSerialSettings &settings, PlatformFile *out);
// Waits up to timeout_ms for the port to be readable (or writable); true when it is.
bool platform_serial_wait(int fd, bool for_write, int timeout_ms);
// Reads (writes) what is possible now without waiting.
int platform_serial_read(int fd, void *buffer, int64_t count, int64_t *got);
int platform_serial_write(int fd, const void *bytes, int64_t count, int64_t *written);
int64_t platform_serial_waiting(int fd);  // bytes in the input queue
// Test seam: the device path of serial port n (nullptr restores /dev/ttyS<n-1>). The
// shipped program never installs one.
using PlatformSerialPath = std::string (*)(int port);
void platform_set_serial_path(PlatformSerialPath path_of_port);

// ---- TCP/IP sockets (socket_posix.cpp) --------------------------------------------------
// IPv4 stream sockets. Every socket is created close-on-exec and non-blocking, so no call
// here waits longer than its own time-out; sends never raise a signal when the peer has
// gone. Addresses are in network byte order.
// Resolves a host name or dotted address to its first IPv4 address; false when it cannot.
// A name is looked up on a thread of its own while the caller waits in short steps, asking
// give_up (when given) between them: a resolver that takes long never holds the caller
// past the moment it gives up.
bool platform_resolve_ipv4(const std::string &host, uint32_t *address, bool (*give_up)() = nullptr);
// Test seam: the name lookup behind platform_resolve_ipv4 (nullptr restores the system's
// resolver). The shipped program never installs one.
using PlatformNameLookup = bool (*)(const std::string &host, uint32_t *address);
void platform_set_name_lookup(PlatformNameLookup lookup);
// Starts connecting a new socket to address:port. Returns 1 when connected already, 0 when
// the connection is under way (wait for writability, then ask platform_tcp_connect_result),
// -1 when it failed (nothing left open). *socket_out receives the socket for 1 and 0.
int platform_tcp_connect_start(uint32_t address, uint16_t port, int *socket_out);
// State of a started connection: 1 established, 0 still under way, -1 failed (refused,
// unreachable, or the system's connect time-out has passed).
int platform_tcp_connect_result(int socket);
// A listening socket on every local address at port (0: a free port chosen by the system),
// with address reuse and the largest backlog; *bound_port receives the port it got.
// -1 when the port cannot be opened.
int platform_tcp_listen(uint16_t port, uint16_t *bound_port);
// The next waiting connection of a listening socket (non-blocking itself), or -1 when none.
int platform_tcp_accept(int listener);
enum SocketWait : int { SOCKET_WAIT_READ = 1, SOCKET_WAIT_WRITE = 2 };
// Waits at most timeout_ms for the socket to become readable or writable (what is asked).
// 1 ready (also on an error or hang-up the next call will report), 0 time-out.
int platform_socket_wait(int socket, int what, int timeout_ms);
// Receives up to count bytes: the number received, 0 when the peer has closed its side,
// SOCKET_WOULD_BLOCK when nothing is waiting, SOCKET_FAILED on an error (reset).
constexpr int64_t SOCKET_WOULD_BLOCK = -1;
constexpr int64_t SOCKET_FAILED = -2;
int64_t platform_socket_receive(int socket, void *bytes, int64_t count);
// Sends up to count bytes: the number the system accepted (maybe fewer),
// SOCKET_WOULD_BLOCK when its buffer is full, SOCKET_FAILED when the connection is broken.
int64_t platform_socket_send(int socket, const void *bytes, int64_t count);
// The number of received bytes waiting in the system for the socket (0 when unknown).
int64_t platform_socket_pending(int socket);
void platform_socket_close(int socket);
// ---- end of TCP/IP sockets -----------------------------------------------------------------

// ---- the default printer (printer_cups.cpp) -----------------------------------------------
// The system's default printer through its print spooler. Each open asks the spooler
// afresh, so a default printer or print server changed while the program runs is used from
// the next page on. No call here waits longer than about PLATFORM_PRINTER_TIMEOUT_MS for
// the spooler at any one step.
constexpr int PLATFORM_PRINTER_TIMEOUT_MS = 5000;
struct PlatformPrinterMedia {
  // The default sheet and its printable area, in hundredths of a millimetre.
  int32_t width, length;
  int32_t left, right, top, bottom;  // margins outside the printable area
  int32_t dpi;                       // the printer's resolution (dots per inch); 0 unknown
};
struct PlatformPrinter;  // an open default printer
// Opens the default printer and reads its default media and resolution; null when there is
// no default printer or the spooler cannot be reached.
PlatformPrinter *platform_printer_open(PlatformPrinterMedia *media);
// Sends one document of the given MIME type ("application/pdf") as one job titled title;
// false when the printer or the spooler refuses it (nothing is left queued then).
bool platform_printer_send(PlatformPrinter *printer, const char *title, const char *format,
                           const uint8_t *bytes, size_t count);
void platform_printer_close(PlatformPrinter *printer);
// ---- end of the default printer ------------------------------------------------------------
// ---- operating-system services: processes, folders, environment ------------------------
// (process_posix.cpp, folders_posix.cpp, environment_posix.cpp)
// Children inherit no descriptor of the runtime (standard input, output and error apart)
// and start with every signal at its default action and none blocked.
// Starts the program at path with the argument vector args (args[0] its own name), never
// through a shell; standard input reads /dev/null when stdin_null. The child's id, or -1
// when it could not be started (missing or not executable).
int platform_process_start(const std::string &path, const std::vector<std::string> &args,
                           bool stdin_null);
// Starts /bin/sh -c command; the child's id, or -1. A child the program will wait for
// (waited) is started so that platform_process_end reaches everything it starts: in a
// process group of its own (on Windows, a job object); when it shares the program's
// terminal it holds the terminal's foreground until it is collected, as under a shell.
int platform_shell_start(const std::string &command, bool stdin_null, bool waited);
// An interactive command interpreter: on the terminal when standard input is one, else in
// a terminal window when the desktop has one (on Windows: cmd.exe in a console window of
// its own); the child's id, or -1 when neither can be started.
int platform_interactive_shell_start(bool waited);
// Whether the child has ended: 1 ended (*exit_code: its exit status, or 128 + the signal
// that killed it), 0 still running, -1 no such child (*exit_code 1). Never waits.
int platform_process_poll(int pid, int *exit_code);
// The same, after waiting up to timeout_ms for the child to end (less when it ends sooner).
int platform_process_wait(int pid, int *exit_code, int timeout_ms);
// Hands a child nobody waits for to a collector, so it leaves no zombie when it ends.
void platform_process_release(int pid);
// Ends a waited child with every process it started and collects it: asked to end
// (SIGTERM), then, still running after grace_ms, ended outright.
void platform_process_end(int pid, int grace_ms);
bool platform_shell_available();
bool platform_stdin_is_terminal();

constexpr int PLATFORM_ALREADY_EXISTS = -20;  // also: a folder that is not empty
constexpr int PLATFORM_BAD_NAME = -21;
constexpr int PLATFORM_OTHER_DISK = -22;
struct PlatformFolderEntry {
  std::string name;
  bool is_folder;
};
// Every entry of the folder ("" = the working folder; otherwise it ends in '/'), in the
// order the system gives them, "." and ".." included. 0 or a PLATFORM_ result.
int platform_folder_list(const std::string &folder, std::vector<PlatformFolderEntry> *out);
// These return 0 or a PLATFORM_ result (FILE_NOT_FOUND, PATH_NOT_FOUND, ALREADY_EXISTS,
// ACCESS_DENIED, BAD_NAME, OTHER_DISK, IO_ERROR).
int platform_file_delete(const std::string &path);
// Renames; an existing target is never replaced (ALREADY_EXISTS).
int platform_rename_no_replace(const std::string &from, const std::string &to);
int platform_folder_make(const std::string &path);
int platform_folder_remove(const std::string &path);
bool platform_folder_exists(const std::string &path);
bool platform_path_exists(const std::string &path);
bool platform_current_folder(std::string *out);
// Bytes free for this user on the disk that holds the folder ("" = the working folder);
// 0 when unknown.
int64_t platform_free_bytes(const std::string &folder);
// Whether the open descriptor fd is the file at path.
bool platform_same_file(int fd, const std::string &path);
// Whether another open (of this or another process) holds a lock on the file.
bool platform_file_locked_elsewhere(const std::string &path);
// A new file, created only when no entry of that name exists, readable by its owner only:
// a descriptor open for writing, PLATFORM_ALREADY_EXISTS or another PLATFORM_ result.
int platform_file_create_exclusive(const std::string &path);
// A regular file opened for reading only; -1 when missing or not a regular file.
int platform_file_open_read(const std::string &path);
bool platform_fd_write_all(int fd, const void *bytes, size_t count);
int64_t platform_fd_read_all(int fd, void *bytes, size_t count);  // bytes read
bool platform_fd_close(int fd);
// The environment: a variable's value (false when unset), the n-th entry NAME=value
// (1-based; false beyond the last), and setting (an empty value removes the variable).
bool platform_environment_get(const std::string &name, std::string *value);
bool platform_environment_entry(int n, std::string *entry);
bool platform_environment_set(const std::string &name, const std::string &value);

// ---- the X11 text clipboard, desktop capture and synthetic input (clipboard_x11.cpp,
// desktop_x11.cpp) ---------------------------------------------------------------------
// Makes this process the owner of the CLIPBOARD selection with the UTF-8 text; a thread
// of its own serves other programs until another owner takes it. False without a display.
bool platform_clipboard_set(const std::string &utf8);
// The CLIPBOARD text as UTF-8: our own copy while we own it, otherwise asked of the owner
// with a deadline of timeout_ms. False with no display, no owner, no text or no answer.
bool platform_clipboard_get(std::string *utf8, int timeout_ms);
// Whether this process owns the selection now (another owner may have taken it).
bool platform_clipboard_owned();
// The desktop's size in pixels; false without a display.
bool platform_desktop_size(int *width, int *height);
// Reads w x h desktop pixels at (x, y) as 0x00RRGGBB, rows top to bottom; the rectangle
// must lie inside the desktop. False on failure.
bool platform_desktop_read(int x, int y, int w, int h, uint32_t *pixels);
// Moves the pointer to desktop pixel (x, y) and clicks the left button. False on failure.
bool platform_desktop_click(int x, int y);
// Synthetic keys: press and release of a named key or a character, with Ctrl or Shift
// held around it.
enum DesktopKey : int {
  DESKTOP_KEY_TAB = 1,
  DESKTOP_KEY_BACKSPACE,
  DESKTOP_KEY_ENTER,
  DESKTOP_KEY_LEFT,
  DESKTOP_KEY_RIGHT,
  DESKTOP_KEY_UP,
  DESKTOP_KEY_DOWN,
  DESKTOP_KEY_INSERT,
  DESKTOP_KEY_HOME,
  DESKTOP_KEY_DELETE,
  DESKTOP_KEY_END,
  DESKTOP_KEY_PAGE_DOWN,
  DESKTOP_KEY_PAGE_UP
};
constexpr int DESKTOP_WITH_CTRL = 1, DESKTOP_WITH_SHIFT = 2;
// key: a DesktopKey, or 0 with character: the key that types the printable ASCII character
// on the current layout (Shift added when the layout needs it).
bool platform_desktop_key(int key, char character, int modifiers);
// ---- end of operating-system services ----------------------------------------------------
// ---- audio output (audio_posix.cpp: ALSA; audio_win32.cpp: waveOut) ----------------------
// Called by the audio thread only. Opens the system's default output for mono 16-bit
// samples at rate Hz without waiting for a busy device; false when there is none (no sound
// card, no sound server), quietly.
bool platform_audio_open(int rate);
// Plays count samples after those written before; waits only while the output's buffer
// is full. False when the output failed: it is then closed.
bool platform_audio_write(const int16_t *samples, int count);
// Lets what was written play out, then closes the output.
void platform_audio_close();
// ---- end of audio output -----------------------------------------------------------------
