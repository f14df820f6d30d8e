// The process environment: read one variable, the n-th entry, set or remove a variable.
#include <cstdlib>
#include <cstring>

#include "runtime/platform/platform.h"

extern char **environ;

bool platform_environment_get(const std::string &name, std::string *value) {
  const char *v = getenv(name.c_str());
  if (v == nullptr) return false;
  *value = v;
  return true;
}

bool platform_environment_entry(int n, std::string *entry) {
  if (n < 1 || environ == nullptr) return false;
  for (int i = 0; environ[i] != nullptr; ++i)
    if (i + 1 == n) {
      *entry = environ[i];
      return true;
    }
  return false;
}

bool platform_environment_set(const std::string &name, const std::string &value) {
  // setenv copies both texts; an empty value removes the variable, as the DOS ENVIRON did.
  if (value.empty()) return unsetenv(name.c_str()) == 0;
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}
