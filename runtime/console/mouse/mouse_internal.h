// Internals shared by the mouse's files (queue, callbacks, functions, devices). Other
// folders use mouse.h only.
#pragma once
#include "runtime/console/mouse/mouse.h"
#include "runtime/errors/errors.h"

// Window thread: appends an event (the oldest is lost when the queue is full). The
// position is limited to 16 bits here.
void mouse_queue_add(int32_t x, int32_t y, uint32_t buttons, int32_t move_x, int32_t move_y);
// Window thread: the newest event appended (position and buttons carry over to the next).
MouseEvent mouse_queue_newest();
// Program thread: moves the read index to the next event, which becomes the current event
// (mouse_current_event); false when no event is waiting.
bool mouse_queue_advance();
