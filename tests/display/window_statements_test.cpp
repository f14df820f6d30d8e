// The window statements' program-thread side, in-process: the resize query and its
// reshape bookkeeping, argument checks, and the requests handed to the window thread.
#include <gtest/gtest.h>

#include "runtime/console/display/display_internal.h"
#include "runtime/errors/errors.h"
#include "runtime/runtime.h"
#include "tests/support/runtime_fixture.h"

namespace {

// Clears the pending error after each test: while one is pending the statements do nothing, as the
// last test shows, which would hide the next test's effects.
class WindowStatements : public RuntimeTest {
 protected:
  void TearDown() override { pending_error = 0; }
};

TEST_F(WindowStatements, ResizeQueryReportsEachReshapeOnceWhileResizingIsOn) {
  on_glut_reshape(800, 600);
  EXPECT_EQ(rt_resize_query(), 0);  // resizing off: never reported
  rt_resize_mode(1, 0);
  EXPECT_EQ(window_state.resize_locked.load(), 0);
  on_glut_reshape(900, 700);
  // The first query after a reshape returns -1 and takes the reshape, so the second query finds
  // nothing.
  EXPECT_EQ(rt_resize_query(), -1);
  EXPECT_EQ(rt_resize_query(), 0);
  EXPECT_EQ(rt_resize_width(), 900);
  EXPECT_EQ(rt_resize_height(), 700);
  // The query keeps the size from before the reshape (800x600, from the first reshape) and asks
  // for a whole redraw.
  EXPECT_EQ(window_state.prev_window_width, 800);
  EXPECT_EQ(window_state.prev_window_height, 600);
  EXPECT_EQ(window_state.reshape_pending, 0);
  EXPECT_EQ(window_state.force_redraw, 1);
  rt_resize_mode(2, 0);
  on_glut_reshape(640, 480);
  EXPECT_EQ(rt_resize_query(), 0);
}

TEST_F(WindowStatements, ResizeModeKeepsTheSwitchForOtherValuesAndSetsScaling) {
  // The first argument 1 unlocks and 2 locks; the second sets the scaling, even when the first is
  // 0 and leaves the lock alone.
  rt_resize_mode(1, 2);
  EXPECT_EQ(window_state.resize_locked.load(), 0);
  EXPECT_EQ(window_state.resize_stretch.load(), 2);
  rt_resize_mode(0, 1);  // switch not given: unchanged
  EXPECT_EQ(window_state.resize_locked.load(), 0);
  EXPECT_EQ(window_state.resize_stretch.load(), 1);
  rt_resize_mode(2, 0);
  EXPECT_EQ(window_state.resize_locked.load(), 1);
}

TEST_F(WindowStatements, BadArgumentsAreIllegalFunctionCalls) {
  // Scaling 3 lies outside the values accepted above (0 to 2), so error 5 is left pending.
  rt_resize_mode(1, 3);
  EXPECT_EQ(pending_error.load(), 5u);
  EXPECT_EQ(window_state.resize_locked.load(), 1);  // nothing changed
  pending_error = 0;
  // Full-screen modes 4 and -1 are rejected and the request stays at -1, none.
  rt_fullscreen(4, 0);
  EXPECT_EQ(pending_error.load(), 5u);
  EXPECT_EQ(window_state.fullscreen_request.load(), -1);
  pending_error = 0;
  rt_fullscreen(-1, 0);
  EXPECT_EQ(pending_error.load(), 5u);
}

TEST_F(WindowStatements, FullScreenRequestsByMode) {
  rt_control.autodisplay = 0;  // display_wait_frame composes on this thread
  struct {
    int mode, flags, request, smooth;
  } cases[] = {{0, 0, 1, 0}, {2, 1, 1, 1}, {3, 0, 2, 0}, {1, 0, 0, 0}};
  for (auto &k : cases) {
    // Reset before each case, so a mode that sets no request would fail instead of passing on the
    // previous case's value.
    window_state.fullscreen_request = -1;
    rt_fullscreen(k.mode, k.flags);
    EXPECT_EQ(window_state.fullscreen_request.load(), k.request) << k.mode;
    EXPECT_EQ(window_state.fullscreen_smooth.load(), k.smooth) << k.mode;
  }
  window_state.fullscreen_request = -1;
  EXPECT_EQ(rt_fullscreen_query(), 0);
}

TEST_F(WindowStatements, ShowAndHideBeforeAndAfterTheWindowExists) {
  // Before the window exists, hiding both marks the screen hidden and leaves request 2 for the
  // window thread; showing leaves 1.
  rt_screen_hide();
  EXPECT_EQ(rt_control.screen_hidden.load(), 1);
  // Kept for the window thread: start-up may be creating the window at this moment.
  EXPECT_EQ(window_state.visibility_request.load(), 2);
  rt_screen_show();
  EXPECT_EQ(rt_control.screen_hidden.load(), 0);
  EXPECT_EQ(rt_control.window_allowed.load(), 1);  // start-up may create it now
  EXPECT_EQ(window_state.visibility_request.load(), 1);
  rt_control.window_created = 1;
  rt_screen_hide();
  EXPECT_EQ(window_state.visibility_request.load(), 2);
  rt_screen_show();
  EXPECT_EQ(window_state.visibility_request.load(), 1);
  // Back to 0 so later tests start with no visibility request.
  window_state.visibility_request = 0;
}

TEST_F(WindowStatements, TitleBeforeTheWindowIsUsedAtCreation) {
  // No title set yet: the window would be created as "Untitled".
  EXPECT_STREQ(window_title_text(), "Untitled");
  uint8_t bytes[] = {'D', 'o', 'o', 'r'};
  BasicString text{};
  text.data = bytes;
  text.length = 4;
  rt_title(&text);
  rt_title(&text);  // a request the window thread never took is replaced, not leaked
  EXPECT_STREQ(window_title_text(), "Door");
  text.length = 0;
  // An empty title gives an empty string, not the default.
  rt_title(&text);
  EXPECT_STREQ(window_title_text(), "");
}

TEST_F(WindowStatements, StatementsDoNothingWhileAnErrorIsPending) {
  pending_error = 9;
  rt_resize_mode(1, 1);
  EXPECT_EQ(window_state.resize_locked.load(), 1);
  rt_screen_hide();
  EXPECT_EQ(rt_control.screen_hidden.load(), 0);
  rt_fullscreen(2, 0);
  EXPECT_EQ(window_state.fullscreen_request.load(), -1);
}

}  // namespace
