// The game seen from outside: process, keys and the window decoded as text.
#include "tests/game/game_driver.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "runtime/screen/screen.h"

namespace {

// The decoded grid is 80 columns by 30 rows of 8x16-pixel cells, so a picture must be at least
// 640x480 pixels to be read at all.
constexpr int COLUMNS = 80, ROWS = 30, CELL_W = 8, CELL_H = 16;

// A pixel counts as lit when any of its red, green or blue bytes exceeds 0x20, so near-black
// pixels read as background.
bool lit(const uint8_t *p) { return p[0] > 0x20 || p[1] > 0x20 || p[2] > 0x20; }

// The character whose 8x16 glyph has exactly these lit pixels (known[] false: either);
// printable ASCII first, so a blank cell reads as a space.
char match_glyph(const bool cell[CELL_H][CELL_W], const bool known[CELL_H][CELL_W]) {
  // Tests one code's glyph, stored as 128 bytes with one byte per pixel (row r, column x at
  // r*8+x), against the cell, skipping every pixel not marked known.
  auto fits = [&](int code) {
    for (int r = 0; r < CELL_H; ++r)
      for (int x = 0; x < CELL_W; ++x)
        if (known[r][x] && (VGA_GLYPHS_8X16[code * 128 + r * 8 + x] != 0) != cell[r][x])
          return false;
    return true;
  };
  // Printable codes 32 to 126 are tried first, so when a cell fits several glyphs the printable
  // one wins.
  for (int code = 32; code < 127; ++code)
    if (fits(code)) return char(code);
  // Control and high codes are tried only after every printable code failed.
  for (int code = 0; code < 256; ++code)
    if ((code < 32 || code >= 127) && fits(code)) return char(code);
  // Code 127 is never tried above, so it marks a cell that no glyph fits.
  return '\x7f';
}

}  // namespace

// Reads the RGB picture cell by cell into 30 text rows with trailing spaces cut, plus each row's
// colour; pixels left of readable_left or above readable_top are unknown and match any glyph.
ScreenCapture decode_screen(const std::vector<uint8_t> &rgb, int width, int height,
                            int readable_left, int readable_top) {
  ScreenCapture s;
  s.rgb = rgb;
  s.width = width;
  s.height = height;
  s.rows.assign(ROWS, std::string());
  s.colour.assign(ROWS, 0);
  // A picture smaller than 640x480 keeps 30 empty rows and zero colours instead of being read past
  // its end.
  if (width < COLUMNS * CELL_W || height < ROWS * CELL_H) return s;
  for (int row = 0; row < ROWS; ++row) {
    std::string text;
    for (int col = 0; col < COLUMNS; ++col) {
      bool cell[CELL_H][CELL_W], known[CELL_H][CELL_W];
      for (int r = 0; r < CELL_H; ++r)
        for (int x = 0; x < CELL_W; ++x) {
          int px = col * CELL_W + x, py = row * CELL_H + r;
          // Three bytes per pixel, row after row with no padding; size_t keeps the offset from
          // overflowing int.
          const uint8_t *p = rgb.data() + (size_t(py) * size_t(width) + size_t(px)) * 3;
          known[r][x] = px >= readable_left && py >= readable_top;
          cell[r][x] = lit(p);
          // Only the first lit known pixel of a row sets its colour, packed as 0xRRGGBB; zero
          // means none has been seen yet.
          if (cell[r][x] && known[r][x] && s.colour[row] == 0)
            s.colour[row] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
      text += match_glyph(cell, known);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    s.rows[row] = text;
  }
  return s;
}

// Each row is prefixed with its 1-based number padded to two places, e.g. row 2 as " 2|", for
// failure messages.
std::string screen_dump(const ScreenCapture &screen) {
  std::string out;
  char number[24];  // room for any size_t
  for (size_t i = 0; i < screen.rows.size(); ++i) {
    snprintf(number, sizeof number, "%2zu|", i + 1);
    out += number + screen.rows[i] + "\n";
  }
  return out;
}

// Reads the countdown on screen row 2: exactly 42 characters, nothing before column 32, minutes in
// columns 32-35 and seconds in columns 37-42; e.g. "  12" and "34.567" give 12*60 + 34.567 =
// 754.567 seconds.
bool clock_reading(const ScreenCapture &screen, double *seconds) {
  if (screen.rows.size() < 2) return false;
  const std::string &row = screen.rows[1];
  if (row.size() != 42 || row.find_first_not_of(' ') < 31) return false;
  // " ###:##.###": minutes right-aligned in columns 33-35 (a minus sign may lead), then
  // seconds in columns 37-42.
  std::string minutes = row.substr(31, 4), secs = row.substr(36, 6);
  // The colon and the decimal point must stand in place, so other text that happens to be 42
  // characters long is refused.
  if (row[35] != ':' || secs[2] != '.') return false;
  int m = 0;
  double sec = 0;
  if (sscanf(minutes.c_str(), "%d", &m) != 1 || sscanf(secs.c_str(), "%lf", &sec) != 1)
    return false;
  *seconds = m * 60.0 + (secs.find('-') != std::string::npos ? -1 : 1) * std::abs(sec);
  return true;
}

#ifdef HALLWAY_WINE_EXE
// The first viewable X window of process pid, found by xdotool; 0 when none comes in time.
static unsigned long wine_visible_window(pid_t pid, int timeout_ms) {
  const std::string command =
      "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
  // Polls every 100 ms until the deadline; only the first id xdotool prints is read, and no output
  // reads as 0.
  const int64_t end = monotonic_us() + int64_t(timeout_ms) * 1000;
  do {
    if (FILE *out = popen(command.c_str(), "r")) {
      unsigned long found = 0;
      if (fscanf(out, "%lu", &found) != 1) found = 0;
      pclose(out);
      if (found) return found;
    }
    usleep(100000);
  } while (monotonic_us() < end);
  return 0;
}
#endif

GameRun::~GameRun() { child_kill(&child); }

// Starts the game with env added to its environment, then looks for its window; window stays 0
// when none is found in time.
bool GameRun::start(const std::vector<std::string> &env) {
  ProcessOptions options;
  options.env_set = env;
#ifdef HALLWAY_WINE_EXE
  // The Windows build runs under wine, in the process started here. Wine gives that process
  // hidden X windows too, so the window found is the one on the screen.
  options.args.push_back(HALLWAY_WINE_EXE);
  if (!child_start(&child, HALLWAY_EXE, options)) return false;
  window = wine_visible_window(child.pid, 60000);
#else
  if (!child_start(&child, HALLWAY_EXE, options)) return false;
  window = x_find_window_of_pid(child.pid, 15000);
#endif
  // A window that is found but not mapped within 10 s also makes the start fail.
  return window != 0 && x_wait_mapped(window, 10000);
}

bool GameRun::capture(ScreenCapture *screen) {
  std::vector<uint8_t> rgb;
  int w = 0, h = 0, left = 0, top = 0;
  if (!x_capture_rgb(window, &rgb, &w, &h, &left, &top)) return false;
  *screen = decode_screen(rgb, w, h, left, top);
  return true;
}

// Captures and tests the screen about every 30 ms until accept holds or the time is up; the loop
// runs once even with a zero timeout.
bool GameRun::wait_for(const std::function<bool(const ScreenCapture &)> &accept, int timeout_ms,
                       ScreenCapture *last) {
  int64_t end = monotonic_us() + int64_t(timeout_ms) * 1000;
  ScreenCapture screen;
  do {
    if (capture(&screen) && accept(screen)) {
      if (last) *last = screen;
      return true;
    }
    usleep(30000);
  } while (monotonic_us() < end);
  // On timeout last gets the most recent successful capture, or an empty one when every capture
  // failed.
  if (last) *last = screen;
  return false;
}

bool GameRun::keys(const std::vector<std::string> &names, int delay_ms) {
  return x_send_keys(window, names, delay_ms);
}

// Turns text into X key names: space and '?' by name, capitals as their lower-case keys (e.g. 'N'
// sends "n"), any other character as itself, and Return last when enter is set.
bool GameRun::type(const std::string &text, bool enter) {
  std::vector<std::string> names;
  for (char c : text) {
    if (c == ' ')
      names.push_back("space");
    else if (c == '?')
      names.push_back("question");
    else if (c >= 'A' && c <= 'Z')
      names.push_back(std::string(1, char(c - 'A' + 'a')));
    else
      names.push_back(std::string(1, c));
  }
  if (enter) names.push_back("Return");
  // Nothing to send counts as success without touching the window.
  return names.empty() || keys(names);
}

int GameRun::wait_exit(int timeout_ms) {
  ProcessResult result = child_wait(&child, timeout_ms);
  // -1 stands for no normal exit: a timeout or an end by signal.
  return result.exited ? result.exit_code : -1;
}

bool GameRun::running() { return child_running(&child); }

bool GameRun::close_window() { return x_send_delete_window(window); }
