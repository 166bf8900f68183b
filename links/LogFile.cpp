#include "LogFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

LogFile::LogFile(const CString& path)
    : m_path(path), m_waiting(0), m_position(0), m_size(0) {}

LogFile::~LogFile() { Close(); }

BOOL LogFile::Open() {
  if (m_file) return TRUE;
  // A day file is held only for the moment of one append or one read; another writer or reader
  // holding it now is waited for, so that neither drops its record.
  for (DWORD waited = 0;; waited += kShareRetryMs) {
    m_file.Reset(CreateFileW(m_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (m_file || GetLastError() != ERROR_SHARING_VIOLATION || waited >= kShareWaitMs) break;
    Sleep(kShareRetryMs);
  }
  if (!m_file) return FALSE;
  m_size = GetFileSize(m_file.Get(), nullptr);
  m_position = 0;
  m_waiting = 0;
  return TRUE;
}

BOOL LogFile::Close() {
  m_file.Reset();
  m_waiting = 0;
  m_position = 0;
  m_size = 0;
  return TRUE;
}

BOOL LogFile::Read(void* buffer, DWORD count, DWORD* read) {
  *read = 0;
  if (!m_file) return FALSE;
  BYTE* out = static_cast<BYTE*>(buffer);
  DWORD given = 0;
  while (given < count) {
    if (m_waiting) {
      const DWORD take = std::min(m_waiting, count - given);
      std::memcpy(out + given, m_buffer, take);
      std::memmove(m_buffer, m_buffer + take, m_waiting - take);
      m_waiting -= take;
      given += take;
      continue;
    }
    if (m_position >= m_size) break;  // bytes appended after opening are not read
    DWORD got = 0;
    if (!ReadFile(m_file.Get(), m_buffer, std::min(kBufferSize, m_size - m_position), &got, nullptr) ||
        got == 0)
      return FALSE;
    m_position += got;
    m_waiting = got;
  }
  *read = given;
  return TRUE;
}

BOOL LogFile::Write(const void* bytes, DWORD count, DWORD* written) {
  *written = 0;
  if (!m_file) return FALSE;
  if (m_waiting) {
    // Write where the reader stands, not behind what it buffered.
    if (SetFilePointer(m_file.Get(), -static_cast<LONG>(m_waiting), nullptr, FILE_CURRENT) ==
        INVALID_SET_FILE_POINTER)
      return FALSE;
    m_position -= m_waiting;
    m_waiting = 0;
  }
  if (!WriteFile(m_file.Get(), bytes, count, written, nullptr)) return FALSE;
  m_position += *written;
  return *written == count;
}

BOOL LogFile::Rewind() { return Seek(0, FILE_BEGIN); }

BOOL LogFile::Seek(LONGLONG distance, DWORD method) {
  if (!m_file) return FALSE;
  if (method == FILE_CURRENT) distance -= m_waiting;
  LARGE_INTEGER move, moved;
  move.QuadPart = distance;
  if (!SetFilePointerEx(m_file.Get(), move, &moved, method)) return FALSE;
  m_position = static_cast<DWORD>(moved.QuadPart);
  m_waiting = 0;
  return TRUE;
}

DWORD LogFile::GetSize() const { return m_file ? GetFileSize(m_file.Get(), nullptr) : 0; }

BOOL LogFile::SetEnd() {
  if (!m_file || m_waiting || !SetEndOfFile(m_file.Get())) return FALSE;
  m_size = m_position;  // what lies before the new end is the file's content now
  return TRUE;
}

DWORD LogFile::Remaining() const {
  return (m_size > m_position ? m_size - m_position : 0) + m_waiting;
}

BOOL LogFile::ReadString(CString& target, DWORD length, LogFile& file) {
  if (length == 0) return TRUE;
  std::vector<wchar_t> text(length / 2 + 2, 0);  // zero-filled, at least two bytes longer
  DWORD read = 0;
  const BOOL result = file.Read(text.data(), length, &read);
  target = text.data();
  return result;
}

BOOL LogFile::WriteStringBytes(const CString& text, LogFile& file) {
  if (text.IsEmpty()) return TRUE;
  DWORD written = 0;
  return file.Write(static_cast<LPCWSTR>(text), text.GetLength() * sizeof(wchar_t), &written);
}
