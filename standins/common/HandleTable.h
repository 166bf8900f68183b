// Opaque 32-bit handles for objects that a DLL hands out to its callers. A handle names its object
// only while it is in the table, so a stale or made-up handle is refused instead of dereferenced,
// and a caller that still works with an object keeps it alive after another thread closed it.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

template <typename T>
class HandleTable {
 public:
  // The new object's handle, never 0.
  DWORD Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> lock(m_lock);
    do {
      ++m_last;
    } while (m_last == 0 || m_objects.count(m_last) != 0);
    m_objects.emplace(m_last, std::move(object));
    return m_last;
  }

  std::shared_ptr<T> Find(DWORD handle) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : it->second;
  }

  // Takes the object out of the table; null when the handle named none.
  std::shared_ptr<T> Remove(DWORD handle) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return nullptr;
    std::shared_ptr<T> object = std::move(it->second);
    m_objects.erase(it);
    return object;
  }

 private:
  mutable std::mutex m_lock;
  std::map<DWORD, std::shared_ptr<T>> m_objects;
  DWORD m_last = 0x1000;
};
