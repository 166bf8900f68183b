// What the driver's caller has told it: options, callbacks, excluded folders and bypassed
// processes. Safe to read from the scanner threads while the caller changes it.
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FlApi.h"

class FlOptions {
 public:
  // fixedExclusions: folders (with trailing backslash) whose files are never reported, whatever
  // the caller sets.
  explicit FlOptions(std::vector<std::wstring> fixedExclusions);

  FLSTATUS Set(ULONG id, ULONGLONG value);
  FLSTATUS SetVarlen(ULONG id, const void* data, ULONG length);
  void AddBypassPid(ULONG processId);
  void RemoveBypassPid(ULONG processId);

  bool IsBypassed(ULONG processId) const;
  // The path lies in an excluded folder (case-insensitive).
  bool IsExcluded(const std::wstring& path) const;
  // The value last set for id; false when none was.
  bool Get(ULONG id, ULONGLONG& value) const;
  FlScanFileCallback ScanCallback() const { return m_scanCallback.load(); }
  FlStopScanFileCallback StopScanCallback() const { return m_stopCallback.load(); }

 private:
  static bool HasFolderPrefix(const std::wstring& path, const std::wstring& folder);

  const std::vector<std::wstring> m_fixedExclusions;
  std::atomic<FlScanFileCallback> m_scanCallback{nullptr};
  std::atomic<FlStopScanFileCallback> m_stopCallback{nullptr};
  mutable std::mutex m_lock;
  std::map<ULONG, ULONGLONG> m_values;
  std::vector<std::wstring> m_excludedFolders;
  std::set<ULONG> m_bypassPids;
};
