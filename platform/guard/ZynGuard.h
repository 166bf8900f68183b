// A guard for calls into foreign code (DLLs of other makers): the call's failures end at the
// guard instead of ending the process.
//
//   int result = 0;
//   if (!ZynGuardedCall([&] { result = pfnQuery(handle, buffer); })) { /* the step failed */ }
//
// Caught are C++ exceptions of any type and structured exceptions (access violations, divisions
// by zero, exceptions raised with RaiseException, C++ exceptions of other compilers) that the
// callee does not handle itself; handlers inside the callee keep their first chance. Guards
// nest on a thread and work on any number of threads at once.
//
// After a structured exception the callee's stack frames are abandoned without running their
// destructors: keep the guarded lambda to the foreign call and plain stores of its results.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace zyn_guard_detail {
// Runs thunk(context) inside a structured-exception frame. Answers the thunk's own answer, or
// false when a structured exception reached the frame.
bool RunWithSehFrame(bool (*thunk)(void*), void* context);
}  // namespace zyn_guard_detail

// Runs f(); false when it threw or faulted, true when it returned.
template <class F>
bool ZynGuardedCall(F&& f) {
  using Fn = std::remove_reference_t<F>;
  bool (*thunk)(void*) = [](void* context) -> bool {
    try {
      (*static_cast<Fn*>(context))();
      return true;
    } catch (...) {
      return false;
    }
  };
  return zyn_guard_detail::RunWithSehFrame(
      thunk, const_cast<void*>(static_cast<const void*>(std::addressof(f))));
}
