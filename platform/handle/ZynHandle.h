// The one owner of the handles the suite closes itself: kernel objects (files, events, mutexes,
// pipes, threads, processes), service manager and service handles, registry keys and loaded
// modules. One template; a traits type per kind says what "no handle" is and how it is closed.
//
//   ZynKernelHandle file(CreateFileW(...));      // INVALID_HANDLE_VALUE and null both mean none
//   if (!file) return false;
//   ZynRegKey key;
//   if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
//
// Closing keeps the thread's last error, so that a failure reported just before an owner goes
// out of scope reaches the caller unchanged.
#pragma once

#include <windows.h>

template <typename Traits>
class ZynHandle {
 public:
  using Type = typename Traits::Type;

  ZynHandle() noexcept = default;
  explicit ZynHandle(Type handle) noexcept : m_handle(handle) {}
  ~ZynHandle() { Reset(); }
  ZynHandle(const ZynHandle&) = delete;
  ZynHandle& operator=(const ZynHandle&) = delete;
  ZynHandle(ZynHandle&& other) noexcept : m_handle(other.Release()) {}
  ZynHandle& operator=(ZynHandle&& other) noexcept {
    if (this != &other)
      Reset(other.Release());
    return *this;
  }

  bool IsValid() const noexcept { return Traits::IsValid(m_handle); }
  explicit operator bool() const noexcept { return IsValid(); }
  Type Get() const noexcept { return m_handle; }

  // Closes what is owned and takes `handle` (by default: nothing).
  void Reset(Type handle = Traits::None()) noexcept {
    if (IsValid()) {
      const DWORD error = GetLastError();
      Traits::Close(m_handle);
      SetLastError(error);
    }
    m_handle = handle;
  }
  // Gives the handle up without closing it.
  Type Release() noexcept {
    const Type handle = m_handle;
    m_handle = Traits::None();
    return handle;
  }
  // Closes what is owned and hands out the slot for a function that returns a handle through
  // an output argument.
  Type* Receive() noexcept {
    Reset();
    return &m_handle;
  }

 private:
  Type m_handle = Traits::None();
};

struct ZynKernelHandleTraits {
  using Type = HANDLE;
  static Type None() noexcept { return nullptr; }
  static bool IsValid(Type handle) noexcept {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static void Close(Type handle) noexcept { CloseHandle(handle); }
};

struct ZynServiceHandleTraits {
  using Type = SC_HANDLE;
  static Type None() noexcept { return nullptr; }
  static bool IsValid(Type handle) noexcept { return handle != nullptr; }
  static void Close(Type handle) noexcept { CloseServiceHandle(handle); }
};

struct ZynRegKeyTraits {
  using Type = HKEY;
  static Type None() noexcept { return nullptr; }
  static bool IsValid(Type handle) noexcept { return handle != nullptr; }
  static void Close(Type handle) noexcept { RegCloseKey(handle); }
};

struct ZynModuleTraits {
  using Type = HMODULE;
  static Type None() noexcept { return nullptr; }
  static bool IsValid(Type handle) noexcept { return handle != nullptr; }
  static void Close(Type handle) noexcept { FreeLibrary(handle); }
};

using ZynKernelHandle = ZynHandle<ZynKernelHandleTraits>;
using ZynServiceHandle = ZynHandle<ZynServiceHandleTraits>;
using ZynRegKey = ZynHandle<ZynRegKeyTraits>;
using ZynModule = ZynHandle<ZynModuleTraits>;

// The entry point `name` of `module` as a function pointer of type F; null when absent.
template <typename F>
F ZynGetProc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
