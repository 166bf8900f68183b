/*
 * Loads the predefined program list and matches process paths against it. The constructor tries
 * the registry folder and then the program folder; LoadFile checks and unscrambles the records,
 * and BuildNameTables splits their names into m_names and m_folders. MatchProcess finds the
 * records of a file name there and tests for the marker on disk during the call. m_names holds
 * indexes into m_records, so the records must keep their order once the tables are built.
 */
#include "PreDefList.h"

#include <ProtectSettings.h>
#include "ZynHandle.h"

namespace {

constexpr wchar_t kListFileName[] = L"\\ListPreDef.dat";
// The shipped lists hold a few hundred records; anything far beyond is no list of ours.
constexpr DWORD kMostRecords = 8192;

// Little-endian: the bytes 01 02 00 00 give 1 + 2 * 256 = 513. The cast keeps the top byte from
// being shifted into the sign bit of an int.
DWORD ReadU32(const BYTE* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

// The NUL-terminated UTF-16 text of a fixed field; a text that fills the field ends with it.
CString FieldText(const BYTE* field, size_t bytes) {
  const size_t most = bytes / sizeof(wchar_t);
  size_t length = 0;
  while (length < most && (field[2 * length] | field[2 * length + 1]) != 0) ++length;
  CString text;
  for (size_t i = 0; i < length; ++i) text += static_cast<wchar_t>(field[2 * i] | (field[2 * i + 1] << 8));
  return text;
}

bool PathExists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool ReadExactly(HANDLE file, void* buffer, DWORD size) {
  DWORD read = 0;
  return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

}  // namespace

DWORD PreDefRecord::Kind() const { return ReadU32(bytes + kKindOffset); }
CString PreDefRecord::Names() const { return FieldText(bytes + kNamesOffset, kNamesBytes); }
CString PreDefRecord::Marker() const { return FieldText(bytes + kMarkerOffset, kMarkerBytes); }

CPreDefList::CPreDefList() : CPreDefList(ReadSafeBoxFolder(), GetModuleFolder()) {}

CPreDefList::CPreDefList(const CString& registryFolder, const CString& programFolder) {
  // m_listFolder is set only when this list loads; with the fallback list it stays empty.
  if (!registryFolder.IsEmpty() && LoadFile(registryFolder + kListFileName)) {
    m_listFolder = registryFolder;
  } else {
    CString folder = programFolder;
    folder.TrimRight(L'\\');
    LoadFile(folder + kListFileName);
  }
  BuildNameTables();
}

CPreDefList::~CPreDefList() = default;

CString CPreDefList::ReadSafeBoxFolder() {
  wchar_t value[260] = {};
  // One wchar_t is held back from the query, so a registry value stored without a NUL still ends
  // in one.
  DWORD size = sizeof(value) - sizeof(wchar_t);
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Zynkeep.exe", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return CString();
  const LONG result = RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return CString();
  return CString(value);
}

BOOL CPreDefList::LoadFile(const CString& path) {
  ZynKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return FALSE;
  LARGE_INTEGER size = {};
  BYTE header[kHeaderSize];
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < static_cast<LONGLONG>(kHeaderSize) ||
      !ReadExactly(file.Get(), header, kHeaderSize))
    return FALSE;
  const DWORD count = ReadU32(header + 8);
  // The size must match exactly: two records need 20 + 2 * 3720 = 7460 bytes. Checking the count
  // here also bounds the allocation below.
  if (ReadU32(header) != kMagic || ReadU32(header + 4) != PreDefRecord::kSize || count > kMostRecords ||
      size.QuadPart !=
          static_cast<LONGLONG>(kHeaderSize + static_cast<ULONGLONG>(count) * PreDefRecord::kSize))
    return FALSE;
  // Records reach m_records only after all of them were read, so a file that fails halfway leaves
  // nothing behind for the fallback to mix with.
  std::vector<PreDefRecord> records(count);
  for (PreDefRecord& record : records) {
    if (!ReadExactly(file.Get(), record.bytes, PreDefRecord::kSize)) return FALSE;
    for (BYTE& b : record.bytes) b ^= kScrambleByte;
  }
  m_records.insert(m_records.end(), records.begin(), records.end());
  return TRUE;
}

void CPreDefList::BuildNameTables() {
  for (size_t index = 0; index < m_records.size(); ++index) {
    if (m_records[index].Kind() != 1) continue;
    CString names = m_records[index].Names();
    names.Trim();
    int position = 0;
    while (position >= 0 && position <= names.GetLength()) {
      int end = names.Find(L'|', position);
      if (end < 0) end = names.GetLength();
      CString part = names.Mid(position, end - position);
      // After the last part this is the length + 1, which ends the loop.
      position = end + 1;
      if (part.IsEmpty()) continue;
      part.Replace(L'/', L'\\');
      const int slash = part.ReverseFind(L'\\');
      if (slash >= 0) {
        // "bin/game.exe" becomes the folder "bin\" and the name "game.exe". The map keeps the
        // first folder given for a name, while m_names keeps an entry for each record that lists
        // it.
        m_folders.emplace(part.Mid(slash + 1), part.Left(slash + 1));
        part = part.Mid(slash + 1);
      }
      m_names.emplace(part, index);
    }
  }
}

BOOL CPreDefList::MarkerExistsIn(const CString& folder, const PreDefRecord& record) const {
  return PathExists(folder + record.Marker()) ? TRUE : FALSE;
}

BOOL CPreDefList::MatchProcess(const CString& path) const {
  if (path.IsEmpty()) return FALSE;
  const CString head = path.Left(259);
  // Without a backslash this is -1, so the folder is empty and the name is the whole path.
  const int slash = head.ReverseFind(L'\\');
  const CString folder = head.Left(slash + 1);
  const CString name = path.Mid(slash + 1);
  const auto range = m_names.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    const PreDefRecord& record = m_records[it->second];
    if (MarkerExistsIn(folder, record)) return TRUE;
    const auto relative = m_folders.find(name);
    if (relative == m_folders.end()) continue;
    // Strips the listed folder from the end: for "C:\Games\bin\" and "bin\" this is 13 - 4 = 9,
    // which leaves "C:\Games\" as the place to look for the marker.
    const int baseLength = folder.GetLength() - relative->second.GetLength();
    if (baseLength >= 0 && folder.Mid(baseLength) == relative->second &&
        MarkerExistsIn(folder.Left(baseLength), record))
      return TRUE;
  }
  return FALSE;
}

BOOL CPreDefList::ContainsName(const CString& name) const { return m_names.count(name) != 0 ? TRUE : FALSE; }
