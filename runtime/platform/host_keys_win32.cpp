// Host keyboard state on Windows: GetKeyState reports, for the calling thread's view of the
// keyboard, whether a key is down (high bit) and whether a lock is on (low bit);
// GetAsyncKeyState sees the physical key from threads without a window of their own.
#include <windows.h>

#include "runtime/platform/platform.h"

int platform_host_key_state(HostKey key) {
  static const int virtual_key[] = {VK_SCROLL,   VK_CAPITAL,  VK_NUMLOCK, VK_LSHIFT, VK_RSHIFT,
                                    VK_LCONTROL, VK_RCONTROL, VK_LMENU,   VK_RMENU};
  if (int(key) < 0 || int(key) > HOST_KEY_RIGHT_ALT) return 0;
  const int vk = virtual_key[key];
  int state = 0;
  if (GetKeyState(vk) & 1) state |= HOST_KEY_TOGGLED;
  if ((GetKeyState(vk) & 0x8000) || (GetAsyncKeyState(vk) & 0x8000)) state |= HOST_KEY_HELD;
  // Only the locks have a toggled state worth reporting.
  if (key != HOST_KEY_SCROLL_LOCK && key != HOST_KEY_CAPS_LOCK && key != HOST_KEY_NUM_LOCK)
    state &= ~HOST_KEY_TOGGLED;
  return state;
}

int platform_host_lock_toggles() {
  int toggles = 0;
  for (HostKey key : {HOST_KEY_SCROLL_LOCK, HOST_KEY_CAPS_LOCK, HOST_KEY_NUM_LOCK})
    if (GetKeyState(key == HOST_KEY_SCROLL_LOCK ? VK_SCROLL
                    : key == HOST_KEY_CAPS_LOCK ? VK_CAPITAL
                                                : VK_NUMLOCK) &
        1)
      toggles |= 1 << key;
  return toggles;
}
