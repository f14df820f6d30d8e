// ENVIRON$ and ENVIRON: the process environment by name, by number, and set.
// Only the program thread changes the environment.
#include "runtime/base/base.h"
#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/os/os_internal.h"
#include "runtime/platform/platform.h"

// When an error is pending no lookup is made, and an empty string is returned so the caller still
// gets a value.
BasicString *rt_environ_name(BasicString *name) {
  if (rt_error_pending()) return os_text(std::string());
  std::string key = os_bytes(name), value;
  // An empty name, or one holding a NUL or '=', cannot name a variable. It gives an empty result,
  // as an unset name does, and raises no error.
  if (key.empty() || key.find('\0') != std::string::npos || key.find('=') != std::string::npos ||
      !platform_environment_get(key, &value))
    value.clear();
  return os_text(value);
}

BasicString *rt_environ_index(int32_t n) {
  if (rt_error_pending()) return os_text(std::string());
  // Entries are numbered from 1, so 0 or a negative number is an illegal function call.
  if (n < 1) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return os_text(std::string());
  }
  std::string entry;
  // A number past rt_control.env_count, or one the platform cannot supply, gives an empty string
  // and no error.
  if (n > rt_control.env_count || !platform_environment_entry(n, &entry)) entry.clear();
  return os_text(entry);
}

void rt_environ_set(BasicString *entry) {
  if (rt_error_pending()) return;
  std::string text = os_bytes(entry);
  size_t equals = text.find('=');
  // The split is at the first '=', so "A=B=C" sets A to "B=C". A leading '=' means an empty name
  // and is refused.
  if (equals == std::string::npos || equals == 0 || text.find('\0') != std::string::npos) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  if (!platform_environment_set(text.substr(0, equals), text.substr(equals + 1))) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  // The count is read again after every successful set, because a set can add or remove an entry
  // and rt_environ_index bounds its numbers by this count.
  rt_control.env_count = platform_environment_count();
}
