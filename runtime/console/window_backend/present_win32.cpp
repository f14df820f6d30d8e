// Showing part of the back buffer on Windows: WGL has no copy of a rectangle of it that
// leaves the back buffer as it was, so every frame is drawn whole and its buffers swapped.
#include "runtime/console/window_backend/window_backend.h"

bool backend_partial_present_available() { return false; }

void backend_present_rows(int32_t, int32_t, int32_t, int32_t, int32_t) {}
