// The runtime frame: process start-up, the four threads and their flag handshakes, the
// window and display pipeline, keyboard, console input, time services and mouse. Each
// piece lives in its own folder with its own header; this header gathers them for the
// other subsystems.
#pragma once

#include "runtime/console/display/display.h"
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/console/mouse/mouse.h"
#include "runtime/conductor/conductor.h"
#include "runtime/console/time/time.h"
