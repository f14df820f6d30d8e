// FILES: the DOS-style listing of a folder through the PRINT engine, with the free space.
#include <cctype>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"

namespace {

void print_text(const std::string &text, bool fit, int32_t newline) {
  BasicString *s = os_text(text);
  if (fit) rt_print_fit(s);
  rt_print(s, newline);
}

std::string upper(std::string s) {
  for (char &c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

}  // namespace

std::string files_column_name(const std::string &name) {
  if (name == "." || name == "..") return name + std::string(12 - name.size(), ' ');
  size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  bool short_form = !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
                    extension.find('.') == std::string::npos;
  // A name that has no 8.3 form is shown as it is: upper-casing it would show a name
  // that does not exist on a file system that tells the letter cases apart.
  if (!short_form) return name;
  std::string column = upper(base) + std::string(8 - base.size(), ' ');
  column += dot == std::string::npos ? std::string(4, ' ') : "." + upper(extension);
  return column + std::string(12 - column.size(), ' ');
}

void rt_files(BasicString *spec, int32_t given) {
  if (rt_error_pending()) return;
  std::string host;
  if (given && !os_host_name(spec, &host)) return;
  if (host.empty() || host.back() == '/') host += "*";
  std::string current;
  if (!platform_current_folder(&current)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  std::string folder;
  std::vector<PlatformFolderEntry> found;
  if (os_folder_matches(host, &folder, &found) != 0 || found.empty()) {
    rt_error(ERR_FILE_NOT_FOUND);
    return;
  }
  print_text(current, false, 1);
  for (const PlatformFolderEntry &e : found) {
    if (rt_error_pending()) return;
    print_text(files_column_name(e.name) + (e.is_folder ? "<DIR> " : "      "), true, 0);
  }
  if (rt_pos() != 1) print_text(std::string(), false, 1);
  print_text(" " + std::to_string(platform_free_bytes(folder)) + " Bytes free", false, 1);
}
