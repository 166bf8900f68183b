/*
 * Opens one file by path and keeps the handle only when the system confirms that it is the object
 * the path spells. The helpers at the top measure the root, look for reparse points along the
 * folders and compare names. Open runs them around its attempts to get a handle and leaves the
 * handle, the access it got and the attributes in members. SetAttributes, Delete and Close then
 * work through that handle and never through the path again. Attributes changed on the way are
 * owed back until Close restores them or a successful Delete cancels the debt.
 */
#include "ScannedFile.h"

#include <FileByHandle.h>

#include <vector>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kLongestPath = 32768;
const wchar_t kLongPrefix[] = L"\\\\?\\";
const wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";

// The length of the root: "C:\" or "\\server\share\"; 0 for a path that is not absolute.
int RootLength(const CString& path) {
  if (path.GetLength() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\') return 3;
  if (path.GetLength() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.') {
    // For "\\srv\data\a.txt" the backslash after the server is at 5 and the one after the share at
    // 10, so the root is 11 long. "\\srv\data" without a closing backslash, or an empty share
    // name, gives 0.
    const int server = path.Find(L'\\', 2);
    const int share = server > 2 ? path.Find(L'\\', server + 1) : -1;
    return share > server + 1 ? share + 1 : 0;
  }
  return 0;
}

CString WithoutLongPrefix(const CString& path) {
  // The UNC form is tested first because it also begins with "\\?\". Mid(7) keeps the backslash
  // before the server, so "\\?\UNC\srv\d" becomes "\\srv\d".
  if (path.Left(8).CompareNoCase(kLongUncPrefix) == 0) return L"\\" + path.Mid(7);
  if (path.Left(4) == kLongPrefix) return path.Mid(4);
  return path;
}

// No folder below the root of the path, nor (with `last`) the path itself, is a reparse point;
// parts that do not exist are left to the opening.
bool NoReparsePointOnTheWay(const CString& path, bool last) {
  const int root = RootLength(path);
  // Relative paths end here, and so do paths that already carry "\\?\", since RootLength gives 0
  // for both.
  if (root == 0) return false;
  // For "C:\a\b.txt" the search starts at 3, finds the backslash at 4 and checks "C:\a"; the last
  // component is looked at only after the loop.
  for (int slash = path.Find(L'\\', root); slash >= 0; slash = path.Find(L'\\', slash + 1)) {
    const DWORD attributes = GetFileAttributesW(CScannedFile::LongPathForm(path.Left(slash)));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  }
  if (!last) return true;
  const DWORD attributes = GetFileAttributesW(CScannedFile::LongPathForm(path));
  return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The system names the opened object by `expected` (or its long form); systems before NT 6
// cannot tell, and their folders were checked on the way.
bool IsNamed(HANDLE object, const CString& expected) {
  if (filebyhandle::IsNamed(object, static_cast<LPCWSTR>(WithoutLongPrefix(expected)))) return true;
  std::vector<wchar_t> name(kLongestPath);
  const DWORD length = GetLongPathNameW(CScannedFile::LongPathForm(expected), name.data(), kLongestPath);
  // GetLongPathNameW returns 0 on failure and the size it needs when the buffer is too short, so
  // both are ruled out before the length is used to build the string.
  return length > 0 && length < kLongestPath &&
         filebyhandle::IsNamed(object, static_cast<LPCWSTR>(WithoutLongPrefix(CString(name.data(), static_cast<int>(length)))));
}

// The volume serial number and the 64-bit file index identify a file only while it exists; both
// handles are open here, so the index cannot have passed to another file.
bool SameObject(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

CString CScannedFile::LongPathForm(const CString& path) {
  // "C:\a" becomes "\\?\C:\a", and "\\srv\d\a" gives up its two backslashes to become
  // "\\?\UNC\srv\d\a". A path that already has the prefix has root 0 and comes back unchanged, so
  // a second call does no harm.
  const int root = RootLength(path);
  if (root == 3) return kLongPrefix + path;
  if (root > 3) return kLongUncPrefix + path.Mid(2);
  return path;
}

bool CScannedFile::Exists(const CString& path) { return GetFileAttributesW(LongPathForm(path)) != INVALID_FILE_ATTRIBUTES; }

CScannedFile::Result CScannedFile::Open() {
  Close();
  if (!NoReparsePointOnTheWay(m_path, true)) return kElsewhere;
  const CString target = LongPathForm(m_path);
  const auto open = [&](DWORD access) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, which lets the
    // attribute check below notice it. Full sharing is needed as well: the read-only branch opens
    // the file a second time while its first handle is still held.
    return ZynKernelHandle(CreateFileW(target, access, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
  };
  ZynKernelHandle file = open(GENERIC_READ | GENERIC_WRITE | DELETE);
  DWORD error = file ? ERROR_SUCCESS : GetLastError();
  m_writable = file.IsValid();
  m_deletable = file.IsValid();
  m_attributes = INVALID_FILE_ATTRIBUTES;
  if (!file && error == ERROR_ACCESS_DENIED) {
    // A read-only file: its attribute is cleared through a handle that may, and the file opened
    // again is taken only when it is still that object.
    file = open(GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES);
    error = file ? ERROR_SUCCESS : GetLastError();
    m_deletable = file.IsValid();
    BY_HANDLE_FILE_INFORMATION info;
    if (file && GetFileInformationByHandle(file.Get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
        filebyhandle::SetAttributes(file.Get(), info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY)) {
      // From here a value other than INVALID_FILE_ATTRIBUTES means that the read-only attribute
      // has been cleared and the original set is owed back.
      m_attributes = info.dwFileAttributes;
      ZynKernelHandle writable = open(GENERIC_READ | GENERIC_WRITE | DELETE);
      // If the second handle is another object it is dropped and the first one stays, without
      // write access; CanWrite then answers false.
      if (writable && SameObject(writable.Get(), file.Get())) {
        file = std::move(writable);
        m_writable = true;
      }
    }
  }
  // Reached from either attempt above, since `error` follows the latest one. Reading alone may
  // still be shared by the process that holds the file.
  if (!file && error == ERROR_SHARING_VIOLATION) {
    file = open(GENERIC_READ);
    error = file ? ERROR_SUCCESS : GetLastError();
    m_writable = m_deletable = false;
  }
  if (!file) return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kMissing : kInUse;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) || !IsNamed(file.Get(), m_path)) {
    // m_restore is not set yet and the handle closes on return, so Close could not give the
    // attributes back later.
    if (m_attributes != INVALID_FILE_ATTRIBUTES) filebyhandle::SetAttributes(file.Get(), m_attributes);
    return kElsewhere;
  }
  m_restore = m_attributes != INVALID_FILE_ATTRIBUTES;
  // When the attribute was cleared, `info` shows the changed set, so the original saved earlier is
  // kept instead.
  if (!m_restore) m_attributes = info.dwFileAttributes;
  m_file = std::move(file);
  return m_deletable ? kOpened : kReadOnly;
}

bool CScannedFile::SetAttributes(DWORD attributes) {
  if (!m_file || !filebyhandle::SetAttributes(m_file.Get(), attributes)) return false;
  // Setting the original attributes again settles the debt, and Close then has nothing to restore.
  m_restore = attributes != m_attributes;
  return true;
}

bool CScannedFile::Delete() {
  if (!m_file || !m_deletable) return false;
  // Windows refuses to delete a file marked read-only. The result is not looked at because
  // MarkForDeletion gives the answer that counts.
  filebyhandle::SetAttributes(m_file.Get(), FILE_ATTRIBUTE_NORMAL);
  const bool marked = filebyhandle::MarkForDeletion(m_file.Get());
  if (marked) m_restore = false;
  Close();
  return marked;
}

void CScannedFile::Close() {
  // The attributes go back before Reset, as they can be set only through the open handle.
  if (m_file && m_restore) filebyhandle::SetAttributes(m_file.Get(), m_attributes);
  m_restore = false;
  m_file.Reset();
}

bool CScannedFile::IsFolderDirect(const CString& path) {
  const int root = RootLength(path);
  const int slash = path.ReverseFind(L'\\');
  if (root == 0 || slash < root - 1) return false;
  // For "C:\a.txt" the folder is "C:\" with its backslash, because "C:" alone would mean the
  // current folder of the drive; for "C:\d\a.txt" it is "C:\d".
  const CString folder = slash == root - 1 ? path.Left(root) : path.Left(slash);
  if (!NoReparsePointOnTheWay(folder, true)) return false;
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  const ZynKernelHandle opened(CreateFileW(LongPathForm(folder), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return opened && IsNamed(opened.Get(), folder);
}
