// Names and texts shared by the operating-system services.
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/os/os_internal.h"

std::string os_bytes(const BasicString *s) {
  // A null string, or one whose length is 0 or less, gives empty bytes.
  if (s == nullptr || s->length <= 0) return std::string();
  return std::string(reinterpret_cast<const char *>(s->data), size_t(s->length));
}

BasicString *os_text(const std::string &bytes) {
  BasicString *s = bstr_new(uint32_t(bytes.size()), 1);
  // A null string from bstr_new is returned as is, and the copy is skipped for empty bytes.
  if (s != nullptr && !bytes.empty()) memcpy(s->data, bytes.data(), bytes.size());
  return s;
}

bool os_host_name(const BasicString *name, std::string *host) {
  std::string text = os_bytes(name);
  // A NUL anywhere rejects the name with a bad file name error and leaves *host unchanged.
  if (text.find('\0') != std::string::npos) {
    rt_error(ERR_BAD_FILE_NAME);
    return false;
  }
  for (char &c : text)
    if (c == '\\') c = '/';
  *host = text;
  return true;
}

std::string os_folder_part(const std::string &host) {
  size_t slash = host.rfind('/');
  // Examples: "a/b/c.txt" gives "a/b/", and "c.txt" gives "".
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}
