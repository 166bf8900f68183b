#pragma once
// The live skinned windows of the process, in the order they were created: each panel window
// adds itself on WM_CREATE and removes itself on WM_DESTROY.
#include <vector>

class CWnd;

class FCWindowList {
 public:
  // Appends the window, also when it is listed already.
  void Add(CWnd* window) { m_windows.push_back(window); }
  // Removes the first entry of the window; nothing when it is not listed.
  void Remove(CWnd* window);

  const std::vector<CWnd*>& GetWindows() const { return m_windows; }

 private:
  std::vector<CWnd*> m_windows;
};
