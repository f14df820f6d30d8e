// Files and folders by name: listing a folder, deleting, renaming without replacing,
// making and removing folders, the working folder and the free space of a disk. Whole files
// by name are the C library's descriptors (_open, _read, _write).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "runtime/platform/platform.h"

namespace {

// ERROR_DIRECTORY and ERROR_DIR_NOT_EMPTY give the same codes as ENOTDIR and ENOTEMPTY do on
// POSIX. Removing the working folder gives PLATFORM_ACCESS_DENIED.
int fs_result(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND: return PLATFORM_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY: return PLATFORM_PATH_NOT_FOUND;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY: return PLATFORM_ALREADY_EXISTS;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY: return PLATFORM_ACCESS_DENIED;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return PLATFORM_BAD_NAME;
    case ERROR_NOT_SAME_DEVICE: return PLATFORM_OTHER_DISK;
    default: return PLATFORM_IO_ERROR;
  }
}

// Reads GetLastError straight after the call, before any other call can replace it.
int done_or_error(BOOL ok) { return ok ? 0 : fs_result(GetLastError()); }

// The file's identity: its volume and its index on the volume.
bool identity(HANDLE h, BY_HANDLE_FILE_INFORMATION *info) {
  return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, info);
}

}  // namespace

int platform_folder_list(const std::string &folder, std::vector<PlatformFolderEntry> *out) {
  out->clear();
  WIN32_FIND_DATAA found;
  // The pattern is folder + "*", so folder must be empty or end with a separator.
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // A drive root with no entries fails the first search, so it is reported as an empty list.
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) return 0;  // an empty drive root
    return e == ERROR_PATH_NOT_FOUND || e == ERROR_DIRECTORY || e == ERROR_INVALID_NAME
               ? PLATFORM_PATH_NOT_FOUND
               : PLATFORM_ACCESS_DENIED;
  }
  // The first match is stored before any FindNextFileA call. The loop ends on any FindNextFileA
  // failure, not only when no entries are left.
  do {
    out->push_back({found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return 0;
}

int platform_file_delete(const std::string &path) {
  // Checked first so that a folder path always reports access denied, whatever DeleteFileA would
  // have set.
  if (platform_folder_exists(path)) return PLATFORM_ACCESS_DENIED;  // a folder is no file
  return done_or_error(DeleteFileA(path.c_str()));
}

int platform_rename_no_replace(const std::string &from, const std::string &to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused; without
  // MOVEFILE_COPY_ALLOWED a move to another disk is too.
  return done_or_error(MoveFileExA(from.c_str(), to.c_str(), 0));
}

int platform_folder_make(const std::string &path) {
  return done_or_error(CreateDirectoryA(path.c_str(), nullptr));
}

int platform_folder_remove(const std::string &path) {
  return done_or_error(RemoveDirectoryA(path.c_str()));
}

bool platform_folder_exists(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool platform_path_exists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool platform_current_folder(std::string *out) {
  char buffer[MAX_PATH + 1];
  // A return above MAX_PATH is the buffer size needed, not a length, so the path did not fit.
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0 || n > MAX_PATH) return false;
  *out = buffer;
  return true;
}

int64_t platform_free_bytes(const std::string &folder) {
  ULARGE_INTEGER for_user{};
  // for_user counts the bytes free to the calling user. A null path queries the current drive, and
  // a failure reports 0.
  if (!GetDiskFreeSpaceExA(folder.empty() ? nullptr : folder.c_str(), &for_user, nullptr, nullptr))
    return 0;
  return int64_t(for_user.QuadPart);
}

bool platform_same_file(int fd, const std::string &path) {
  if (fd < 0) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  if (!identity(HANDLE(_get_osfhandle(fd)), &a)) return false;
  // No access is asked and every sharing is allowed, so the open succeeds beside any share mode.
  // Backup semantics let a folder open too.
  HANDLE other =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // The same volume serial and file index mean the same file under any name.
  bool same = identity(other, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  return same;
}

bool platform_file_locked_elsewhere(const std::string &path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // An open elsewhere that denies read or write sharing refuses this open with a sharing
  // violation, which counts as locked. Any other failure counts as not locked.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  // A lock anywhere in the file refuses a shared lock over all of it.
  OVERLAPPED at{};
  // MAXDWORD in both halves spans from offset 0 to the largest length, so any range lock held
  // elsewhere makes this fail.
  bool locked = !LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at);
  // Released only when taken, so the probe leaves nothing held.
  if (!locked) UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
  CloseHandle(h);
  return locked;
}

int platform_file_create_exclusive(const std::string &path) {
  // _O_EXCL refuses an existing path in one step.
  int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
  if (fd >= 0) return fd;
  // When the open fails and the path is there, the answer is PLATFORM_ALREADY_EXISTS whatever
  // error was set.
  return platform_path_exists(path) ? PLATFORM_ALREADY_EXISTS : fs_result(GetLastError());
}

int platform_file_open_read(const std::string &path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // Folders and missing paths are refused before _open is tried.
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) return -1;
  int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return fd >= 0 ? fd : -1;
}

bool platform_fd_write_all(int fd, const void *bytes, size_t count) {
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    // _write takes an unsigned count and returns an int, so chunks are capped at 1 GiB; zero bytes
    // or an error ends with false.
    unsigned chunk = count > (1u << 30) ? (1u << 30) : unsigned(count);
    int n = _write(fd, p, chunk);
    if (n <= 0) return false;
    p += n;
    count -= size_t(n);
  }
  return true;
}

int64_t platform_fd_read_all(int fd, void *bytes, size_t count) {
  char *p = static_cast<char *>(bytes);
  size_t done = 0;
  while (done < count) {
    size_t left = count - done;
    unsigned chunk = left > (1u << 30) ? (1u << 30) : unsigned(left);
    int n = _read(fd, p + done, chunk);
    // Zero at end of file or -1 on an error stops the loop; the bytes read so far are returned.
    if (n <= 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

bool platform_fd_close(int fd) { return _close(fd) == 0; }
