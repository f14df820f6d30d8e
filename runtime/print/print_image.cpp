// Printing an image: any image or screen page, as the display shows it, stretched over the
// printable area of one sheet. The picture is copied at once; scaling and sending happen on
// the printer thread.
#include <atomic>
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "runtime/print/print.h"
#include "runtime/print/print_internal.h"
#include "runtime/screen/screen.h"

namespace {
std::atomic<PrinterPageObserver> page_observer{nullptr};
}

void printer_set_page_observer(PrinterPageObserver observer) { page_observer.store(observer); }

void printer_hand_over(int32_t width, int32_t height, uint32_t *pixels) {
  if (PrinterPageObserver observer = page_observer.load()) observer(width, height, pixels);
  auto *job = static_cast<PrintJob *>(std::malloc(sizeof(PrintJob)));
  if (!job) {
    std::free(pixels);
    return;
  }
  *job = PrintJob{nullptr, width, height, pixels};
  printer_job_submit(job);
}

void rt_print_image(int32_t handle) {
  if (rt_error_pending()) return;
  int32_t index = resolve_image(handle);
  if (index < 0) return;
  uint32_t *pixels = nullptr;
  int32_t width = 0, height = 0;
  // A picture that cannot be made (no memory) is not printed, quietly.
  if (!image_render_rgb(index, &pixels, &width, &height)) return;
  printer_hand_over(width, height, pixels);
}
