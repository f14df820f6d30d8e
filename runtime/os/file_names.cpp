// Files and folders by name: the DOS wildcard matcher, KILL, NAME, CHDIR, MKDIR, RMDIR.
#include <algorithm>
#include <cctype>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/platform/platform.h"

namespace {

// '?' takes any one character, and other characters compare upper-cased. After a mismatch that
// follows a '*', the star takes one more name character and matching restarts just after it.
// Example: "A*C" against "ABC": A matches; the star is recorded at pattern 1, name 1; C fails
// against B; back-track to name 2, pattern 2; C matches; true.
bool match_from(const std::string &p, size_t pi, const std::string &n, size_t ni) {
  // Iterative star matching with one back-track point: linear in practice, never
  // exponential on patterns like "*a*a*a*b".
  size_t star = std::string::npos, star_name = 0;
  while (ni < n.size()) {
    if (pi < p.size() &&
        (p[pi] == '?' || std::toupper(uint8_t(p[pi])) == std::toupper(uint8_t(n[ni])))) {
      pi++;
      ni++;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      star_name = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++star_name;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') pi++;
  return pi == p.size();
}

bool has_wildcards(const std::string &s) { return s.find_first_of("*?") != std::string::npos; }

}  // namespace

bool dos_name_match(const std::string &pattern, const std::string &name) {
  // Example: "README.*" against "README": the plain match stops at the '.' and fails. The name has
  // no '.', so the retry uses "README" and matches.
  if (match_from(pattern, 0, name, 0)) return true;
  // "NAME.*" also matches NAME without an extension, as DOS has it ("*.*" is everything).
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return match_from(pattern.substr(0, pattern.size() - 2), 0, name, 0);
  return false;
}

// The entries of a specification's folder that match its name part, sorted by name.
int os_folder_matches(const std::string &spec, std::string *folder,
                      std::vector<PlatformFolderEntry> *found) {
  *folder = os_folder_part(spec);
  std::string pattern = spec.substr(folder->size());
  // Only the folder goes through platform_file_name_case. The pattern is matched by
  // dos_name_match, which already ignores letter case.
  if (!folder->empty()) *folder = platform_file_name_case(*folder);
  std::vector<PlatformFolderEntry> all;
  int result = platform_folder_list(*folder, &all);
  found->clear();
  // On a listing failure, found is already empty and the platform result is passed back unchanged.
  if (result != 0) return result;
  // A plain name that exists exactly as written picks only that entry, so "a.txt" does not also
  // pick "A.TXT". Otherwise letter case is ignored.
  bool exact = !has_wildcards(pattern) &&
               std::any_of(all.begin(), all.end(),
                           [&](const PlatformFolderEntry &e) { return e.name == pattern; });
  for (PlatformFolderEntry &e : all)
    if (exact ? e.name == pattern : dos_name_match(pattern, e.name)) found->push_back(e);
  // Name order without regard to letter case, as DOS file systems keep their folders.
  auto key = [](std::string s) {
    for (char &c : s) c = char(std::toupper(uint8_t(c)));
    return s;
  };
  // Names equal once upper-cased fall back to byte order. Example: "b", "a", "A" sort as "A", "a",
  // "b".
  std::sort(found->begin(), found->end(),
            [&](const PlatformFolderEntry &a, const PlatformFolderEntry &b) {
              std::string ka = key(a.name), kb = key(b.name);
              return ka != kb ? ka < kb : a.name < b.name;
            });
  return 0;
}

void rt_kill(BasicString *spec) {
  if (rt_error_pending()) return;
  std::string host;
  if (!os_host_name(spec, &host)) return;
  std::string folder;
  std::vector<PlatformFolderEntry> found;
  // An empty name, or a folder that cannot be listed, is file not found.
  if (host.empty() || os_folder_matches(host, &folder, &found) != 0) {
    rt_error(ERR_FILE_NOT_FOUND);
    return;
  }
  bool deleted_any = false;
  for (const PlatformFolderEntry &e : found) {
    // Folders that match are skipped, so only files are deleted.
    if (e.is_folder) continue;
    std::string path = folder + e.name;
    // A file in use is not deleted, as DOS refuses to: open in this program, or locked by
    // another program.
    if (files_host_file_open(path) || platform_file_locked_elsewhere(path)) {
      // Files are checked one at a time in name order, so files before this one may already be
      // deleted when the error is raised.
      rt_error(ERR_FILE_ALREADY_OPEN);
      return;
    }
    int result = platform_file_delete(path);
    if (result == PLATFORM_ACCESS_DENIED) {
      rt_error(ERR_FILE_ALREADY_OPEN);
      return;
    }
    if (result != 0) {
      rt_error(ERR_FILE_NOT_FOUND);
      return;
    }
    deleted_any = true;
  }
  // This covers matches that were all folders, and also an empty match list.
  if (!deleted_any) rt_error(ERR_FILE_NOT_FOUND);
}

void rt_name(BasicString *old_name, BasicString *new_name) {
  if (rt_error_pending()) return;
  std::string from, to;
  if (!os_host_name(old_name, &from) || !os_host_name(new_name, &to)) return;
  if (from.empty() || to.empty()) {
    rt_error(ERR_BAD_FILE_NAME);
    return;
  }
  // Only the old name goes through platform_file_name_case; the new name is used as written.
  from = platform_file_name_case(from);
  // An existing target is reported as file already exists. Any result not listed is an illegal
  // function call.
  switch (platform_rename_no_replace(from, to)) {
    case 0: return;
    case PLATFORM_FILE_NOT_FOUND:
    case PLATFORM_PATH_NOT_FOUND: rt_error(ERR_FILE_NOT_FOUND); return;
    case PLATFORM_ALREADY_EXISTS: rt_error(ERR_FILE_ALREADY_EXISTS); return;
    case PLATFORM_BAD_NAME: rt_error(ERR_BAD_FILE_NAME); return;
    case PLATFORM_ACCESS_DENIED: rt_error(ERR_PATH_FILE_ACCESS); return;
    default: rt_error(ERR_ILLEGAL_FUNCTION_CALL); return;
  }
}

void rt_chdir(BasicString *path) {
  if (rt_error_pending()) return;
  std::string host;
  if (!os_host_name(path, &host)) return;
  if (host.empty() || !platform_chdir(platform_file_name_case(host))) rt_error(ERR_PATH_NOT_FOUND);
}

void rt_mkdir(BasicString *path) {
  if (rt_error_pending()) return;
  std::string host;
  if (!os_host_name(path, &host)) return;
  // An empty path counts as path not found, and the platform is not called.
  int result = host.empty() ? PLATFORM_PATH_NOT_FOUND : platform_folder_make(host);
  if (result == PLATFORM_ALREADY_EXISTS)
    rt_error(ERR_PATH_FILE_ACCESS);
  else if (result != 0)
    rt_error(ERR_PATH_NOT_FOUND);
}

void rt_rmdir(BasicString *path) {
  if (rt_error_pending()) return;
  std::string host;
  if (!os_host_name(path, &host)) return;
  // An empty path counts as path not found. PLATFORM_ALREADY_EXISTS is reported as a path/file
  // access error, and every other failure as path not found.
  int result = host.empty() ? PLATFORM_PATH_NOT_FOUND
                            : platform_folder_remove(platform_file_name_case(host));
  if (result == PLATFORM_ALREADY_EXISTS)
    rt_error(ERR_PATH_FILE_ACCESS);
  else if (result != 0)
    rt_error(ERR_PATH_NOT_FOUND);
}

std::string executable_folder(const std::string &path) {
  // The scan runs from the end. Examples: "C:\prog\run.exe" gives "C:\prog", "C:run.exe" gives
  // "C:", "/run" gives "", and "run.exe" gives "run.exe".
  for (size_t i = path.size(); i-- > 0;) {
    char c = path[i];
    if (c == '\\' || c == '/') return path.substr(0, i);
    if (c == ':') return path.substr(0, i + 1);
  }
  return path;
}
