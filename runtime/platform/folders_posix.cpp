// Files and folders by name: listing a folder, deleting, renaming without replacing,
// making and removing folders, the working folder and the free space of a disk.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/platform/platform.h"

// Returns entries in readdir order, with "." and ".." included. Each entry's path is folder +
// name, so folder must be empty or end with a separator.
int platform_folder_list(const std::string &folder, std::vector<PlatformFolderEntry> *out) {
  out->clear();
  DIR *d = opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr)
    return errno == ENOENT || errno == ENOTDIR ? PLATFORM_PATH_NOT_FOUND : PLATFORM_ACCESS_DENIED;
  while (dirent *e = readdir(d)) {
    PlatformFolderEntry entry;
    entry.name = e->d_name;
    struct stat st;
    std::string path = folder + entry.name;
    // stat follows symbolic links, so a link to a folder counts as a folder; when stat fails, as
    // for a dangling link, the directory entry's type decides.
    entry.is_folder = stat(path.c_str(), &st) == 0 ? S_ISDIR(st.st_mode) : e->d_type == DT_DIR;
    out->push_back(std::move(entry));
  }
  closedir(d);
  return 0;
}

// ENOTEMPTY reports as PLATFORM_ALREADY_EXISTS, so removing a folder that still has entries gives
// that code. Overlong, invalid and looping names give PLATFORM_BAD_NAME.
static int fs_result(int error) {
  switch (error) {
    case 0: return 0;
    case ENOENT: return PLATFORM_FILE_NOT_FOUND;
    case ENOTDIR: return PLATFORM_PATH_NOT_FOUND;
    case EEXIST:
    case ENOTEMPTY: return PLATFORM_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY: return PLATFORM_ACCESS_DENIED;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP: return PLATFORM_BAD_NAME;
    case EXDEV: return PLATFORM_OTHER_DISK;
    default: return PLATFORM_IO_ERROR;
  }
}

int platform_file_delete(const std::string &path) {
  return unlink(path.c_str()) == 0 ? 0 : fs_result(errno);
}

int platform_rename_no_replace(const std::string &from, const std::string &to) {
  // RENAME_NOREPLACE fails with EEXIST when the target exists.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without the no-replace rename: a hard link refuses an existing target.
    struct stat st;
    if (stat(from.c_str(), &st) != 0) return fs_result(errno);
    // link fails with EEXIST when the target exists, which keeps the no-replace rule. After a
    // successful link, unlinking the old name leaves the file under the new name only. Folders
    // cannot be hard-linked, so they do not take this path.
    if (!S_ISDIR(st.st_mode) && link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return 0;
    }
    error = errno;
  }
  return fs_result(error);
}

int platform_folder_make(const std::string &path) {
  // The umask is applied to 0777.
  return mkdir(path.c_str(), 0777) == 0 ? 0 : fs_result(errno);
}

int platform_folder_remove(const std::string &path) {
  return rmdir(path.c_str()) == 0 ? 0 : fs_result(errno);
}

bool platform_folder_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool platform_path_exists(const std::string &path) {
  struct stat st;
  // lstat does not follow the final link, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

bool platform_current_folder(std::string *out) {
  char buffer[4096];
  // getcwd fails when the path does not fit in the buffer, and that gives false.
  if (getcwd(buffer, sizeof buffer) == nullptr) return false;
  *out = buffer;
  return true;
}

int64_t platform_free_bytes(const std::string &folder) {
  struct statvfs s;
  if (statvfs(folder.empty() ? "." : folder.c_str(), &s) != 0) return 0;
  // Blocks free to unprivileged users times the fragment size; a failed query reports 0.
  return int64_t(s.f_bavail) * int64_t(s.f_frsize);
}

bool platform_same_file(int fd, const std::string &path) {
  struct stat a, b;
  if (fd < 0 || fstat(fd, &a) != 0 || stat(path.c_str(), &b) != 0) return false;
  // The same device and inode mean the same file under any name or link.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool platform_file_locked_elsewhere(const std::string &path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO; a path that cannot be opened reports not
  // locked.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file, share-mode markers included
  // l_len 0 covers to the end of the file. Open file description locks conflict even inside this
  // process, so they are probed first.
  bool locked = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  if (!locked) {
    struct flock classic {};
    classic.l_type = F_WRLCK;
    classic.l_whence = SEEK_SET;
    // F_GETLK reports only other processes' classic locks, because this process's own classic
    // locks never conflict with it.
    locked = fcntl(fd, F_GETLK, &classic) == 0 && classic.l_type != F_UNLCK;
  }
  close(fd);
  return locked;
}

int platform_file_create_exclusive(const std::string &path) {
  // O_CREAT with O_EXCL creates the file and refuses an existing path in one step.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd >= 0) return fd;
  return errno == EEXIST ? PLATFORM_ALREADY_EXISTS : fs_result(errno);
}

int platform_file_open_read(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  // Anything but a regular file, such as a folder or device, is refused.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool platform_fd_write_all(int fd, const void *bytes, size_t count) {
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    // An interrupted call is retried; zero bytes or any other error ends with false.
    ssize_t n = write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= size_t(n);
  }
  return true;
}

// Stops at end of file or on an error and returns the bytes read so far, so a short count does not
// say which of the two happened.
int64_t platform_fd_read_all(int fd, void *bytes, size_t count) {
  char *p = static_cast<char *>(bytes);
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

bool platform_fd_close(int fd) { return close(fd) == 0; }
