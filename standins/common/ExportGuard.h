// No C++ exception leaves an exported call: running out of memory is a failure like any other,
// reported through the return value and the last error.
#pragma once

#include <windows.h>

#include <new>

template <typename Result, typename Call>
Result Guarded(Result failure, Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INTERNAL_ERROR);
  }
  return failure;
}
