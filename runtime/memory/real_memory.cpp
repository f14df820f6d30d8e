// The emulated real-mode memory itself; start-up leaves it zero-filled.
#include "runtime/memory/real_memory.h"

uint8_t real_memory[REAL_MEMORY_SIZE];
