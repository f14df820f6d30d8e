/*
 * Implements the error-test fixture. SetUp empties the recorded boxes, resets the scripted answer
 * to yes, clears the error state and control flags, and routes every message box to scripted_box.
 * TearDown puts back the platform's own box and clears the state again.
 */
#include "tests/errors/errors_support.h"

std::vector<ShownBox> shown_boxes;
int scripted_answer = MESSAGE_BOX_ANSWER_YES;

int scripted_box(const char *text, const char *title, int buttons, bool system_modal) {
  shown_boxes.push_back({text, title, buttons, system_modal});
  return scripted_answer;
}

namespace {

void clear_error_state() {
  errors_reset();
  rt_control.event_pending.store(0);
  rt_control.paused.store(0);
  rt_control.exit_now.store(0);
}

}  // namespace

void ErrorStateTest::SetUp() {
  RuntimeTest::SetUp();
  shown_boxes.clear();
  scripted_answer = MESSAGE_BOX_ANSWER_YES;
  clear_error_state();
  platform_set_message_box_handler(scripted_box);
}

void ErrorStateTest::TearDown() {
  platform_set_message_box_handler(nullptr);
  clear_error_state();
}
