// CALL ABSOLUTE: sets up the interpreter's processor for a routine at DEF SEG:offset, runs
// it in slices so that a routine that never returns still lets the process shut down, and
// ends the process when the routine does something the interpreter cannot. INT 33h, the
// routine's one way out, reads the mouse.
#include <cmath>
#include <cstdio>

#include "runtime/base/base.h"
#include "runtime/console/mouse/mouse.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/memory/x86_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/screen/screen.h"

X86Cpu x86_cpu;

namespace {

constexpr uint64_t INSTRUCTIONS_PER_SLICE = 4096;  // between two looks at shutdown
constexpr int32_t EXIT_X86_ERROR = 86;
constexpr uint16_t STACK_SEGMENT = 0xFFFF;
// The far return address and every argument word must fit on the 64 KB stack.
constexpr int32_t MAX_ARGUMENTS = (65536 - 4) / 2;

void (*exit_seam)(int32_t code) = nullptr;
uint64_t budget_seam = 0;

bool shutdown_begun() { return rt_control.stop_all.load() != 0; }

// Files first: what the program wrote reaches them even if nobody answers the box.
void end_process(int32_t code) {
  files_close_all();
  if (exit_seam) {
    exit_seam(code);
    return;
  }
  platform_exit(code);
}

void report_and_end(X86Stop stop, const X86Fault &fault) {
  if (stop == X86_ZERO_OPCODE) {
    end_process(real_byte_load(0));
    return;
  }
  char text[64];
  x86_stop_text(stop, fault, text, sizeof text);
  files_close_all();
  platform_set_message_box_cancel(shutdown_begun);
  platform_message_box(text, "X86 Error", MESSAGE_BOX_OK, true);
  end_process(EXIT_X86_ERROR);
}

int32_t clamp(int32_t value, int32_t high) { return value < 0 ? 0 : value > high ? high : value; }

// INT 33h function 3: buttons and the pointer in the driver's coordinates.
void mouse_status(X86Cpu &cpu) {
  const MouseEvent event = mouse_current_event();
  const uint32_t buttons =
      ((event.buttons & MOUSE_LEFT) ? 1u : 0u) | ((event.buttons & MOUSE_RIGHT) ? 2u : 0u);
  const float x = rt_mouse_x(), y = rt_mouse_y();
  int32_t cx = int32_t(x), dx = int32_t(y);
  const Image *page = display_image;
  if (page && page->is_text) {
    // Text pages: eight units per cell across and down, from the column and row the
    // mouse functions report.
    cx = clamp(int32_t(std::lrint((double(x) - 0.5) * 8)), page->size_x * 8 - 1);
    dx = clamp(int32_t(std::lrint((double(y) - 0.5) * 8)), page->size_y * 8 - 1);
  } else if (page && (page->mode == 1 || page->mode == 7 || page->mode == 13)) {
    cx *= 2;  // the 320-pixel modes report 640 positions across
  }
  x86_register_set(cpu, 3, 2, buttons);
  x86_register_set(cpu, 1, 2, uint32_t(cx));
  x86_register_set(cpu, 2, 2, uint32_t(dx));
}

}  // namespace

void call_absolute_set_test_seam(void (*exit_handler)(int32_t code), uint64_t budget) {
  exit_seam = exit_handler;
  budget_seam = budget;
}

void x86_stop_text(X86Stop stop, const X86Fault &fault, char *text, int32_t room) {
  if (room < 1) return;
  text[0] = 0;
  if (stop == X86_UNKNOWN_OPCODE)
    std::snprintf(text, size_t(room), "Unknown Opcode (%02X)", unsigned(fault.opcode));
  else if (stop == X86_SEGMENT_LIMIT)
    std::snprintf(text, size_t(room), "Segment Limit Exceeded (%04X:%08X)", unsigned(fault.segment),
                  unsigned(fault.offset));
}

void x86_interrupt(X86Cpu &cpu, uint8_t number) {
  if (number != 0x33) return;
  switch (cpu.ax & 0xFFFF) {
    case 0:  // reset: a mouse with two buttons is present
      x86_register_set(cpu, 0, 2, 0xFFFF);
      x86_register_set(cpu, 3, 2, 2);
      break;
    case 3: mouse_status(cpu); break;
    default: break;  // 1 and 2 show and hide the pointer: nothing to do
  }
}

void rt_call_absolute(int32_t argument_count, const uint16_t *arguments, int32_t offset) {
  if (rt_error_pending()) return;
  if (offset < -65536 || offset > 65535) {
    rt_error(ERR_OVERFLOW);
    return;
  }
  if (argument_count < 0 || argument_count > MAX_ARGUMENTS || (argument_count > 0 && !arguments)) {
    rt_error(ERR_ILLEGAL_FUNCTION_CALL);
    return;
  }
  x86_cpu = X86Cpu{};
  x86_segment_load(x86_cpu, SEG_CS, uint16_t(files_segment()));
  x86_segment_load(x86_cpu, SEG_SS, STACK_SEGMENT);
  x86_segment_load(x86_cpu, SEG_DS, uint16_t(DEFAULT_DATA_SEGMENT));
  x86_cpu.ip = uint16_t(offset);
  X86Fault fault{};
  X86Context setup{x86_cpu, &fault};
  for (int32_t i = 0; i < argument_count; i++) x86_push(setup, 2, arguments[i]);
  x86_push(setup, 4, 0xFFFFFFFFu);  // the far return address
  uint64_t done = 0;
  for (;;) {
    const X86Stop stop = x86_run(x86_cpu, INSTRUCTIONS_PER_SLICE, &fault);
    if (stop == X86_RETURNED) return;
    if (stop != X86_BUDGET_SPENT) {
      report_and_end(stop, fault);
      return;
    }
    // A routine that never returns must not keep the process from closing.
    if (rt_control.stop_all.load(std::memory_order_acquire)) program_thread_park();
    done += INSTRUCTIONS_PER_SLICE;
    if (budget_seam && done >= budget_seam) return;
  }
}
