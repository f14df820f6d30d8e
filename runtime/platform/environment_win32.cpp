// The process environment: read one variable, the n-th entry, set or remove a variable.
// The C library's copy is kept, and _putenv_s passes every change on to the process's own.
#include <cstdlib>

#include "runtime/platform/platform.h"

bool platform_environment_get(const std::string &name, std::string *value) {
  const char *v = std::getenv(name.c_str());
  if (v == nullptr) return false;
  *value = v;
  return true;
}

bool platform_environment_entry(int n, std::string *entry) {
  if (n < 1 || _environ == nullptr) return false;
  for (int i = 0; _environ[i] != nullptr; ++i)
    if (i + 1 == n) {
      *entry = _environ[i];
      return true;
    }
  return false;
}

bool platform_environment_set(const std::string &name, const std::string &value) {
  // An empty value removes the variable, as the DOS ENVIRON did.
  return _putenv_s(name.c_str(), value.c_str()) == 0;
}
