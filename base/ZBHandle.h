#pragma once
// Owners of Win32 handles: files, loaded modules, and service manager and service handles.
#include <windows.h>

class ZBHandle {
 public:
  ZBHandle() = default;
  explicit ZBHandle(HANDLE handle) : m_handle(handle) {}
  ~ZBHandle() { Reset(); }
  ZBHandle(const ZBHandle&) = delete;
  ZBHandle& operator=(const ZBHandle&) = delete;

  // Both null and INVALID_HANDLE_VALUE mean "no handle".
  bool IsValid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_handle; }
  void Reset(HANDLE handle = nullptr) {
    if (IsValid()) CloseHandle(m_handle);
    m_handle = handle;
  }

 private:
  HANDLE m_handle = nullptr;
};

// Opens an existing file for reading, sharing reads, as every file check of the library does.
inline HANDLE ZBOpenForRead(const wchar_t* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The entry point `name` of `module` as a function pointer of type F; null when absent.
template <typename F>
F ZBGetProc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class ZBModule {
 public:
  ZBModule() = default;
  explicit ZBModule(HMODULE module) : m_module(module) {}
  ~ZBModule() { Reset(); }
  ZBModule(const ZBModule&) = delete;
  ZBModule& operator=(const ZBModule&) = delete;

  HMODULE Get() const { return m_module; }
  explicit operator bool() const { return m_module != nullptr; }
  void Reset(HMODULE module = nullptr) {
    if (m_module) FreeLibrary(m_module);
    m_module = module;
  }
  template <typename F>
  F Proc(const char* name) const {
    return ZBGetProc<F>(m_module, name);
  }

 private:
  HMODULE m_module = nullptr;
};

// Owner of a service manager or service handle.
class ZBServiceHandle {
 public:
  explicit ZBServiceHandle(SC_HANDLE handle) : m_handle(handle) {}
  ~ZBServiceHandle() {
    if (m_handle) CloseServiceHandle(m_handle);
  }
  ZBServiceHandle(const ZBServiceHandle&) = delete;
  ZBServiceHandle& operator=(const ZBServiceHandle&) = delete;
  ZBServiceHandle(ZBServiceHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  ZBServiceHandle& operator=(ZBServiceHandle&& other) noexcept {
    if (this != &other) {
      if (m_handle) CloseServiceHandle(m_handle);
      m_handle = other.m_handle;
      other.m_handle = nullptr;
    }
    return *this;
  }

  SC_HANDLE Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  SC_HANDLE m_handle;
};
