// Private to the platform folder: the host calls behind the portable clocks
// (clock_source.cpp). Each host's platform file defines them.
#pragma once
#include <cstdint>
#include <ctime>

// Milliseconds of a steady clock (any origin).
int64_t host_monotonic_ms();
// Seconds since 1970-01-01 UTC; -1 when the host cannot tell.
int64_t host_calendar_seconds();
// The local broken-down time of t (seconds since 1970-01-01 UTC); false when the host
// cannot convert it.
bool host_local_tm(int64_t t, struct tm *out);
