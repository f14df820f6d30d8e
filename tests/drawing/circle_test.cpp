#include "tests/drawing/drawing_fixture.h"
