// The runtime as a translated program sees it: every folder's public header, top of the
// layer order (runtime/layers.txt). Code inside runtime/ includes the narrow headers it
// needs instead; game/ and tarn/ include this.
#pragma once

#include "runtime/base/base.h"
#include "runtime/conductor/conductor.h"
#include "runtime/console/display/display.h"
#include "runtime/console/input/input.h"
#include "runtime/console/keyboard/keyboard.h"
#include "runtime/console/mouse/mouse.h"
#include "runtime/console/time/time.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/fonts/fonts.h"
#include "runtime/memory/memory.h"
#include "runtime/net/net.h"
#include "runtime/os/os.h"
#include "runtime/print/print.h"
#include "runtime/real_memory/real_memory.h"
#include "runtime/screen/screen.h"
#include "runtime/sound/sound.h"
#include "runtime/values/values.h"
