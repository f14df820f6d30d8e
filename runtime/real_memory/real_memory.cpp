// The emulated real-mode memory itself; start-up leaves it zero-filled.
#include "runtime/real_memory/real_memory.h"

uint8_t real_memory[REAL_MEMORY_SIZE];
