// Message boxes on Windows: MessageBox itself, system-modal when asked. While the box is
// open a thread timer asks the cancel predicate every 16 ms (the box's own message loop
// runs the timer); when it answers true the box is told its Esc answer was chosen.
#include <windows.h>

#include "runtime/platform/message_box_internal.h"
#include "runtime/platform/platform.h"

namespace {

thread_local int open_box_escape = 0;  // the answer Esc gives in this thread's open box

BOOL CALLBACK close_box_window(HWND window, LPARAM answer) {
  char class_name[16] = {0};
  GetClassNameA(window, class_name, sizeof class_name);
  if (lstrcmpA(class_name, "#32770") == 0)  // the dialog class MessageBox uses
    PostMessageA(window, WM_COMMAND, WPARAM(answer), 0);
  return TRUE;
}

void CALLBACK on_box_timer(HWND, UINT, UINT_PTR, DWORD) {
  if (message_box_cancelled())
    EnumThreadWindows(GetCurrentThreadId(), close_box_window, open_box_escape);
}

}  // namespace

int host_message_box(const char *text, const char *title, int buttons, bool system_modal) {
  open_box_escape = buttons == MESSAGE_BOX_YES_NO ? IDNO : IDOK;
  UINT style = (buttons == MESSAGE_BOX_YES_NO ? MB_YESNO : MB_OK) | MB_SETFOREGROUND;
  style |= system_modal ? MB_SYSTEMMODAL : MB_TASKMODAL;
  UINT_PTR timer = SetTimer(nullptr, 0, 16, on_box_timer);
  int answer = MessageBoxA(nullptr, text, title, style);
  if (timer) KillTimer(nullptr, timer);
  if (answer == IDYES) return MESSAGE_BOX_ANSWER_YES;
  if (answer == IDNO) return MESSAGE_BOX_ANSWER_NO;
  if (answer == IDOK) return MESSAGE_BOX_ANSWER_OK;
  // The box could not be shown: the Esc answer.
  return buttons == MESSAGE_BOX_YES_NO ? MESSAGE_BOX_ANSWER_NO : MESSAGE_BOX_ANSWER_OK;
}
