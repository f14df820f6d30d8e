// The mouse event queue: a ring of 65,536 events written on the window thread and read on
// the program thread without a lock. The write index names the newest event, the read
// index the event the mouse functions report; the queue is empty when they are equal.
// When it is full a new event pushes the read index on (the oldest event is lost), so
// both sides advance the read index with compare-and-swap, and a reader checks after
// copying an event that the index still names it: an event overwritten while it was
// copied is never reported.
#include <atomic>

#include "runtime/console/mouse/mouse_internal.h"

namespace {

constexpr int32_t MASK = MOUSE_QUEUE_SIZE - 1;
static_assert((MOUSE_QUEUE_SIZE & MASK) == 0, "the queue size is a power of two");

struct QueuedEvent {
  std::atomic<int16_t> x{0}, y{0};
  std::atomic<uint32_t> buttons{0};
  std::atomic<int16_t> move_x{0}, move_y{0};
};

QueuedEvent queue[MOUSE_QUEUE_SIZE];
std::atomic<int32_t> write_index{0};  // newest event (window thread)
std::atomic<int32_t> read_index{0};   // event reported (program thread; pushed on when full)

MouseEvent newest;   // window thread: the newest event appended
MouseEvent current;  // program thread: the event at the read index when it last moved

int16_t clamp16(int32_t v) {
  if (v < -32768) return -32768;
  if (v > 32767) return 32767;
  return int16_t(v);
}

}  // namespace

void mouse_queue_add(int32_t x, int32_t y, uint32_t buttons, int32_t move_x, int32_t move_y) {
  MouseEvent e;
  e.x = clamp16(x);
  e.y = clamp16(y);
  e.buttons = buttons;
  e.move_x = clamp16(move_x);
  e.move_y = clamp16(move_y);
  const int32_t slot = (write_index.load(std::memory_order_relaxed) + 1) & MASK;
  int32_t r = read_index.load(std::memory_order_acquire);
  // Full: the oldest event goes. A failed exchange means the reader moved on by itself.
  if (slot == r) read_index.compare_exchange_strong(r, (r + 1) & MASK, std::memory_order_acq_rel);
  // Released field by field: a reader that sees any of the new values also sees the read
  // index moved off the slot.
  QueuedEvent &q = queue[slot];
  q.x.store(e.x, std::memory_order_release);
  q.y.store(e.y, std::memory_order_release);
  q.buttons.store(e.buttons, std::memory_order_release);
  q.move_x.store(e.move_x, std::memory_order_release);
  q.move_y.store(e.move_y, std::memory_order_release);
  write_index.store(slot, std::memory_order_release);
  newest = e;
}

MouseEvent mouse_queue_newest() { return newest; }

namespace {

bool queue_next(MouseEvent *event) {
  int32_t r = read_index.load(std::memory_order_acquire);
  for (;;) {
    if (r == write_index.load(std::memory_order_acquire)) return false;
    if (read_index.compare_exchange_weak(r, (r + 1) & MASK, std::memory_order_acq_rel)) break;
    // r now holds the index the window thread moved it to; try again from there.
  }
  int32_t slot = (r + 1) & MASK;
  for (;;) {
    const QueuedEvent &q = queue[slot];
    MouseEvent e;
    e.x = q.x.load(std::memory_order_acquire);
    e.y = q.y.load(std::memory_order_acquire);
    e.buttons = q.buttons.load(std::memory_order_acquire);
    e.move_x = q.move_x.load(std::memory_order_acquire);
    e.move_y = q.move_y.load(std::memory_order_acquire);
    const int32_t now = read_index.load(std::memory_order_acquire);
    if (now == slot) {
      *event = e;
      return true;
    }
    // The queue overflowed while the event was copied: it is lost, and the read index
    // names the oldest event still held, which is reported instead.
    slot = now;
  }
}

}  // namespace

MouseEvent mouse_current_event() { return current; }

bool mouse_queue_advance() {
  MouseEvent e;
  if (!queue_next(&e)) return false;
  current = e;
  return true;
}

void mouse_reset() {
  write_index.store(0);
  read_index.store(0);
  for (QueuedEvent &q : queue) {
    q.x.store(0, std::memory_order_relaxed);
    q.y.store(0, std::memory_order_relaxed);
    q.buttons.store(0, std::memory_order_relaxed);
    q.move_x.store(0, std::memory_order_relaxed);
    q.move_y.store(0, std::memory_order_relaxed);
  }
  newest = MouseEvent{};
  current = MouseEvent{};
}
