// PCL_Interface_Composite<T>: an ordered list of objects that it owns. It deletes them when it
// is destroyed, the last first. A pointer is held at most once.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
class PCL_Interface_Composite {
 public:
  PCL_Interface_Composite() = default;
  PCL_Interface_Composite(const PCL_Interface_Composite&) = delete;
  PCL_Interface_Composite& operator=(const PCL_Interface_Composite&) = delete;
  virtual ~PCL_Interface_Composite() { PCL_DeleteAllObjects(); }

  int PCL_GetObjectCount() const { return static_cast<int>(m_objects.size()); }
  // Null outside 0 .. count - 1.
  T* PCL_GetObject(int index) const {
    return index >= 0 && index < PCL_GetObjectCount() ? m_objects[index] : nullptr;
  }
  // The index of the object, -1 when it is not held.
  int PCL_FindObject(const T* object) const {
    const auto found = std::find(m_objects.begin(), m_objects.end(), object);
    return found == m_objects.end() ? -1 : static_cast<int>(found - m_objects.begin());
  }
  // Appends the object and takes it over; false (and nothing taken) for null or an object
  // already held.
  bool PCL_PushObject(T* object) {
    if (!object || PCL_FindObject(object) != -1) return false;
    m_objects.push_back(object);
    return true;
  }
  // Removes the object from the list and deletes it; false when it is not held.
  bool PCL_DeleteObject(T* object) {
    const int index = PCL_FindObject(object);
    if (index == -1) return false;
    m_objects.erase(m_objects.begin() + index);
    delete object;
    return true;
  }
  // Deletes every object, the last first, and empties the list.
  void PCL_DeleteAllObjects() {
    while (!m_objects.empty()) {
      T* last = m_objects.back();
      m_objects.pop_back();
      delete last;
    }
  }

 private:
  std::vector<T*> m_objects;
};
