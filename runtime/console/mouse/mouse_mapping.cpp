// The presenter's mouse mapping, shared between the window thread that records it at
// every presentation and the threads that map pointer positions through it, and the
// arithmetic of that mapping.
#include <atomic>
#include <cmath>

#include "runtime/console/mouse/mouse.h"
#include "runtime/platform/platform.h"

namespace {

// A sequence count around the fields: odd while a presentation writes them. A reader
// that saw the count change, or saw it odd, reads again. The fields are stored with
// release and loaded with acquire, so a reader that sees any new field value also sees
// the count that went odd before it.
std::atomic<uint32_t> mapping_sequence{0};
std::atomic<int32_t> offset_x{0}, offset_y{0};
std::atomic<float> scale_x{1.0f}, scale_y{1.0f};
std::atomic<int32_t> max_x{639}, max_y{399};

}  // namespace

void mouse_mapping_store(const MouseMapping &m) {
  const uint32_t s = mapping_sequence.load(std::memory_order_relaxed);
  mapping_sequence.store(s + 1, std::memory_order_relaxed);
  offset_x.store(m.offset_x, std::memory_order_release);
  offset_y.store(m.offset_y, std::memory_order_release);
  scale_x.store(m.scale_x, std::memory_order_release);
  scale_y.store(m.scale_y, std::memory_order_release);
  max_x.store(m.max_x, std::memory_order_release);
  max_y.store(m.max_y, std::memory_order_release);
  mapping_sequence.store(s + 2, std::memory_order_release);
}

MouseMapping mouse_mapping_load() {
  MouseMapping m;
  for (;;) {
    const uint32_t before = mapping_sequence.load(std::memory_order_acquire);
    if ((before & 1) != 0) {
      platform_sleep_ms(0);
      continue;
    }
    m.offset_x = offset_x.load(std::memory_order_acquire);
    m.offset_y = offset_y.load(std::memory_order_acquire);
    m.scale_x = scale_x.load(std::memory_order_acquire);
    m.scale_y = scale_y.load(std::memory_order_acquire);
    m.max_x = max_x.load(std::memory_order_acquire);
    m.max_y = max_y.load(std::memory_order_acquire);
    if (mapping_sequence.load(std::memory_order_relaxed) == before) return m;
  }
}

int32_t mouse_map_coordinate(int32_t coordinate, int32_t offset, float scale, int32_t max) {
  // In single precision, as the scale is kept; held to the limits before it becomes an
  // integer again, so no window coordinate or scale can overflow.
  const float p = std::trunc(float(int64_t(coordinate) + int64_t(offset)) * scale);
  if (!(p > 0.0f)) return 0;  // also a NaN scale
  if (max < 0) return 0;
  if (p >= float(max)) return max;
  return int32_t(p);
}

float mouse_map_axis(int32_t coordinate, int32_t offset, float scale, int32_t max) {
  if (max < 1) return 0.0f;
  const int32_t a = mouse_map_coordinate(coordinate, offset, scale, max);
  return float(double(a) / double(max) * 2.0 - 1.0);
}
