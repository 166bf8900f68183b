#include "SkinPackages.h"

#include <minizip/unzip.h>
// after unzip.h, which brings zlib's macros
#include <minizip/iowin32.h>

#include <vector>

#include "ArchiveEntryName.h"
#include "ProtectSettings.h"
#include "ZynHandle.h"

namespace {

const DWORD kReadChunk = 64 * 1024;
// minizip's buffer for a stored name: the longest name taken plus one, and the NUL.
const uLong kNameBuffer = 1024;

class ZipReader {
 public:
  explicit ZipReader(LPCWSTR path) {
    zlib_filefunc64_def functions;
    fill_win32_filefunc64W(&functions);
    m_zip = unzOpen2_64(path, &functions);
  }
  ~ZipReader() {
    if (m_zip) unzClose(m_zip);
  }
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  unzFile Get() const { return m_zip; }

 private:
  unzFile m_zip;
};

// The entry's stored name in the ANSI code page, as UTF-16; false when it cannot be read.
bool CurrentEntryName(unzFile zip, CString* name) {
  char stored[kNameBuffer] = {};
  unz_file_info64 info = {};
  if (unzGetCurrentFileInfo64(zip, &info, stored, kNameBuffer - 1, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if (info.size_filename >= kNameBuffer - 1) {
    name->Empty();  // too long to be taken: an unsafe name
    return true;
  }
  *name = CString(stored, static_cast<int>(info.size_filename));
  return true;
}

// Creates the missing folders of a full path up to its last backslash. The path lies inside the
// package's folder, so the folders above that exist already.
void CreateFoldersFor(const CString& path) {
  for (int at = path.Find(L'\\', 3); at > 0; at = path.Find(L'\\', at + 1)) CreateDirectoryW(path.Left(at), nullptr);
}

// Writes the current entry's bytes into `target`.
bool ExtractCurrentEntry(unzFile zip, const CString& target) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  bool ok = false;
  {
    const ZynKernelHandle file(
        CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      std::vector<BYTE> buffer(kReadChunk);
      int read = 0;
      ok = true;
      while (ok && (read = unzReadCurrentFile(zip, buffer.data(), kReadChunk)) > 0) {
        DWORD written = 0;
        ok = WriteFile(file.Get(), buffer.data(), static_cast<DWORD>(read), &written, nullptr) &&
             written == static_cast<DWORD>(read);
      }
      ok = ok && read == 0;
    }
  }
  // A damaged entry fails its CRC check here.
  const bool closed = unzCloseCurrentFile(zip) == UNZ_OK;
  return ok && closed;
}

// One entry: skipped when its name is unsafe; a folder entry makes the folder.
bool ExpandEntry(unzFile zip, const CString& folder) {
  CString name, target;
  if (!CurrentEntryName(zip, &name)) return false;
  if (!GetArchiveEntryTarget(folder, name, &target)) return true;
  CreateFoldersFor(target);
  if (target.Right(1) == L"\\") return CreateDirectoryW(target, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
  SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(target);
  return ExtractCurrentEntry(zip, target);
}

bool Truncate(LPCWSTR package) {
  return ZynKernelHandle(CreateFileW(package, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
      .IsValid();
}

bool IsPackage(const WIN32_FIND_DATAW& entry) {
  return wcsstr(entry.cFileName, L".uiz") != nullptr && entry.nFileSizeLow != 0;
}

bool IsWalkedFolder(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(entry.cFileName, L".") != 0 &&
         wcscmp(entry.cFileName, L"..") != 0;
}

struct FindCloser {
  HANDLE find;
  ~FindCloser() {
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }
};

}  // namespace

CString GetSkinFolder() { return GetModuleFolder() + L"Skin"; }

BOOL ExpandSkinPackage(LPCWSTR folder, LPCWSTR package) {
  SetFileAttributesW(package, FILE_ATTRIBUTE_NORMAL);
  bool ok = true;
  {
    const ZipReader reader(package);
    if (!reader.Get()) return TRUE;  // no zip archive: left as it is
    for (int status = unzGoToFirstFile(reader.Get()); ok && status == UNZ_OK; status = unzGoToNextFile(reader.Get()))
      ok = ExpandEntry(reader.Get(), folder);
  }
  return ok && Truncate(package);
}

BOOL ExpandSkinPackages(LPCWSTR folder) {
  WIN32_FIND_DATAW entry;
  const FindCloser find{FindFirstFileW(CString(folder) + L"\\*.*", &entry)};
  if (find.find == INVALID_HANDLE_VALUE) return TRUE;
  do {
    const CString path = CString(folder) + L"\\" + entry.cFileName;
    if (IsWalkedFolder(entry)) {
      if (!ExpandSkinPackages(path)) return FALSE;
    } else if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPackage(entry)) {
      if (!ExpandSkinPackage(folder, path)) return FALSE;
    }
  } while (FindNextFileW(find.find, &entry));
  return TRUE;
}

BOOL ExpandSkinPackagesWithRetry(LPCWSTR folder, int retries, DWORD retryMs) {
  for (int attempt = 0;; ++attempt) {
    if (ExpandSkinPackages(folder)) return TRUE;
    if (attempt >= retries) return FALSE;
    Sleep(retryMs);
  }
}
