// Sound in a real window: the close button during an hour-long foreground note ends the
// program at once (and a machine without an audio device prints nothing about it), and a
// tune played in the background while the program draws at _LIMIT 30 (figures reported).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_window.h"
#include "tests/support/support.h"

namespace {

const std::string program = SOUND_PROGRAM;

class SoundWindow : public ProgramWindowTest {
 protected:
  void start(const std::string &mode) {
    ProcessOptions options;
    options.args = {mode};
    ASSERT_NO_FATAL_FAILURE(start_program_window(&child, program, options, &window));
    ASSERT_TRUE(child_wait_stdout(&child, "ready\n", 10000)) << child.out;
  }
};

TEST_F(SoundWindow, TheCloseButtonEndsALongForegroundNote) {
  ASSERT_NO_FATAL_FAILURE(start("long"));
  usleep(300000);  // well into the note
  ASSERT_TRUE(child_running(&child));
  const int64_t sent = monotonic_us();
  ASSERT_TRUE(x_send_delete_window(window));
  ProcessResult result = child_wait(&child, 10000);
  const double ms = double(monotonic_us() - sent) / 1000.0;
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  // The program parked inside the wait: the statement never came back.
  EXPECT_EQ(result.out.find("returned"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");  // no word about a missing audio device
  RecordProperty("close_to_exit_ms", std::to_string(ms));
  printf("close button during a foreground note to process end: %.1f ms\n", ms);
}

TEST_F(SoundWindow, ATuneInTheBackgroundWhileDrawingAtLimit30) {
  ASSERT_NO_FATAL_FAILURE(start("tune"));
  ASSERT_TRUE(child_wait_stdout(&child, "done\n", 30000)) << child.out;
  const std::vector<std::string> foreground = output_lines_with(child.out, "foreground_ms ");
  ASSERT_EQ(foreground.size(), 1u);
  EXPECT_GE(std::stoi(foreground[0]), 1500);  // held for the three notes
  const std::vector<std::string> frames = output_lines_with(child.out, "frames ");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_GT(std::stoi(frames[0]), 30);  // drawn throughout the four-second tune
  EXPECT_EQ(output_lines_with(child.out, "onsets "), std::vector<std::string>{"16"});
  for (const char *figure : {"frame_ms ", "onset_error_ms ", "lead_ms "}) {
    const std::vector<std::string> line = output_lines_with(child.out, figure);
    ASSERT_EQ(line.size(), 1u) << figure;
    RecordProperty(figure, line[0]);
    printf("%s%s\n", figure, line[0].c_str());
  }
  ASSERT_TRUE(x_send_delete_window(window));
  EXPECT_FALSE(child_wait(&child, 10000).timed_out);
}

}  // namespace
