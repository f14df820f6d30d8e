// Showing part of the back buffer: GLX_MESA_copy_sub_buffer copies a rectangle of it to the
// window and leaves the back buffer as it was, so a frame that changed in a few rows costs
// the drawing and the copy of those rows alone. Found at run time; a GLX without it gets
// whole frames and buffer swaps.
#include <GL/gl.h>
#include <GL/glx.h>

#include <cstring>

#include "runtime/console/window_backend/window_backend.h"

namespace {
using CopySubBufferFn = void (*)(Display *, GLXDrawable, int, int, int, int);

// Looked up once, on the window thread, with the window's context current.
CopySubBufferFn copy_sub_buffer() {
  static bool looked = false;
  static CopySubBufferFn fn = nullptr;
  if (looked) return fn;
  looked = true;
  Display *display = glXGetCurrentDisplay();
  if (display == nullptr) return nullptr;
  const char *extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  if (extensions == nullptr) return nullptr;
  // A whole word of the list, not a prefix of a longer name.
  const char *name = "GLX_MESA_copy_sub_buffer";
  const size_t n = std::strlen(name);
  for (const char *at = std::strstr(extensions, name); at != nullptr;
       at = std::strstr(at + n, name)) {
    const bool starts = at == extensions || at[-1] == ' ';
    const bool ends = at[n] == ' ' || at[n] == 0;
    if (starts && ends) {
      fn = reinterpret_cast<CopySubBufferFn>(
          glXGetProcAddress(reinterpret_cast<const GLubyte *>("glXCopySubBufferMESA")));
      break;
    }
  }
  return fn;
}
}  // namespace

bool backend_partial_present_available() { return copy_sub_buffer() != nullptr; }

void backend_present_rows(int32_t area_height, int32_t x, int32_t top, int32_t width,
                          int32_t rows) {
  CopySubBufferFn fn = copy_sub_buffer();
  if (fn == nullptr || width < 1 || rows < 1) return;
  glFlush();
  // GLX counts rows from the bottom.
  fn(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, area_height - top - rows, width, rows);
}
