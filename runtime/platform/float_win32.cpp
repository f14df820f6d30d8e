// The floating-point exception on Windows (float_control.cpp sets the x87 control word).
//
// Only integer division faults arrive here: every x87 and SSE exception stays masked. The
// faulting instruction cannot run again (it would fault forever), so a vectored exception
// handler rewrites the thread's context: the thread resumes in float_fault_continue as if
// that function had been called at the faulting instruction, and the runtime's handler runs
// there in ordinary context, with SIGFPE as the signal number (the C runtime's name for it).
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdint>

#include "runtime/platform/platform.h"

namespace {

std::atomic<void (*)(int)> float_handler{nullptr};
std::atomic<bool> vectored_installed{false};

[[noreturn]] void float_fault_continue() {
  if (auto handler = float_handler.load(std::memory_order_acquire)) handler(SIGFPE);
  // The handler must end the process; the faulting instruction cannot be resumed.
  platform_exit(0);
}

LONG CALLBACK on_host_exception(EXCEPTION_POINTERS *info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_INT_DIVIDE_BY_ZERO && code != EXCEPTION_INT_OVERFLOW)
    return EXCEPTION_CONTINUE_SEARCH;
  if (float_handler.load(std::memory_order_acquire) == nullptr) return EXCEPTION_CONTINUE_SEARCH;
#if defined(__x86_64__)
  CONTEXT *c = info->ContextRecord;
  DWORD64 sp = c->Rsp;
  sp -= 256;  // stay clear of the interrupted function's scratch area
  sp &= ~DWORD64(15);
  sp -= 8;  // the slot of a return address, as after a call
  *reinterpret_cast<DWORD64 *>(sp) = c->Rip;
  c->Rsp = sp;
  c->Rip = DWORD64(reinterpret_cast<uintptr_t>(&float_fault_continue));
  return EXCEPTION_CONTINUE_EXECUTION;
#else
  float_fault_continue();
#endif
}

}  // namespace

bool platform_install_float_signal(void (*handler)(int signal_number)) {
  float_handler.store(handler, std::memory_order_release);
  if (vectored_installed.exchange(true)) return true;
  return AddVectoredExceptionHandler(1, on_host_exception) != nullptr;
}
