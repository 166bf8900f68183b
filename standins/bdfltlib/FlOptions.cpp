/*
 * Stores the caller's settings and answers the scanner's and watcher's questions about them.
 * Values, added folders and bypassed processes share m_lock; the two callbacks are atomics and the
 * fixed exclusions never change, so those are read without it. Folders are kept with a trailing
 * backslash, on which the prefix comparison in IsExcluded relies.
 */
#include "FlOptions.h"

namespace {

const ULONG kMaxVarlenBytes = 65534;

// A folder as the exclusion test needs it: with one trailing backslash.
std::wstring AsFolder(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace

FlOptions::FlOptions(std::vector<std::wstring> fixedExclusions)
    : m_fixedExclusions(std::move(fixedExclusions)) {}

// A callback arrives as a 64-bit value and is narrowed to pointer size. Unknown ids are stored as
// well and succeed.
FLSTATUS FlOptions::Set(ULONG id, ULONGLONG value) {
  if (id == kFlCallbackScanFile)
    m_scanCallback = reinterpret_cast<FlScanFileCallback>(static_cast<ULONG_PTR>(value));
  else if (id == kFlCallbackStopScanFile)
    m_stopCallback = reinterpret_cast<FlStopScanFileCallback>(static_cast<ULONG_PTR>(value));
  std::lock_guard<std::mutex> lock(m_lock);
  // Only the value 1 clears the list; the fixed exclusions stay.
  if (id == kFlOptionClearExcludedFolders && value == 1) m_excludedFolders.clear();
  m_values[id] = value;
  return FL_SUCCESS;
}

FLSTATUS FlOptions::SetVarlen(ULONG id, const void* data, ULONG length) {
  if ((length != 0 && data == nullptr) || length > kMaxVarlenBytes) return FL_E_INVALID_PARAMETER;
  // The other variable-length options have no meaning here.
  if (id != kFlOptionExcludedFolder) return FL_SUCCESS;
  if (length == 0 || length % sizeof(WCHAR) != 0) return FL_E_INVALID_PARAMETER;
  // The length counts bytes without a terminator. A NUL counted in would become part of the folder
  // name and keep it from matching.
  std::wstring folder(static_cast<const WCHAR*>(data), length / sizeof(WCHAR));
  std::lock_guard<std::mutex> lock(m_lock);
  m_excludedFolders.push_back(AsFolder(std::move(folder)));
  return FL_SUCCESS;
}

void FlOptions::AddBypassPid(ULONG processId) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_bypassPids.insert(processId);
}

void FlOptions::RemoveBypassPid(ULONG processId) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_bypassPids.erase(processId);
}

bool FlOptions::IsBypassed(ULONG processId) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_bypassPids.count(processId) != 0;
}

bool FlOptions::HasFolderPrefix(const std::wstring& path, const std::wstring& folder) {
  // The length test keeps the comparison within the path.
  return path.size() >= folder.size() &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

bool FlOptions::IsExcluded(const std::wstring& path) const {
  // A folder is excluded together with its contents: compare it with a trailing backslash too.
  const std::wstring asFolder = AsFolder(path);
  for (const std::wstring& folder : m_fixedExclusions)
    if (HasFolderPrefix(asFolder, folder)) return true;
  std::lock_guard<std::mutex> lock(m_lock);
  for (const std::wstring& folder : m_excludedFolders)
    if (HasFolderPrefix(asFolder, folder)) return true;
  return false;
}

bool FlOptions::Get(ULONG id, ULONGLONG& value) const {
  std::lock_guard<std::mutex> lock(m_lock);
  const auto it = m_values.find(id);
  // Leaves value untouched when the id was never set.
  if (it == m_values.end()) return false;
  value = it->second;
  return true;
}
