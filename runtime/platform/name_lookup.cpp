// Resolving host names without holding the caller: the same on every host. A name is
// looked up on a thread of its own while the caller waits in short steps, so a resolver
// that takes long never keeps the caller past the moment it gives up.
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "runtime/platform/name_lookup_internal.h"
#include "runtime/platform/platform.h"

namespace {

std::atomic<PlatformNameLookup> name_lookup{host_system_lookup};

// One lookup, shared by the waiting caller and its thread: a caller that gives up leaves,
// and the thread frees the record when the resolver answers at last.
struct Lookup {
  std::string host;
  uint32_t address = 0;
  std::atomic<int> state{0};  // 0 waiting, 1 found, 2 not found
};

}  // namespace

void platform_set_name_lookup(PlatformNameLookup lookup) {
  name_lookup.store(lookup != nullptr ? lookup : host_system_lookup);
}

bool platform_resolve_ipv4(const std::string &host, uint32_t *address, bool (*give_up)()) {
  if (host.empty() || host.find('\0') != std::string::npos) return false;
  if (host_parse_ipv4(host, address)) return true;
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host;
  PlatformNameLookup resolve = name_lookup.load();
  try {
    std::thread([lookup, resolve] {
      uint32_t found = 0;
      const bool ok = resolve(lookup->host, &found);
      lookup->address = found;
      lookup->state.store(ok ? 1 : 2, std::memory_order_release);
    }).detach();
  } catch (const std::system_error &) {
    return resolve(host, address);  // no thread to be had: ask on this one
  }
  for (;;) {
    const int state = lookup->state.load(std::memory_order_acquire);
    if (state != 0) {
      if (state == 1) *address = lookup->address;
      return state == 1;
    }
    if (give_up != nullptr && give_up()) return false;
    platform_sleep_ms(9);
  }
}
