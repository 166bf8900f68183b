// The process-wide list of windows that learn of the main program's events, and the broadcasts
// to it. Used on the user-interface thread only (the list has no lock).
#pragma once

#include <windows.h>

#include <vector>

struct UpdateStateSnapshot;

// The broadcast messages.
constexpr UINT WM_ZYN_CUSTOM_EVENT = 0x8200;
constexpr UINT WM_ZYN_UPDATE_STATE = 0x8201;      // sent; lParam: the caller's UpdateStateSnapshot
constexpr UINT WM_ZYN_SETTINGS_APPLIED = 0x8202;  // wParam: 0 after a save, 1 for a refresh
constexpr UINT WM_ZYN_UPDATE_EVENT = 0x8203;
constexpr UINT WM_ZYN_GAME_MODE = 0x8204;
constexpr UINT WM_ZYN_SCAN_PAGE_EVENT = 0x8205;
constexpr UINT WM_ZYN_SCAN_EVENT = 0x8206;        // wParam: scanning flag, lParam: scan type

// The registered windows, in registration order, without duplicates.
const std::vector<HWND>& GetNotifyWindowList();
void RegisterNotifyWindow(HWND window);
// Removes the handle; one not in the list is ignored.
void UnregisterNotifyWindow(HWND window);

// Sends (posts) the message to every registered window in order, reading the list's length
// again before each step, since a receiver may register or unregister windows; the number of
// entries at the end.
size_t BroadcastSendToAll(UINT message, WPARAM wParam, LPARAM lParam);
size_t BroadcastPostToAll(UINT message, WPARAM wParam, LPARAM lParam);

size_t BroadcastUpdateState(const UpdateStateSnapshot* snapshot);
size_t BroadcastSettingsApplied(int flag);
size_t BroadcastUpdateEvent();
size_t BroadcastGameMode();
size_t BroadcastScanEvent(BOOL scanning, int scanType);
