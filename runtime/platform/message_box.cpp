// What every host's message box shares: the arguments made safe, a test's handler in place
// of the box, and the cancel predicate the open box asks.
#include <atomic>

#include "runtime/platform/message_box_internal.h"
#include "runtime/platform/platform.h"

namespace {

std::atomic<MessageBoxHandler> box_handler{nullptr};
std::atomic<bool (*)()> box_cancel{nullptr};

}  // namespace

bool message_box_cancelled() {
  bool (*cancel)() = box_cancel.load(std::memory_order_acquire);
  return cancel && cancel();
}

void platform_set_message_box_cancel(bool (*cancel)()) {
  box_cancel.store(cancel, std::memory_order_release);
}

void platform_set_message_box_handler(MessageBoxHandler handler) {
  box_handler.store(handler, std::memory_order_release);
}

int platform_message_box(const char *text, const char *title, int buttons, bool system_modal) {
  if (!text) text = "";
  if (!title) title = "";
  if (buttons != MESSAGE_BOX_YES_NO) buttons = MESSAGE_BOX_OK;
  if (MessageBoxHandler handler = box_handler.load(std::memory_order_acquire))
    return handler(text, title, buttons, system_modal);
  return host_message_box(text, title, buttons, system_modal);
}
