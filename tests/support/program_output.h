// The small programs that window tests drive from outside report on standard output, one
// line at a time, flushed at once so that the test sees each line as it happens.
#pragma once
#include <cstdio>
#include <string>

inline void say(const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
