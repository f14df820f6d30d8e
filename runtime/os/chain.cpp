// CHAIN: start another program with this one's screen carried over in a state file, then
// end; and the resume that every program runs before its first statement.
//
// The chained program is started directly with an argument vector, never through a shell:
// first in the folder the name gives (or the current folder), then in this program's own
// folder, then after the compiler `tarn` beside this program has built it from its source.
// The state file is created exclusively (mode 0600, unpredictable name) in the folder the
// program is started from, and removed wherever it lies when CHAIN fails.
#include <cctype>
#include <cstring>
#include <random>

#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"

namespace {

constexpr size_t TAG_LENGTH = 20;         // "(unique-tag:=/@*$+-)"
constexpr size_t STATE_NAME_LENGTH = 12;  // "chainNNN.tmp"
constexpr size_t TAIL_LENGTH = TAG_LENGTH + STATE_NAME_LENGTH;

bool extension_is(const std::string &s, size_t at, const char *ext) {
  if (s.size() < at + 3) return false;
  for (size_t i = 0; i < 3; i++)
    if (std::toupper(uint8_t(s[at + i])) != ext[i]) return false;
  return true;
}

bool state_name_valid(const std::string &name) {
  if (name.size() != STATE_NAME_LENGTH || name.compare(0, 5, "chain") != 0 ||
      name.compare(8, 4, ".tmp") != 0)
    return false;
  for (size_t i = 5; i < 8; i++)
    if (!std::isdigit(uint8_t(name[i]))) return false;
  return true;
}

// Creates the state file in folder under a free, unpredictable name; "" on failure.
std::string state_file_create(const std::string &folder, const std::string &contents) {
  std::random_device random;
  int first = int(random() % 900);
  for (int i = 0; i < 900; i++) {
    std::string name = "chain" + std::to_string(100 + (first + i) % 900) + ".tmp";
    int fd = platform_file_create_exclusive(folder + name);
    if (fd == PLATFORM_ALREADY_EXISTS) continue;
    if (fd < 0) return std::string();
    bool written = platform_fd_write_all(fd, contents.data(), contents.size());
    if (!platform_fd_close(fd) || !written) {
      platform_file_delete(folder + name);
      return std::string();
    }
    return name;
  }
  return std::string();
}

std::vector<std::string> split_blanks(const std::string &s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') i++;
    size_t start = i;
    while (i < s.size() && s[i] != ' ') i++;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

bool start_program(const std::string &path, const std::string &arguments,
                   const std::string &state_name) {
  std::vector<std::string> argv{path};
  for (std::string &w : split_blanks(arguments)) argv.push_back(w);
  argv.push_back(std::string(CHAIN_TAG) + state_name);
  int pid = platform_process_start(path, argv, false);
  if (pid < 0) return false;
  platform_process_release(pid);
  return true;
}

// A console program chains to console programs: the compiler builds the next one the same way.
bool running_on_console() {
  return page_list && page_list[0] && image_table[page_list[0]].is_console;
}

// Runs the compiler beside this program on the source and waits for it. The executable is
// named explicitly: the source may lie in another folder, and the next attempt starts the
// program from this program's own folder.
void compile(const std::string &compiler, const std::string &source,
             const std::string &executable) {
  std::vector<std::string> argv{compiler, "-c", "-o", executable};
  if (running_on_console()) argv.push_back("--console");
  argv.push_back(source);
  int pid = platform_process_start(compiler, argv, false);
  if (pid < 0) return;
  int code = 0;
  while (platform_process_wait(pid, &code, 5) == 0) {
    if (rt_control.stop_all.load()) {
      platform_process_release(pid);
      return;
    }
  }
}

[[noreturn]] void chain_exit() {
  rt_control.exit_now = 1;
  program_thread_park();
}

}  // namespace

ChainNames chain_names(const std::string &given) {
  std::string name = given;
  for (char &c : name)
    if (c == '\\') c = '/';
  ChainNames n;
  std::string program, rest;
  // The extension's dot is looked for in the file name, so that a dot in a folder name
  // ("../b/game", "v1.2/game.bas") is not taken for it.
  size_t first_space = name.find(' ', 1);
  size_t last_slash = name.rfind('/', first_space == std::string::npos ? name.size() : first_space);
  size_t dot = name.find('.', last_slash == std::string::npos ? 0 : last_slash + 1);
  if (dot != std::string::npos && extension_is(name, dot + 1, "BAS")) {
    program = name.substr(0, dot);
    rest = name.substr(dot + 4);
    n.source = name.substr(0, dot + 4);
  } else if (dot != std::string::npos && extension_is(name, dot + 1, "EXE")) {
    program = name.substr(0, dot);
    rest = name.substr(dot + 4);
    n.source = program + ".bas";
  } else {
    size_t space = name.find(' ', 1);
    program = name.substr(0, space);
    rest = space == std::string::npos ? std::string() : name.substr(space);
    n.source = program + ".bas";
  }
  // The program file is named as the host names programs (".exe" on Windows only); what
  // follows the name is its arguments.
  n.arguments = rest;
  n.folder = os_folder_part(n.source);
  n.source = n.source.substr(n.folder.size());
  n.executable = program.substr(std::min(n.folder.size(), program.size()));
  if (!n.executable.empty()) n.executable += platform_program_suffix();
  return n;
}

void rt_chain(BasicString *name_text) {
  // The COMMON values put for this CHAIN go with it or not at all: a CHAIN that fails
  // leaves none behind for the next one.
  if (rt_error_pending()) {
    chain_common_clear_put();
    return;
  }
  std::string name = os_bytes(name_text);
  if (name.empty() || name.find('\0') != std::string::npos) {
    chain_common_clear_put();
    rt_error(name.empty() ? ERR_FILE_NOT_FOUND : ERR_BAD_FILE_NAME);
    return;
  }
  ChainNames n = chain_names(name);
  std::string current;
  if (!platform_current_folder(&current)) current = ".";
  if (current.back() != '/') current += '/';
  std::string target = n.folder.empty()          ? current
                       : n.folder.front() == '/' ? n.folder
                                                 : current + n.folder;
  std::string own_folder = executable_folder(platform_executable_path());
  if (own_folder.empty() || own_folder.back() != '/') own_folder += '/';
  // The chained program returns to the folder this program works in, or the one named.
  std::string carried = target.size() > 1 ? target.substr(0, target.size() - 1) : target;
  std::string contents = chain_state_write(carried);
  chain_common_clear_put();

  std::string state_folder = target;
  std::string state = state_file_create(state_folder, contents);
  bool started = !state.empty() && !n.executable.empty() &&
                 start_program(target + n.executable, n.arguments, state);
  for (int attempt = 2; !started && attempt <= 3 && !n.executable.empty(); attempt++) {
    if (state_folder != own_folder || state.empty()) {
      if (!state.empty()) platform_file_delete(state_folder + state);
      state_folder = own_folder;
      state = state_file_create(state_folder, contents);
      if (state.empty()) break;
    }
    if (attempt == 3)
      compile(own_folder + "tarn" + platform_program_suffix(), target + n.source,
              own_folder + n.executable);
    started = start_program(own_folder + n.executable, n.arguments, state);
  }
  if (!started) {
    if (!state.empty()) platform_file_delete(state_folder + state);
    rt_error(ERR_FILE_NOT_FOUND);
    return;
  }
  chain_exit();
}

void rt_chain_resume() {
  if (rt_error_pending()) return;
  BasicString *line = rt_control.command_line;
  std::string command = os_bytes(line);
  if (command.size() < TAIL_LENGTH ||
      command.compare(command.size() - TAIL_LENGTH, TAG_LENGTH, CHAIN_TAG) != 0)
    return;
  std::string state = command.substr(command.size() - STATE_NAME_LENGTH);
  if (!state_name_valid(state)) return;
  // The tag is this runtime's own: the program never sees it, whatever the file holds.
  size_t keep = command.size() - TAIL_LENGTH;
  if (keep > 0) keep--;  // the blank before the tag
  BasicString *rest = bstr_new(uint32_t(keep), 0);
  if (rest != nullptr) {
    if (keep > 0) std::memcpy(rest->data, command.data(), keep);
    rt_control.command_line = rest;
    if (line) bstr_free(line);
  }

  int fd = platform_file_open_read(state);
  if (fd < 0) return;
  std::vector<uint8_t> bytes;
  size_t got = 0;
  for (;;) {
    if (bytes.size() - got < 65536) {
      if (bytes.size() >= CHAIN_STATE_LIMIT) break;
      bytes.resize(std::min(CHAIN_STATE_LIMIT, bytes.size() * 2 + 65536));
    }
    int64_t n = platform_fd_read_all(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += size_t(n);
    if (got < bytes.size()) break;
  }
  platform_fd_close(fd);
  std::string folder;
  if (!chain_state_apply(bytes.data(), got, &folder)) return;
  platform_file_delete(state);
  if (!folder.empty() && platform_folder_exists(folder)) platform_chdir(folder);
}
