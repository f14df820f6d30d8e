// POSIX files for the file layer: open with emulated share modes, positioned reads and
// writes, sizes, and byte-range locks. Every descriptor is close-on-exec; folders, FIFOs
// that would block and sockets are refused instead of blocking the program thread.
#include "runtime/platform/platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Share modes are kept as read locks on four marker bytes far above any data: one for
// "open for reading", "open for writing", "denies reading", "denies writing". Open file
// description locks conflict between different opens, in one process or in several.
constexpr int64_t MARK_READ = PLATFORM_LOCK_LIMIT + 0;
constexpr int64_t MARK_WRITE = PLATFORM_LOCK_LIMIT + 1;
constexpr int64_t MARK_DENY_READ = PLATFORM_LOCK_LIMIT + 2;
constexpr int64_t MARK_DENY_WRITE = PLATFORM_LOCK_LIMIT + 3;

int classify_open_errno(int e, const std::string &path) {
  switch (e) {
    case ENOENT: {
      // Missing file or missing folder on the way to it.
      size_t slash = path.find_last_of('/');
      if (slash == std::string::npos) return PLATFORM_FILE_NOT_FOUND;
      std::string parent = slash == 0 ? "/" : path.substr(0, slash);
      struct stat st;
      if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return PLATFORM_PATH_NOT_FOUND;
      return PLATFORM_FILE_NOT_FOUND;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PLATFORM_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
    case ENXIO:
    case EAGAIN: return PLATFORM_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
    case EIO: return PLATFORM_IO_ERROR;
    case ENOSPC:
    case EDQUOT: return PLATFORM_DISK_FULL;
    default: return PLATFORM_FILE_NOT_FOUND;
  }
}

int classify_io_errno(int e) {
  switch (e) {
    case ENOSPC:
    case EDQUOT: return PLATFORM_DISK_FULL;
    case EACCES:
    case EPERM:
    case EAGAIN: return PLATFORM_ACCESS_DENIED;
    default: return PLATFORM_IO_ERROR;
  }
}

bool marker_held_by_other(int fd, int64_t marker) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = marker;
  probe.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

bool marker_take(int fd, int64_t marker) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = marker;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether this open may coexist with the opens that already hold markers; takes its own.
// Testing first and taking afterwards leaves a short window between processes: best effort.
bool share_mode_enter(int fd, bool read, bool write, bool deny_read, bool deny_write) {
  if (read && marker_held_by_other(fd, MARK_DENY_READ)) return false;
  if (write && marker_held_by_other(fd, MARK_DENY_WRITE)) return false;
  if (deny_read && marker_held_by_other(fd, MARK_READ)) return false;
  if (deny_write && marker_held_by_other(fd, MARK_WRITE)) return false;
  if (read) marker_take(fd, MARK_READ);
  if (write) marker_take(fd, MARK_WRITE);
  if (deny_read) marker_take(fd, MARK_DENY_READ);
  if (deny_write) marker_take(fd, MARK_DENY_WRITE);
  return true;
}

}  // namespace

void platform_ignore_broken_pipe() {
  // A pipe whose reader has gone then fails the write (EPIPE) instead of ending the process.
  static const bool done = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

int platform_file_open(const std::string &name, const PlatformOpen &how, PlatformFile *out) {
  *out = PlatformFile{};
  if (name.empty() || name.find('\0') != std::string::npos) return PLATFORM_FILE_NOT_FOUND;
  std::string path = platform_file_name_case(name);
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= how.read && how.write ? O_RDWR : how.write ? O_WRONLY : O_RDONLY;
  if (how.kind != PLATFORM_OPEN_EXISTING) flags |= O_CREAT;
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return classify_open_errno(errno, path);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return PLATFORM_IO_ERROR;
  }
  // A folder is no file; a FIFO opened for reading would wait for data, and sockets are
  // not files. A FIFO whose reader is already there may be written.
  bool fifo_for_writing = S_ISFIFO(st.st_mode) && !how.read;
  if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode) || (S_ISFIFO(st.st_mode) && !fifo_for_writing)) {
    close(fd);
    return PLATFORM_ACCESS_DENIED;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  bool regular = S_ISREG(st.st_mode);
  if (regular && !share_mode_enter(fd, how.read, how.write, how.deny_read, how.deny_write)) {
    close(fd);
    return PLATFORM_ACCESS_DENIED;
  }
  // Emptying comes only after the share check, so a refused open never destroys the file.
  if (how.kind == PLATFORM_OPEN_TRUNCATE && regular && st.st_size > 0 && ftruncate(fd, 0) != 0) {
    int e = errno;
    close(fd);
    return classify_io_errno(e);
  }
  out->fd = fd;
  out->seekable = regular;
  return 0;
}

void platform_file_close(int fd) {
  if (fd >= 0) close(fd);
}

int platform_file_read(int fd, int64_t position, void *buffer, int64_t count, int64_t *got) {
  *got = 0;
  auto *p = static_cast<uint8_t *>(buffer);
  while (*got < count) {
    size_t piece = size_t(count - *got);
    if (piece > (size_t(1) << 30)) piece = size_t(1) << 30;
    ssize_t r = position >= 0 ? pread(fd, p + *got, piece, off_t(position + *got))
                              : read(fd, p + *got, piece);
    if (r < 0) {
      if (errno == EINTR) continue;
      return classify_io_errno(errno);
    }
    if (r == 0) break;
    *got += r;
  }
  return 0;
}

int platform_file_write(int fd, int64_t position, const void *bytes, int64_t count) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  int64_t done = 0;
  while (done < count) {
    size_t piece = size_t(count - done);
    if (piece > (size_t(1) << 30)) piece = size_t(1) << 30;
    ssize_t r = position >= 0 ? pwrite(fd, p + done, piece, off_t(position + done))
                              : write(fd, p + done, piece);
    if (r < 0) {
      if (errno == EINTR) continue;
      return classify_io_errno(errno);
    }
    if (r == 0) return PLATFORM_SHORT_WRITE;
    done += r;
  }
  return 0;
}

int64_t platform_file_size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
}

static bool other_lock_on(int fd, int64_t first, int64_t count) {
  struct flock probe {};
  probe.l_type = F_WRLCK;  // conflicts with any lock another open holds
  probe.l_whence = SEEK_SET;
  probe.l_start = first;
  probe.l_len = count;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;  // not lockable: nothing to find
  return probe.l_type != F_UNLCK;
}

int platform_file_lock(int fd, int64_t first, int64_t last, bool lock) {
  if (first < 0 || last < first || first >= PLATFORM_LOCK_LIMIT) return PLATFORM_ACCESS_DENIED;
  if (last >= PLATFORM_LOCK_LIMIT) last = PLATFORM_LOCK_LIMIT - 1;
  // A lock is exclusive whatever the open's access. A read-only open can only hold a read
  // lock, so another open's lock of any kind is looked for first.
  if (lock && other_lock_on(fd, first, last - first + 1)) return PLATFORM_ACCESS_DENIED;
  int access = fcntl(fd, F_GETFL) & O_ACCMODE;
  struct flock range {};
  range.l_type = !lock ? F_UNLCK : access == O_RDONLY ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = first;
  range.l_len = last - first + 1;
  if (fcntl(fd, F_OFD_SETLK, &range) == 0) return 0;
  return errno == EAGAIN || errno == EACCES ? PLATFORM_ACCESS_DENIED : PLATFORM_IO_ERROR;
}

int platform_file_lock_test(int fd, int64_t first, int64_t count) {
  if (count <= 0 || first < 0 || first >= PLATFORM_LOCK_LIMIT) return 0;
  if (count > PLATFORM_LOCK_LIMIT - first) count = PLATFORM_LOCK_LIMIT - first;
  return other_lock_on(fd, first, count) ? PLATFORM_ACCESS_DENIED : 0;
}
