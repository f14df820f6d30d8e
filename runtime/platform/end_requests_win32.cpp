// Requests from outside to end the program on Windows: Ctrl+C, Ctrl+Break, the console
// window closed, the user logging off or the system shutting down (console control
// events), and the end of the session reaching the window (WM_ENDSESSION, through
// window_layer_win32.cpp). The first request is only noted; the main loop sees it on its
// next pass and takes the orderly exit path. For the events after which Windows ends the
// process as soon as the handler returns, the handler holds on while that path runs. A
// second request ends the process at once.
#include <windows.h>

#include <atomic>

#include "runtime/platform/platform.h"

namespace {

std::atomic<int> end_requested{0};

// Windows gives a console handler 5 s after a close, logoff or shutdown event.
constexpr int ORDERLY_EXIT_WAIT_MS = 4500;

BOOL WINAPI on_console_event(DWORD event) {
  if (end_requested.exchange(1) != 0) return FALSE;  // the default handler ends the process
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(ORDERLY_EXIT_WAIT_MS);  // the exit path ends the process meanwhile
  return TRUE;
}

}  // namespace

void platform_end_requests_watch() { SetConsoleCtrlHandler(on_console_event, TRUE); }

bool platform_end_requested() { return end_requested.load() != 0; }

// The session ends: Windows ends the process once the window's procedure returns.
void platform_session_ending() {
  end_requested.store(1);
  Sleep(ORDERLY_EXIT_WAIT_MS);
}
