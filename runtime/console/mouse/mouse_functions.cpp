// The program's mouse functions: they step through the mouse event queue and report the
// current event's buttons, wheel and raw motion, and its position on the display image:
// in pixels on a pixel page, as a text column or row on a text page.
#include <cmath>

#include "runtime/console/mouse/mouse_internal.h"
#include "runtime/errors/errors.h"
#include "runtime/screen/screen.h"

namespace {

// Cell size of a text page in pixels, as the composer draws it.
void text_cell_size(const Image &page, int32_t *width, int32_t *height) {
  *width = 8;
  *height = 16;
  const int32_t f = page.font_id;
  if (f >= 0 && f <= last_font_id && font_width != nullptr && font_height != nullptr) {
    if (font_width[f] > 0) *width = font_width[f];
    if (font_height[f] > 0) *height = font_height[f];
  }
}

// A frame pixel as the text column (or row) it lies in: the cell's centre c.5, nudged by
// 0.001 where rounding half to even would give the neighbouring cell.
float text_position(int32_t p, int32_t cell) {
  const int32_t target = p / cell + 1;
  float c = float(p) / float(cell) + 0.5f;
  const float rounded = std::nearbyint(c);
  if (rounded < float(target))
    c += 0.001f;
  else if (rounded > float(target))
    c -= 0.001f;
  return c;
}

// The current event's position on the display image along one axis.
float position(int32_t window_coordinate, bool horizontal) {
  const MouseMapping m = mouse_mapping_load();
  int32_t p = horizontal ? mouse_map_coordinate(window_coordinate, m.offset_x, m.scale_x, m.max_x)
                         : mouse_map_coordinate(window_coordinate, m.offset_y, m.scale_y, m.max_y);
  const Image *page = display_image;
  if (page == nullptr) return float(p);
  if (page->is_text) {
    int32_t cw, ch;
    text_cell_size(*page, &cw, &ch);
    const int32_t cell = horizontal ? cw : ch;
    const int32_t limit = int32_t(horizontal ? page->size_x : page->size_y) * cell - 1;
    if (p > limit) p = limit < 0 ? 0 : limit;
    return text_position(p, cell);
  }
  const int32_t limit = int32_t(horizontal ? page->size_x : page->size_y) - 1;
  if (p > limit) p = limit < 0 ? 0 : limit;
  return float(p);
}

}  // namespace

int32_t rt_mouse_input() {
  if (rt_error_pending()) return 0;
  return mouse_queue_advance() ? -1 : 0;
}

float rt_mouse_x() {
  if (rt_error_pending()) return 0;
  return position(mouse_current_event().x, true);
}

float rt_mouse_y() {
  if (rt_error_pending()) return 0;
  return position(mouse_current_event().y, false);
}

int32_t rt_mouse_button(int32_t n) {
  if (rt_error_pending()) return 0;
  if (n < 1) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return 0;
  }
  static constexpr uint32_t bit_of[4] = {0, MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE};
  if (n > 3) return 0;
  return (mouse_current_event().buttons & bit_of[n]) != 0 ? -1 : 0;
}

// Only the wheel bits count: a wheel step while a button is held is still a step.
int32_t rt_mouse_wheel() {
  if (rt_error_pending()) return 0;
  const uint32_t wheel = mouse_current_event().buttons & (MOUSE_WHEEL_UP | MOUSE_WHEEL_DOWN);
  if (wheel == MOUSE_WHEEL_UP) return -1;
  if (wheel == MOUSE_WHEEL_DOWN) return 1;
  return 0;
}

float rt_mouse_movement_x() {
  if (rt_error_pending()) return 0;
  return float(mouse_current_event().move_x);
}

float rt_mouse_movement_y() {
  if (rt_error_pending()) return 0;
  return float(mouse_current_event().move_y);
}

void rt_mouse_move(float x, float y) {
  if (rt_error_pending()) return;
  const Image *page = display_image;
  bool inside = false;
  if (page != nullptr) {
    if (page->is_text)
      inside = x >= 0.5f && x <= float(page->size_x) + 0.5f && y >= 0.5f &&
               y <= float(page->size_y) + 0.5f;
    else
      inside = x >= 0.0f && x <= float(page->size_x) - 1.0f && y >= 0.0f &&
               y <= float(page->size_y) - 1.0f;
  }
  // The pointer belongs to the user: a program may name a position but does not move it.
  if (!inside) rt_error(ERR_ILLEGAL_FUNCTION_CALL);
}

void rt_mouse_show() {}

void rt_mouse_hide() {}
