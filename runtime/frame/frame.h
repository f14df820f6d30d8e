// The runtime frame: process start-up, the four threads and their flag handshakes, the
// window and display pipeline, keyboard, console input, time services and mouse. Each
// piece lives in its own folder with its own header; this header gathers them for the
// other subsystems.
#pragma once

#include "runtime/frame/display/display.h"
#include "runtime/frame/keyboard/keyboard.h"
#include "runtime/frame/mouse/mouse.h"
#include "runtime/frame/startup/startup.h"
#include "runtime/frame/time/time.h"
