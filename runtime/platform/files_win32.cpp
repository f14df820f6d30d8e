// Windows files for the file layer: CreateFile with the open's share mode (the system
// enforces it between opens, in one process or in several), positioned reads and writes,
// sizes, and byte-range locks (LockFileEx). Descriptors are the C library's numbers over
// the file handles.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "runtime/platform/platform.h"
#include "runtime/platform/serial_ports_win32.h"

namespace {

// One byte range locked through descriptor fd, with both ends inclusive. The records let
// platform_file_lock_test step around this process's own ranges, because a LockFileEx probe over
// them through the same handle would fail like a lock held by anyone else.
struct HeldLock {
  int fd;
  int64_t first, last;
};
// Held across each lock or unlock call and its record change, so the system's locks and held_locks
// move together for every thread.
std::mutex held_locks_mutex;
std::vector<HeldLock> held_locks;  // the locks taken through this process's opens

// The handle behind a C library descriptor; a descriptor that is not open gives
// INVALID_HANDLE_VALUE, and the calls below then fail.
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Sharing and lock violations count as access denied, so a refused share mode and a locked range
// both reach the caller as PLATFORM_ACCESS_DENIED. Any error not listed becomes PLATFORM_IO_ERROR.
int classify_error(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND: return PLATFORM_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE: return PLATFORM_PATH_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return PLATFORM_ACCESS_DENIED;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return PLATFORM_DISK_FULL;
    default: return PLATFORM_IO_ERROR;
  }
}

// Splits a 64-bit offset into OVERLAPPED's two 32-bit halves. For example, 5000000000 gives
// OffsetHigh 1 and Offset 705032704.
OVERLAPPED at(int64_t position) {
  OVERLAPPED o{};
  o.Offset = DWORD(uint64_t(position) & 0xFFFFFFFFu);
  o.OffsetHigh = DWORD(uint64_t(position) >> 32);
  return o;
}

// Whether the bytes first..last can be locked through fd now (nobody else holds any).
bool range_free(int fd, int64_t first, int64_t last) {
  // Probes by taking an exclusive, non-waiting lock and releasing it at once. The length counts
  // both ends, so 10..19 is 10 bytes.
  OVERLAPPED o = at(first);
  const uint64_t length = uint64_t(last - first + 1);
  if (!LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                  DWORD(length & 0xFFFFFFFFu), DWORD(length >> 32), &o))
    return false;
  // Rebuilt so the unlock names exactly the offset and length the lock used; UnlockFileEx releases
  // only such an exact match.
  o = at(first);
  UnlockFileEx(handle_of(fd), 0, DWORD(length & 0xFFFFFFFFu), DWORD(length >> 32), &o);
  return true;
}

}  // namespace

void platform_ignore_broken_pipe() {}  // Windows reports a broken pipe as a failed write

// Windows file names ignore letter case already.
std::string platform_file_name_case(const std::string &name) { return name; }

int platform_file_open(const std::string &name, const PlatformOpen &how, PlatformFile *out) {
  *out = PlatformFile{};
  // c_str would cut a name at an embedded NUL and open a shorter name, so such a name is refused
  // as not found.
  if (name.empty() || name.find('\0') != std::string::npos) return PLATFORM_FILE_NOT_FOUND;
  DWORD access = (how.read ? GENERIC_READ : 0) | (how.write ? GENERIC_WRITE : 0);
  // A deny flag drops the matching FILE_SHARE bit, so the system refuses later opens that ask for
  // that access. It also refuses this open if an earlier open already holds that access. Delete
  // sharing is never granted.
  DWORD share = (how.deny_read ? 0 : FILE_SHARE_READ) | (how.deny_write ? 0 : FILE_SHARE_WRITE);
  // Every kind other than PLATFORM_OPEN_EXISTING creates a missing file; emptying is done
  // separately below.
  DWORD disposition = how.kind == PLATFORM_OPEN_EXISTING ? OPEN_EXISTING : OPEN_ALWAYS;
  // Not inherited by child processes (SHELL): the default security attributes.
  HANDLE h = CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return classify_error(GetLastError());
  const DWORD type = GetFileType(h);
  // Only disk files count as regular; pipes, consoles and devices are neither emptied nor marked
  // seekable.
  const bool regular = type == FILE_TYPE_DISK;
  // Emptying comes only after the share check (CreateFile made it), so a refused open never
  // destroys the file.
  if (how.kind == PLATFORM_OPEN_TRUNCATE && regular) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
      int e = classify_error(GetLastError());
      CloseHandle(h);
      return e;
    }
  }
  // On success the descriptor owns the handle and _close will close it; on failure the handle is
  // still ours to close.
  int fd =
      _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | (how.write && !how.read ? _O_WRONLY
                                                                  : how.write            ? _O_RDWR
                                                                              : _O_RDONLY));
  if (fd < 0) {
    CloseHandle(h);
    return PLATFORM_IO_ERROR;
  }
  out->fd = fd;
  out->seekable = regular;
  return 0;
}

void platform_file_close(int fd) {
  if (fd < 0) return;
  {
    std::lock_guard<std::mutex> guard(held_locks_mutex);
    // Dropped before the close, so a later open that reuses this descriptor number starts with no
    // stale ranges.
    std::erase_if(held_locks, [fd](const HeldLock &l) { return l.fd == fd; });
  }
  // Runs while the descriptor still names its handle.
  serial_port_closing(fd);
  _close(fd);  // closing the handle releases its locks
}

// A position of zero or more reads at that offset; a negative one reads at the handle's current
// pointer and ignores the OVERLAPPED. Pieces are at most 1 GiB for the DWORD count, so 3 GiB takes
// three calls. End of file or a closed pipe stops the loop with success, and *got may then be
// short of count.
int platform_file_read(int fd, int64_t position, void *buffer, int64_t count, int64_t *got) {
  *got = 0;
  auto *p = static_cast<uint8_t *>(buffer);
  HANDLE h = handle_of(fd);
  while (*got < count) {
    DWORD piece = DWORD(count - *got > (int64_t(1) << 30) ? int64_t(1) << 30 : count - *got);
    DWORD r = 0;
    OVERLAPPED o = at(position + *got);
    if (!ReadFile(h, p + *got, piece, &r, position >= 0 ? &o : nullptr)) {
      DWORD e = GetLastError();
      if (e == ERROR_HANDLE_EOF || e == ERROR_BROKEN_PIPE) break;
      return classify_error(e);
    }
    if (r == 0) break;
    *got += r;
  }
  return 0;
}

// Uses the same positioning and 1 GiB pieces as the read. A call that writes zero bytes ends the
// loop with PLATFORM_SHORT_WRITE instead of retrying.
int platform_file_write(int fd, int64_t position, const void *bytes, int64_t count) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  HANDLE h = handle_of(fd);
  int64_t done = 0;
  while (done < count) {
    DWORD piece = DWORD(count - done > (int64_t(1) << 30) ? int64_t(1) << 30 : count - done);
    DWORD w = 0;
    OVERLAPPED o = at(position + done);
    if (!WriteFile(h, p + done, piece, &w, position >= 0 ? &o : nullptr))
      return classify_error(GetLastError());
    if (w == 0) return PLATFORM_SHORT_WRITE;
    done += w;
  }
  return 0;
}

int64_t platform_file_size(int fd) {
  HANDLE h = handle_of(fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  // Streams and devices have no length here and report 0; failures report -1.
  if (GetFileType(h) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return -1;
  return int64_t(size.QuadPart);
}

// Bad bounds are refused. A last at or past PLATFORM_LOCK_LIMIT is clipped to PLATFORM_LOCK_LIMIT
// - 1, and that clipped bound is recorded. The lock is exclusive and does not wait, so any overlap
// fails, including one with this descriptor's own range.
int platform_file_lock(int fd, int64_t first, int64_t last, bool lock) {
  if (first < 0 || last < first || first >= PLATFORM_LOCK_LIMIT) return PLATFORM_ACCESS_DENIED;
  if (last >= PLATFORM_LOCK_LIMIT) last = PLATFORM_LOCK_LIMIT - 1;
  const uint64_t length = uint64_t(last - first + 1);
  OVERLAPPED o = at(first);
  std::lock_guard<std::mutex> guard(held_locks_mutex);
  if (lock) {
    if (!LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                    DWORD(length & 0xFFFFFFFFu), DWORD(length >> 32), &o))
      return PLATFORM_ACCESS_DENIED;
    held_locks.push_back({fd, first, last});
    return 0;
  }
  // An unlock must give the same bounds as the lock, or the clipped ones. Only records with
  // exactly those bounds are dropped.
  if (!UnlockFileEx(handle_of(fd), 0, DWORD(length & 0xFFFFFFFFu), DWORD(length >> 32), &o))
    return PLATFORM_ACCESS_DENIED;
  std::erase_if(held_locks, [&](const HeldLock &l) {
    return l.fd == fd && l.first == first && l.last == last;
  });
  return 0;
}

// An empty or out-of-range query reports no conflict. Own ranges that overlap the query are sorted
// by start, and only the gaps between them are probed. For example, first 0 and count 100 with own
// locks 10..19 and 40..59 probe 0..9, 20..39 and 60..99.
int platform_file_lock_test(int fd, int64_t first, int64_t count) {
  if (count <= 0 || first < 0 || first >= PLATFORM_LOCK_LIMIT) return 0;
  if (count > PLATFORM_LOCK_LIMIT - first) count = PLATFORM_LOCK_LIMIT - first;
  const int64_t last = first + count - 1;
  // This open's own locks are no obstacle: probe only the gaps between them.
  std::lock_guard<std::mutex> guard(held_locks_mutex);
  std::vector<std::pair<int64_t, int64_t>> own;
  for (const HeldLock &l : held_locks)
    if (l.fd == fd && l.last >= first && l.first <= last) own.push_back({l.first, l.last});
  std::sort(own.begin(), own.end());
  int64_t from = first;
  for (const auto &[a, b] : own) {
    if (a > from && !range_free(fd, from, a - 1)) return PLATFORM_ACCESS_DENIED;
    // Only moves forward, so an own range nested inside an earlier one leaves from where it was.
    if (b + 1 > from) from = b + 1;
  }
  if (from <= last && !range_free(fd, from, last)) return PLATFORM_ACCESS_DENIED;
  return 0;
}
