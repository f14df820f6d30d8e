// A small program on the runtime for the operating-system window tests. Like every program
// it runs the CHAIN resume first; then COMMAND$ picks what it does:
//   chain <name...>   SCREEN 12, two lines of text, then CHAIN <name...>; when CHAIN fails
//                     it reports "chain failed <error>" on stdout and ends
//   fullshell         SCREEN 12 in full screen (stretched), reports "before <mode>", then a
//                     SHELL that says "child" and waits for a file "go"; then "after <mode>"
//   shell             reports "shelling", then a SHELL whose interpreter starts "sleep 30"
//                     and waits for it (their ids go to shell.pid and sleep.pid); reports
//                     "after" when done
//   anything else     the chained program: writes report.txt in its working folder (the
//                     COMMAND$ line, the working folder, then the screen's rows) and ends
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/os/os.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "tests/support/program/test_program.h"

namespace {

std::string bytes(BasicString *s) {
  return std::string(reinterpret_cast<char *>(s->data), size_t(s->length));
}

BasicString *text(const std::string &s) { return bstr_from_text(s.data(), int32_t(s.size())); }

void print(const std::string &s) {
  BasicString *t = text(s);
  rt_print_fit(t);
  rt_print(t, 1);
}

void main_module() {
  rt_chain_resume();
  std::string command = bytes(rt_command());
  if (command.rfind("chain ", 0) == 0) {
    rt_screen(12, 0, 0, 0, 0, PASSED_1);
    print("FIRST PROGRAM WAS HERE");
    print("SECOND LINE");
    rt_chain(text(command.substr(6)));
    say("chain failed " + std::to_string(pending_error.load()));
    program_finish();
  }
  if (command == "fullshell") {
    rt_screen(12, 0, 0, 0, 0, PASSED_1);
    rt_fullscreen(2, 0);
    rt_fullscreen(0, 0);  // waits until the request has been served
    for (int i = 0; i < 10; i++) display_wait_frame();
    say("before " + std::to_string(rt_fullscreen_query()));
    rt_shell(text("echo child; while [ ! -e go ]; do sleep 0.01; done"), 1);
    for (int i = 0; i < 10; i++) display_wait_frame();
    say("after " + std::to_string(rt_fullscreen_query()));
    program_finish();
  }
  if (command == "shell") {
    say("shelling");
    rt_shell(text("echo $$ > shell.pid; sleep 30 > /dev/null 2>&1 & echo $! > sleep.pid; wait"), 1);
    // The event check after every statement parks the program when it is shutting down.
    if (rt_control.stop_all.load()) program_thread_park();
    say("after");
    program_finish();
  }
  std::ofstream report("report.txt");
  report << "COMMAND=" << command << "\n";
  report << "CWD=" << std::filesystem::current_path().string() << "\n";
  report << "MODE=" << image_table[page_list[0]].mode << "\n";
  int32_t rows = image_rows(dest_image), columns = image_columns(dest_image);
  source_index = dest_index;
  image_pointers_refresh();
  for (int32_t row = 1; row <= rows; row++) {
    std::string line;
    for (int32_t col = 1; col <= columns; col++) {
      int32_t c = rt_screen_read(row, col, 0, 0);
      line.push_back(c == 0 ? ' ' : char(c));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) report << line << "\n";
  }
  report.close();
  program_finish();
}

}  // namespace

int main(int argc, char **argv) { runtime_main(argc, argv, main_module); }
