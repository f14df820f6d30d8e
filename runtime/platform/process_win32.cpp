// Child processes: the command interpreter (cmd.exe /c) and programs started directly.
// Children inherit no handle of the runtime apart from the standard ones. A child is known
// to the runtime by its process id; the handle that waits for it is kept here.
#include <io.h>
#include <windows.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/platform/platform.h"

namespace {

std::mutex children_lock;
std::unordered_map<int, HANDLE> children;  // process id -> process handle

// The job of the waited children: whatever they start joins it, TerminateJobObject ends
// them all, and the system ends them with the program (the job's last handle closes).
HANDLE waited_job() {
  static HANDLE job = [] {
    HANDLE made = CreateJobObjectA(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return made;
  }();
  return job;
}

// A waited child joins the job before it runs a single instruction.
DWORD creation_flags(bool waited) { return waited && waited_job() ? CREATE_SUSPENDED : 0; }
void join_job_and_run(const PROCESS_INFORMATION &info, bool waited) {
  if (!waited || !waited_job()) return;
  AssignProcessToJobObject(waited_job(), info.hProcess);
  ResumeThread(info.hThread);
}

// One argument quoted the way the C runtime of the child splits its command line.
void append_quoted(std::string *line, const std::string &arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    *line += arg;
    return;
  }
  *line += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      line->append(backslashes * 2 + 1, '\\');
    else
      line->append(backslashes, '\\');
    backslashes = 0;
    *line += c;
  }
  line->append(backslashes * 2, '\\');
  *line += '"';
}

int start(const std::string &application, std::string command_line, bool stdin_null,
          bool waited = false) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE null_input = INVALID_HANDLE_VALUE;
  if (stdin_null) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    null_input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  }
  startup.hStdInput = stdin_null ? null_input : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // Only the three standard handles are passed on, never a file of the runtime.
  HANDLE pass[3];
  DWORD count = 0;
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    bool seen = false;
    for (DWORD i = 0; i < count; ++i) seen = seen || pass[i] == h;
    if (h != nullptr && h != INVALID_HANDLE_VALUE && !seen &&
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
      pass[count++] = h;
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> list_memory(size);
  auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  bool have_list = count > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                   UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, pass,
                                             count * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXA extended{};
  extended.StartupInfo = startup;
  extended.StartupInfo.cb = sizeof extended;
  extended.lpAttributeList = have_list ? list : nullptr;
  PROCESS_INFORMATION info{};
  BOOL started =
      CreateProcessA(application.empty() ? nullptr : application.c_str(), command_line.data(),
                     nullptr, nullptr, have_list ? TRUE : FALSE,
                     (have_list ? EXTENDED_STARTUPINFO_PRESENT : 0) | creation_flags(waited),
                     nullptr, nullptr, &extended.StartupInfo, &info);
  if (have_list) DeleteProcThreadAttributeList(list);
  if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
  if (!started) return -1;
  join_job_and_run(info, waited);
  CloseHandle(info.hThread);
  std::lock_guard<std::mutex> hold(children_lock);
  children[int(info.dwProcessId)] = info.hProcess;
  return int(info.dwProcessId);
}

HANDLE child_handle(int pid) {
  std::lock_guard<std::mutex> hold(children_lock);
  auto found = children.find(pid);
  return found == children.end() ? nullptr : found->second;
}

// The child has ended: its exit code, and its handle let go.
int collect(int pid, HANDLE process, int *exit_code) {
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  *exit_code = int(code);
  std::lock_guard<std::mutex> hold(children_lock);
  children.erase(pid);
  CloseHandle(process);
  return 1;
}

}  // namespace

int platform_process_start(const std::string &path, const std::vector<std::string> &args,
                           bool stdin_null) {
  // Programs are named as on Linux, without ".exe"; the file on Windows has it.
  std::string program = path;
  if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesA((program + ".exe").c_str()) != INVALID_FILE_ATTRIBUTES)
    program += ".exe";
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) line += ' ';
    append_quoted(&line, args[i]);
  }
  return start(program, line, stdin_null);
}

int platform_shell_start(const std::string &command, bool stdin_null, bool waited) {
  // cmd.exe takes the rest of its line after /c as it stands.
  std::string shell = "cmd.exe";
  char system_folder[MAX_PATH];
  UINT n = GetSystemDirectoryA(system_folder, MAX_PATH);
  if (n > 0 && n < MAX_PATH) shell = std::string(system_folder) + "\\cmd.exe";
  return start(shell, "cmd.exe /c " + command, stdin_null, waited);
}

int platform_interactive_shell_start(bool waited) {
  // A console of its own, so the program's window and the interpreter do not share one.
  char system_folder[MAX_PATH];
  UINT n = GetSystemDirectoryA(system_folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return -1;
  std::string shell = std::string(system_folder) + "\\cmd.exe";
  std::string line = "cmd.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(shell.c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE | creation_flags(waited), nullptr, nullptr, &startup,
                      &info))
    return -1;
  join_job_and_run(info, waited);
  CloseHandle(info.hThread);
  std::lock_guard<std::mutex> hold(children_lock);
  children[int(info.dwProcessId)] = info.hProcess;
  return int(info.dwProcessId);
}

int platform_process_poll(int pid, int *exit_code) {
  return platform_process_wait(pid, exit_code, 0);
}

int platform_process_wait(int pid, int *exit_code, int timeout_ms) {
  HANDLE process = child_handle(pid);
  if (process == nullptr) {
    *exit_code = 1;
    return -1;
  }
  DWORD state = WaitForSingleObject(process, DWORD(timeout_ms < 0 ? 0 : timeout_ms));
  if (state == WAIT_TIMEOUT) return 0;
  if (state != WAIT_OBJECT_0) {
    *exit_code = 1;
    return -1;
  }
  return collect(pid, process, exit_code);
}

void platform_process_release(int pid) {
  // Windows keeps no zombie: letting the handle go is all a child nobody waits for needs.
  std::lock_guard<std::mutex> hold(children_lock);
  auto found = children.find(pid);
  if (found == children.end()) return;
  CloseHandle(found->second);
  children.erase(found);
}

void platform_process_end(int pid, int grace_ms) {
  // Windows has no polite request a console program must heed: the grace is only for a
  // child about to end by itself.
  int code = 0;
  if (platform_process_wait(pid, &code, grace_ms) != 0) return;
  if (waited_job()) TerminateJobObject(waited_job(), 1);
  HANDLE process = child_handle(pid);
  if (process != nullptr) TerminateProcess(process, 1);
  platform_process_wait(pid, &code, 5000);
}

bool platform_shell_available() {
  char system_folder[MAX_PATH];
  UINT n = GetSystemDirectoryA(system_folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  return GetFileAttributesA((std::string(system_folder) + "\\cmd.exe").c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

bool platform_stdin_is_terminal() { return _isatty(0) != 0; }
