/*
 * Computes the MD5 of a file in blocks of 64 KB and converts digests to and from hex text.
 * DigestFile picks the caller's handle or opens the path, and both ways end in DigestOpenFile,
 * which feeds what ReadAt delivers into Md5 until a read gives zero bytes. The size limit is
 * checked before the first read and again after each block.
 */
#include "FileDigest.h"

#include <wincrypt.h>

#include <vector>

#include "ZynHandle.h"

namespace {

// A failed set-up leaves m_hash at 0, which makes Add and Finish return false, so callers need no
// separate check after construction.
class Md5 {
 public:
  Md5() {
    if (CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_FULL,
                             CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
      CryptCreateHash(m_provider, CALG_MD5, 0, 0, &m_hash);
  }
  ~Md5() {
    if (m_hash) CryptDestroyHash(m_hash);
    if (m_provider) CryptReleaseContext(m_provider, 0);
  }
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  bool Add(const BYTE* data, DWORD size) { return m_hash && CryptHashData(m_hash, data, size, 0); }
  bool Finish(BYTE (&md5)[16]) {
    DWORD size = sizeof(md5);
    return m_hash && CryptGetHashParam(m_hash, HP_HASHVAL, md5, &size, 0) && size == sizeof(md5);
  }

 private:
  HCRYPTPROV m_provider = 0;
  HCRYPTHASH m_hash = 0;
};

// Reads at explicit offsets, so that it works on handles opened for overlapped I/O as well.
bool ReadAt(HANDLE file, ULONGLONG offset, BYTE* buffer, DWORD size, DWORD& read, HANDLE event) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  overlapped.hEvent = event;
  read = 0;
  if (ReadFile(file, buffer, size, &read, &overlapped)) return true;
  // Reading at or past the end is reported as an error when an offset is given. It counts as
  // success here, with read at 0 as the sign for the end.
  if (GetLastError() == ERROR_HANDLE_EOF) return true;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  if (GetOverlappedResult(file, &overlapped, &read, TRUE)) return true;
  return GetLastError() == ERROR_HANDLE_EOF;
}

DigestResult DigestOpenFile(HANDLE file, ULONGLONG maxSize, FileDigest& digest) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return DigestResult::kFailed;
  if (static_cast<ULONGLONG>(size.QuadPart) > maxSize) return DigestResult::kTooLarge;
  LARGE_INTEGER position{}, zero{};
  // On a synchronous handle, reads at explicit offsets still move the file position, so the
  // caller's position is noted here and put back after the loop.
  const bool positioned = SetFilePointerEx(file, zero, &position, FILE_CURRENT) != FALSE;
  ZynKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  Md5 md5;
  std::vector<BYTE> buffer(64 * 1024);
  ULONGLONG offset = 0;
  bool ok = event.IsValid();
  while (ok) {
    DWORD read = 0;
    ok = ReadAt(file, offset, buffer.data(), static_cast<DWORD>(buffer.size()), read, event.Get());
    if (!ok || read == 0) break;
    ok = md5.Add(buffer.data(), read);
    offset += read;
    ok = ok && offset <= maxSize;  // the file grew past the limit while it was read
  }
  if (positioned) SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  if (!ok || !md5.Finish(digest.md5)) return DigestResult::kFailed;
  // The number of bytes hashed, which can differ from the size asked for at the start if the file
  // changed meanwhile.
  digest.size = offset;
  return DigestResult::kDone;
}

}  // namespace

// The path is used only when there is no usable handle, and it may be null when there is one.
DigestResult DigestFile(HANDLE file, const wchar_t* path, ULONGLONG maxSize, FileDigest& digest) {
  if (file != nullptr && file != INVALID_HANDLE_VALUE)
    return DigestOpenFile(file, maxSize, digest);
  if (path == nullptr) return DigestResult::kFailed;
  ZynKernelHandle opened(CreateFileW(
      path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!opened) return DigestResult::kFailed;
  return DigestOpenFile(opened.Get(), maxSize, digest);
}

std::string DigestHex(const BYTE (&md5)[16]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (BYTE byte : md5) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// The inverse of DigestHex that also takes capital letters: "a7" becomes 10 << 4 | 7, which is
// 0xA7. A wrong character ends it with false, with the bytes before it already written.
bool DigestFromHex(const char* text, size_t length, BYTE (&md5)[16]) {
  if (length != 32) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (int i = 0; i < 16; ++i) {
    const int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    md5[i] = static_cast<BYTE>(high << 4 | low);
  }
  return true;
}
