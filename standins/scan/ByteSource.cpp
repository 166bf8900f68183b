/*
 * Serves reads at a given offset from an open file or from bytes in memory, answering a read past
 * the end with success and zero bytes. For a file, ReadAt clips the request to the size taken at
 * construction and tries ReadInOrder, which seeks only when the offset is not where the last read
 * ended. A handle that refuses plain reads is switched for good to ReadAtOffset. m_next follows
 * the file pointer between calls, and the destructor compares it with the saved position.
 */
#include "ByteSource.h"

#include <cstring>

#include "ThreatScanner.h"

namespace scanengine {

HandleSource::HandleSource(HANDLE file, Owner owner) : m_file(file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size))
    throw new ThreatScannerException(static_cast<int>(GetLastError()), L"the file's size cannot be read");
  m_size = static_cast<uint64_t>(size.QuadPart);
  if (owner == Owner::kEngine) return;  // opened at its start
  const LARGE_INTEGER zero{};
  m_pointerKnown = SetFilePointerEx(file, zero, &m_pointer, FILE_CURRENT) != FALSE;
  // All ones stands for an unknown position: no offset below m_size equals it, so the first read
  // seeks.
  m_next = m_pointerKnown ? static_cast<uint64_t>(m_pointer.QuadPart) : ~uint64_t{0};
}

HandleSource::~HandleSource() {
  if (m_pointerKnown && m_next != static_cast<uint64_t>(m_pointer.QuadPart))
    SetFilePointerEx(m_file, m_pointer, nullptr, FILE_BEGIN);
}

bool HandleSource::ReadAt(uint64_t offset, void* buffer, DWORD length, DWORD& got) {
  got = 0;
  if (offset >= m_size || length == 0) return true;
  // The subtraction cannot wrap, as offset is below m_size here: in a file of 100 bytes, a read of
  // 64 at offset 80 becomes one of 20.
  if (m_size - offset < length) length = static_cast<DWORD>(m_size - offset);
  if (!m_overlapped) {
    if (ReadInOrder(offset, buffer, length, got)) return true;
    if (GetLastError() != ERROR_INVALID_PARAMETER) return false;
    m_overlapped = true;  // a handle opened for overlapped reads refuses plain ones
  }
  return ReadAtOffset(offset, buffer, length, got);
}

bool HandleSource::ReadAtOffset(uint64_t offset, void* buffer, DWORD length, DWORD& got) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (ReadFile(m_file, buffer, length, &got, &overlapped)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_HANDLE_EOF) return true;
  if (error != ERROR_IO_PENDING) return false;
  // The wait must end before the return, because the system still writes to the buffer and to this
  // stack OVERLAPPED while the read is pending.
  if (GetOverlappedResult(m_file, &overlapped, &got, TRUE)) return true;
  return GetLastError() == ERROR_HANDLE_EOF;
}

bool HandleSource::ReadInOrder(uint64_t offset, void* buffer, DWORD length, DWORD& got) {
  if (offset != m_next) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN)) return false;
    m_next = offset;
  }
  if (!ReadFile(m_file, buffer, length, &got, nullptr)) {
    m_next = ~uint64_t{0};  // unknown now
    return false;
  }
  // Counts the bytes delivered, not those asked for, so m_next stays equal to the real file
  // pointer after a short read.
  m_next += got;
  return true;
}

bool MemorySource::ReadAt(uint64_t offset, void* buffer, DWORD length, DWORD& got) {
  got = 0;
  if (offset >= m_bytes.size()) return true;
  const uint64_t left = m_bytes.size() - offset;
  got = left < length ? static_cast<DWORD>(left) : length;
  memcpy(buffer, m_bytes.data() + offset, got);
  return true;
}

HANDLE OpenForScan(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw new ThreatScannerException(static_cast<int>(GetLastError()), L"the file cannot be opened");
  return file;
}

}  // namespace scanengine
