// Child processes: the command interpreter and programs started directly, with no
// descriptor of the runtime inherited and every signal at its default action.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "runtime/platform/platform.h"

extern char **environ;

namespace {

// A waited child in its own process group that was given the terminal's foreground; the
// terminal goes back to the program when it has been collected. Program thread only.
int terminal_holder = 0;

int spawn(const std::string &path, const std::vector<std::string> &args, bool stdin_null,
          bool own_group, int *pid_out) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (stdin_null) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Files, sockets and display connections of the runtime stay with the runtime.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = -1;
  int result = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return -1;
  *pid_out = int(pid);
  return 0;
}

// Gives the terminal's foreground to process group group, as a shell does (the calling
// thread ignores the SIGTTOU a background group gets for asking).
void terminal_foreground(pid_t group) {
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  tcsetpgrp(0, group);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// A waited child of its own group that shares the program's terminal gets its foreground,
// so that it can read the terminal and Ctrl+C reaches it rather than the program. It may
// have tried to read before it was given it (and stopped): it goes on.
void hand_terminal_to(int pid, bool stdin_null) {
  if (stdin_null || !platform_stdin_is_terminal() || tcgetpgrp(0) != getpgrp()) return;
  terminal_foreground(pid_t(pid));
  terminal_holder = pid;
  kill(-pid_t(pid), SIGCONT);
}

void terminal_back_from(int pid) {
  if (pid != terminal_holder) return;
  terminal_holder = 0;
  terminal_foreground(getpgrp());
}

int start_child(const std::string &path, const std::vector<std::string> &args, bool stdin_null,
                bool waited) {
  int pid = -1;
  if (spawn(path, args, stdin_null, waited, &pid) != 0) return -1;
  if (waited) hand_terminal_to(pid, stdin_null);
  return pid;
}

}  // namespace

int platform_process_start(const std::string &path, const std::vector<std::string> &args,
                           bool stdin_null) {
  return start_child(path, args, stdin_null, false);
}

int platform_shell_start(const std::string &command, bool stdin_null, bool waited) {
  return start_child("/bin/sh", {"sh", "-c", command}, stdin_null, waited);
}

int platform_interactive_shell_start(bool waited) {
  if (platform_stdin_is_terminal()) return platform_shell_start("exec /bin/sh -i", false, waited);
  return start_child("/usr/bin/x-terminal-emulator", {"x-terminal-emulator"}, false, waited);
}

int platform_process_poll(int pid, int *exit_code) {
  int status = 0;
  pid_t got = waitpid(pid_t(pid), &status, WNOHANG);
  if (got == 0 || (got < 0 && errno == EINTR)) return 0;
  if (got < 0) {
    *exit_code = 1;
    return -1;
  }
  if (WIFEXITED(status))
    *exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    *exit_code = 128 + WTERMSIG(status);  // as shells report a child killed by a signal
  else
    return 0;
  terminal_back_from(pid);
  return 1;
}

int platform_process_wait(int pid, int *exit_code, int timeout_ms) {
  int state = platform_process_poll(pid, exit_code);
  if (state != 0) return state;
  // A process descriptor becomes readable the moment the child ends: no polling delay.
  int fd = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
  if (fd >= 0) {
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, timeout_ms);
    close(fd);
  } else {
    usleep(useconds_t(timeout_ms) * 1000);
  }
  return platform_process_poll(pid, exit_code);
}

void platform_process_release(int pid) {
  // A child nobody waits for is collected by a thread of its own the moment it ends, so
  // none is ever left a zombie. (Should no thread be had, the child is collected when this
  // process ends.)
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  pthread_create(
      &thread, &attributes,
      [](void *child) -> void * {
        int status = 0;
        while (waitpid(pid_t(intptr_t(child)), &status, 0) < 0 && errno == EINTR) {
        }
        return nullptr;
      },
      reinterpret_cast<void *>(intptr_t(pid)));
  pthread_attr_destroy(&attributes);
}

void platform_process_end(int pid, int grace_ms) {
  int code = 0;
  if (platform_process_poll(pid, &code) == 0) {
    // The whole group: the interpreter and whatever it started.
    kill(-pid_t(pid), SIGTERM);
    kill(-pid_t(pid), SIGCONT);  // a stopped one must run to end
    if (platform_process_wait(pid, &code, grace_ms) == 0) {
      kill(-pid_t(pid), SIGKILL);
      while (platform_process_wait(pid, &code, 100) == 0) {
      }
    }
  }
  // What the group started and is still running once the interpreter has gone.
  kill(-pid_t(pid), SIGKILL);
  terminal_back_from(pid);
}

bool platform_shell_available() { return access("/bin/sh", X_OK) == 0; }

bool platform_stdin_is_terminal() { return isatty(0) == 1; }
