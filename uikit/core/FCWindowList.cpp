/*
 * Removes a window by linear search, keeping the others in order.
 */
#include "FCWindowList.h"

#include <algorithm>

void FCWindowList::Remove(CWnd* window) {
  const auto found = std::find(m_windows.begin(), m_windows.end(), window);
  if (found != m_windows.end()) m_windows.erase(found);
}
