// Start-up and the window layer call these functions of parts that are not built yet.
// Each owner deletes a definition here in the same step that adds the real one.
#include "runtime/conductor/conductor.h"
#include "runtime/files/files.h"
#include "runtime/platform/platform.h"
#include "runtime/print/print.h"
#include "runtime/values/values.h"
