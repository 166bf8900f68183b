/*
 * Holds one list of window handles for the process and walks it for each broadcast. Posted events
 * carry plain numbers and do not wait for the receivers; the state update is sent, so one receiver
 * has handled it before the next is reached.
 */
#include "NotifyWindowList.h"

#include <algorithm>

namespace {

std::vector<HWND>& List() {
  static std::vector<HWND> windows;
  return windows;
}

// Goes by index because a receiver may add a window during a send, and the growing vector could
// move its storage and invalidate iterators.
template <typename Deliver>
size_t ToAll(Deliver deliver) {
  const std::vector<HWND>& windows = List();
  for (size_t i = 0; i < windows.size(); ++i) deliver(windows[i]);
  return windows.size();
}

}  // namespace

const std::vector<HWND>& GetNotifyWindowList() { return List(); }

void RegisterNotifyWindow(HWND window) {
  std::vector<HWND>& windows = List();
  if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
}

void UnregisterNotifyWindow(HWND window) {
  std::vector<HWND>& windows = List();
  const auto it = std::find(windows.begin(), windows.end(), window);
  if (it != windows.end()) windows.erase(it);
}

size_t BroadcastSendToAll(UINT message, WPARAM wParam, LPARAM lParam) {
  return ToAll([&](HWND window) { SendMessageW(window, message, wParam, lParam); });
}

size_t BroadcastPostToAll(UINT message, WPARAM wParam, LPARAM lParam) {
  return ToAll([&](HWND window) { PostMessageW(window, message, wParam, lParam); });
}

size_t BroadcastUpdateState(const UpdateStateSnapshot* snapshot) {
  // Sent, not posted: the snapshot is the caller's and need only live until this call returns.
  return BroadcastSendToAll(WM_ZYN_UPDATE_STATE, 0, reinterpret_cast<LPARAM>(snapshot));
}

size_t BroadcastSettingsApplied(int flag) { return BroadcastPostToAll(WM_ZYN_SETTINGS_APPLIED, flag, 0); }
size_t BroadcastUpdateEvent() { return BroadcastPostToAll(WM_ZYN_UPDATE_EVENT, 0, 0); }
size_t BroadcastGameMode() { return BroadcastPostToAll(WM_ZYN_GAME_MODE, 0, 0); }
size_t BroadcastScanEvent(BOOL scanning, int scanType) {
  return BroadcastPostToAll(WM_ZYN_SCAN_EVENT, scanning, scanType);
}
