// Fuzz target: the external-address service's reply, which comes from the network and is
// not trusted. The scanner never crashes, and what it accepts is a well-formed dotted
// address that stands in the reply; more text to come can hold the answer back but never
// change one already found.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/net/net_internal.h"

namespace {

// Four groups of one to three digits, each at most 255.
bool well_formed(const std::string &address) {
  int groups = 1, digits = 0, value = 0;
  for (char c : address) {
    if (c == '.') {
      if (digits == 0) return false;
      groups++, digits = 0, value = 0;
    } else if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (++digits > 3 || value > 255) return false;
    } else {
      return false;
    }
  }
  return groups == 4 && digits > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 70000) return 0;
  std::string reply(reinterpret_cast<const char *>(data), size);
  std::string complete = net_address_in_reply(reply, true);
  std::string partial = net_address_in_reply(reply, false);
  for (const std::string &address : {complete, partial})
    if (!address.empty() && (!well_formed(address) || reply.find(address) == std::string::npos))
      abort();
  if (!partial.empty() && partial != complete) abort();
  return 0;
}
