// File names on a case-sensitive file system for programs written for one that is not:
// where a name does not exist exactly, an entry that differs only in letter case is used,
// folder by folder.
#include "runtime/platform/platform.h"

#include <dirent.h>
#include <sys/stat.h>

#include <strings.h>
#include <cstring>

namespace {

bool exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals part apart from letter case; "" when none. The
// first match in directory order wins when several differ only in case.
std::string case_match(const std::string &folder, const std::string &part) {
  DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (dirent *entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, part.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string platform_file_name_case(const std::string &name) {
  if (name.empty() || exists(name)) return name;
  std::string result;
  size_t start = 0;
  if (name[0] == '/') {
    result = "/";
    start = 1;
  }
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    size_t end = slash == std::string::npos ? name.size() : slash;
    std::string part = name.substr(start, end - start);
    std::string candidate = result + part;
    if (!part.empty() && part != "." && part != ".." && !exists(candidate)) {
      std::string folder = result.empty() ? "." : result;
      std::string match = case_match(folder, part);
      if (!match.empty()) candidate = result + match;
    }
    result = candidate;
    if (slash == std::string::npos) break;
    result += '/';
    start = slash + 1;
  }
  return result;
}
