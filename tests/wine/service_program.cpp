// A console program that uses the runtime's host services the way a translated program
// does, built for Linux and for Windows alike, so that one driver (services_test.cpp) runs
// the same scenarios natively and under wine. The first argument picks the scenario; the
// program reports on stdout, one line each. Serial port 1 is the machine's COM1 (under
// wine: the device wine's dosdevices/com1 names); "--com1 PATH" points it at a device
// through the test seam instead (the Linux runs).
//   serial-open NAME...  opens each COM1 name (all four fields; ",DS5000" added) as file #1, says
//                        "open NAME" (or "error N"), waits for one byte from the peer
//                        and closes it
//   serial-text          prints "hello" to COM1, closes, says "listening", reads two lines
//                        and says "line TEXT" for each, then "eof E"
//   serial-timeout       a line read from a silent peer with DS100: "error N after MS"
//   serial-errors        "COM3 error N" (no such port), "twice error N" (COM1 opened twice)
//   serial-rate BYTES    writes BYTES bytes to COM1 in 4096-byte PUTs, then reads as many
//                        back; "sent MS" and "received MS bytes N intact"
//   clipboard-set HEX    puts the bytes (given in hex) on the clipboard, says "set", and
//                        keeps running (other programs read it meanwhile) for 60 s
//   clipboard-get        says "got HEX": the clipboard text's bytes in hex
//   socket-rate BLOCKS   a host and a client of its own on loopback: PUTs BLOCKS blocks of
//                        64 KB from the client, each GET whole on the accepted connection
//                        before the next; "moved BYTES in MS intact"
//   desktop-click X Y    clicks the desktop pixel, says "clicked"
//   desktop-type HEX     types the bytes (given in hex) into the focused window, says "typed"
//   desktop-capture X1 Y1 X2 Y2
//                        captures the desktop rectangle into an image and says "image W H"
//                        and "pixel X Y RRGGBB" for its four corners and its middle
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/net/net.h"
#include "runtime/os/os.h"
#include "runtime/platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/screen/screen.h"
#include "runtime/values/values.h"
#include "tests/support/runtime_fixture.h"

namespace {

std::string com1_path;
std::string com1_of(int port) { return port == 1 ? com1_path : std::string(); }

void say(const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int take_error() {
  const int e = int(pending_error.load());
  pending_error.store(0);
  rt_control.event_pending.store(0);
  return e;
}

BasicString *literal(const std::string &text) {
  return bstr_from_text(text.data(), int32_t(text.size()));
}

int open_file(const std::string &name, int32_t mode, int32_t n) {
  const uint32_t mark = bstr_temp_mark();
  rt_open(literal(name), mode, 0, 0, n, 0, 0);
  bstr_free_temporaries(mark, 0);
  return take_error();
}

std::string text_of(const BasicString *s) {
  return std::string(reinterpret_cast<const char *>(s->data), size_t(s->length));
}

// INPUT$(count, #n) as the program would: what came within the DS time-out.
std::string input_chars(int32_t count, int32_t n) {
  const uint32_t mark = bstr_temp_mark();
  std::string got = text_of(rt_input_chars(count, n, 1));
  bstr_free_temporaries(mark, 0);
  return got;
}

void serial_open(int argc, char **argv, int first) {
  for (int i = first; i < argc; i++) {
    const std::string name = argv[i];
    const int e = open_file(name + ",DS5000", OPEN_RANDOM, 1);
    if (e != 0) {
      say("error " + std::to_string(e));
      continue;
    }
    say("open " + name);
    char byte = 0;
    rt_get(1, 0, &byte, 1, 0);
    if (int e = take_error()) say("read error " + std::to_string(e));
    rt_close(1, 1);
    take_error();
  }
}

void serial_text() {
  if (int e = open_file("COM1:9600,N,8,1,DS2000", OPEN_OUTPUT, 1))
    return say("error " + std::to_string(e));
  const uint32_t mark = bstr_temp_mark();
  rt_print_file(1, literal("hello"), 0, 0, 1);
  bstr_free_temporaries(mark, 0);
  rt_close(1, 1);
  if (int e = open_file("COM1:9600,N,8,1,DS5000", OPEN_INPUT, 1))
    return say("error " + std::to_string(e));
  say("listening");
  BasicString *line = bstr_new(0, 0);
  for (int i = 0; i < 2; i++) {
    rt_line_input_file(1, line);
    if (int e = take_error()) return say("error " + std::to_string(e));
    say("line " + text_of(line));
  }
  say("eof " + std::to_string(rt_eof(1)));
  rt_close(1, 1);
}

void serial_timeout() {
  if (int e = open_file("COM1:9600,N,8,1,DS100", OPEN_INPUT, 1))
    return say("error " + std::to_string(e));
  BasicString *line = bstr_new(0, 0);
  const int64_t start = now_ms();
  rt_line_input_file(1, line);
  const int e = take_error();
  say("error " + std::to_string(e) + " after " + std::to_string(now_ms() - start));
  rt_close(1, 1);
}

void serial_errors() {
  say("COM3 error " + std::to_string(open_file("COM3:9600,N,8,1", OPEN_RANDOM, 1)));
  if (int e = open_file("COM1:9600,N,8,1", OPEN_RANDOM, 1))
    return say("error " + std::to_string(e));
  say("twice error " + std::to_string(open_file("COM1:9600,N,8,1", OPEN_RANDOM, 2)));
  rt_close(1, 1);
}

void serial_rate(int64_t total) {
  if (int e = open_file("COM1:9600,N,8,1,DS5000,CS5000", OPEN_BINARY, 1))
    return say("error " + std::to_string(e));
  std::vector<uint8_t> block(4096);
  for (size_t i = 0; i < block.size(); i++) block[i] = uint8_t(i * 7);
  int64_t start = now_ms();
  for (int64_t sent = 0; sent < total; sent += int64_t(block.size()))
    rt_put(1, 0, block.data(), int64_t(block.size()), 0);
  if (int e = take_error()) return say("error " + std::to_string(e));
  say("sent " + std::to_string(now_ms() - start));
  start = now_ms();
  int64_t received = 0;
  bool same = true;
  while (received < total) {
    const std::string piece = input_chars(int32_t(block.size()), 1);
    if (piece.empty()) break;
    for (size_t i = 0; i < piece.size(); i++)
      same = same && uint8_t(piece[i]) == block[size_t(received + int64_t(i)) % block.size()];
    received += int64_t(piece.size());
  }
  say("received " + std::to_string(now_ms() - start) + " bytes " + std::to_string(received) +
      (same ? " intact" : " changed"));
  rt_close(1, 1);
}

std::string hex_of(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    out.push_back(digits[uint8_t(c) >> 4]);
    out.push_back(digits[uint8_t(c) & 15]);
  }
  return out;
}

std::string bytes_of(const std::string &hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

void clipboard_set(const std::string &hex) {
  const uint32_t mark = bstr_temp_mark();
  rt_clipboard_set(literal(bytes_of(hex)));
  bstr_free_temporaries(mark, 0);
  if (int e = take_error()) return say("error " + std::to_string(e));
  say("set");
  platform_sleep_ms(60000);
}

void clipboard_get() {
  const uint32_t mark = bstr_temp_mark();
  const std::string text = text_of(rt_clipboard_get());
  bstr_free_temporaries(mark, 0);
  if (int e = take_error()) return say("error " + std::to_string(e));
  say("got " + hex_of(text));
}

void socket_rate(int blocks) {
  net_set_address_service("127.0.0.1", 1);  // the address text names the port only
  const uint32_t mark = bstr_temp_mark();
  const int32_t host = rt_open_host(literal("TCP/IP:0"));
  const std::string address = text_of(rt_connection_address(host));
  const std::string port = address.substr(7, address.find(':', 7) - 7);
  const int32_t client = rt_open_client(literal("TCP/IP:" + port + ":127.0.0.1"));
  bstr_free_temporaries(mark, 0);
  int32_t connection = 0;
  for (int i = 0; i < 5000 && (connection = rt_open_connection(host)) == 0; i++)
    platform_sleep_ms(1);
  if (int e = take_error()) return say("error " + std::to_string(e));
  if (host >= 0 || client >= 0 || connection >= 0) return say("no connection");
  constexpr size_t BLOCK = 65536;
  std::vector<uint8_t> out(BLOCK), in(BLOCK);
  bool same = true;
  const int64_t start = now_ms();
  for (int b = 0; b < blocks; b++) {
    for (size_t i = 0; i < BLOCK; i++) out[i] = uint8_t(i * 13 + size_t(b));
    net_put(client, out.data(), int64_t(BLOCK));
    // GET of a fixed-size variable, repeated as a BASIC loop on EOF does until it is filled.
    do {
      net_get(connection, in.data(), int64_t(BLOCK));
    } while (net_eof(connection) && take_error() == 0);
    same = same && in == out;
  }
  const int64_t ms = now_ms() - start;
  if (int e = take_error()) return say("error " + std::to_string(e));
  say("moved " + std::to_string(int64_t(blocks) * int64_t(BLOCK)) + " in " + std::to_string(ms) +
      (same ? " intact" : " changed"));
  net_close_all();
}

void desktop_click(int x, int y) {
  rt_screen_click(x, y);
  if (int e = take_error()) return say("error " + std::to_string(e));
  say("clicked");
}

void desktop_type(const std::string &hex) {
  const uint32_t mark = bstr_temp_mark();
  rt_screen_print(literal(bytes_of(hex)));
  bstr_free_temporaries(mark, 0);
  if (int e = take_error()) return say("error " + std::to_string(e));
  say("typed");
}

void desktop_capture(int x1, int y1, int x2, int y2) {
  const int32_t handle = rt_screen_image(x1, y1, x2, y2, 1);
  if (int e = take_error()) return say("error " + std::to_string(e));
  const Image &image = image_table[-handle];
  say("image " + std::to_string(image.size_x) + " " + std::to_string(image.size_y));
  const int w = image.size_x, h = image.size_y;
  for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}}) {
    char line[64];
    std::snprintf(line, sizeof line, "pixel %d %d %06X", x, y,
                  unsigned(image_pixel_get(&image, x, y) & 0xFFFFFFu));
    say(line);
  }
}

}  // namespace

int main(int argc, char **argv) {
  runtime_state_reset();
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--com1") == 0) {
    com1_path = argv[2];
    platform_set_serial_path(com1_of);
    first = 3;
  }
  if (first >= argc) return 2;
  const std::string scenario = argv[first];
  if (scenario == "serial-open")
    serial_open(argc, argv, first + 1);
  else if (scenario == "serial-text")
    serial_text();
  else if (scenario == "serial-timeout")
    serial_timeout();
  else if (scenario == "serial-errors")
    serial_errors();
  else if (scenario == "serial-rate" && first + 1 < argc)
    serial_rate(std::atoll(argv[first + 1]));
  else if (scenario == "socket-rate" && first + 1 < argc)
    socket_rate(std::atoi(argv[first + 1]));
  else if (scenario == "clipboard-set" && first + 1 < argc)
    clipboard_set(argv[first + 1]);
  else if (scenario == "clipboard-get")
    clipboard_get();
  else if (scenario == "desktop-click" && first + 2 < argc)
    desktop_click(std::atoi(argv[first + 1]), std::atoi(argv[first + 2]));
  else if (scenario == "desktop-type" && first + 1 < argc)
    desktop_type(argv[first + 1]);
  else if (scenario == "desktop-capture" && first + 4 < argc)
    desktop_capture(std::atoi(argv[first + 1]), std::atoi(argv[first + 2]),
                    std::atoi(argv[first + 3]), std::atoi(argv[first + 4]));
  else
    return 2;
  say("done");
  return 0;
}
