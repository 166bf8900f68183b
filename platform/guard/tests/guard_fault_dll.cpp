// A foreign DLL that misbehaves on request, for the guard's tests.
#include <windows.h>

#include <stdexcept>

#include "ZynGuard.h"

#define GUARD_FAULT_API extern "C" __declspec(dllexport)

GUARD_FAULT_API int __stdcall Add(int a, int b) { return a + b; }

GUARD_FAULT_API int __stdcall ReadNull() {
  volatile int* volatile address = nullptr;
  return *address;
}

GUARD_FAULT_API void __stdcall WriteWild() {
  volatile int* volatile address = reinterpret_cast<volatile int*>(0x10);
  *address = 1;
}

GUARD_FAULT_API int __stdcall DivideBy(int divisor) {
  volatile int dividend = 1;
  return dividend / divisor;
}

GUARD_FAULT_API void __stdcall ThrowCpp() { throw std::runtime_error("thrown inside the DLL"); }

GUARD_FAULT_API void __stdcall RaiseSoftware() { RaiseException(0xE0001234, 0, 0, nullptr); }

// Faults and handles the fault itself: answers 7 when its own handler ran.
GUARD_FAULT_API int __stdcall FaultAndRecover() {
  bool ok = ZynGuardedCall([] { ReadNull(); });
  return ok ? 0 : 7;
}

// Calls back into the caller, so that a fault there passes this DLL's frames.
GUARD_FAULT_API void __stdcall CallBack(void (*callback)(void*), void* context) { callback(context); }

// Recurses until the thread's stack overflows (a negative depth never comes).
GUARD_FAULT_API int __stdcall Overflow(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return depth < 0 ? 0 : Overflow(depth + 1) + frame[0];
}
