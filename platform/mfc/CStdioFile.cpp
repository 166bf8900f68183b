/*
 * Adds line reading and writing in the ANSI code page to CFile, through a read buffer. The
 * system's file pointer runs ahead of the reader by the unread bytes, so writing, seeking and
 * resizing first call SyncPosition to bring the two together. Only reading leaves bytes in the
 * buffer; writes go straight to the file.
 */
#include "afxfile.h"

#include <algorithm>

CStdioFile::CStdioFile(LPCTSTR fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

BOOL CStdioFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
  m_buffer.clear();
  m_bufferPos = 0;
  m_binary = (openFlags & typeBinary) != 0;
  // The text and binary flags concern only this class and are kept in m_binary, so CFile does not
  // get them.
  return CFile::Open(fileName, openFlags & ~(typeText | typeBinary), error);
}

void CStdioFile::Close() {
  m_buffer.clear();
  m_bufferPos = 0;
  CFile::Close();
}

bool CStdioFile::FillBuffer() {
  m_buffer.resize(kBufferSize);
  m_bufferPos = 0;
  UINT read = CFile::Read(&m_buffer[0], kBufferSize);
  m_buffer.resize(read);
  return read > 0;
}

// With 4000 bytes buffered and 100 consumed, this seeks back 3900, then drops the buffer.
void CStdioFile::SyncPosition() {
  if (Unread() > 0) CFile::Seek(-static_cast<LONGLONG>(Unread()), current);
  m_buffer.clear();
  m_bufferPos = 0;
}

// Collects a line across as many buffer fills as it needs. A line that reaches kMaxLineBytes is
// returned in pieces. FALSE means the end of the file with nothing read; an empty line gives TRUE.
BOOL CStdioFile::ReadString(CString& line) {
  std::string bytes;
  bool ended = false, cut = false;
  while (!ended && !cut && (Unread() > 0 || FillBuffer())) {
    size_t newline = m_buffer.find('\n', m_bufferPos);
    size_t available = (newline == std::string::npos ? m_buffer.size() : newline) - m_bufferPos;
    size_t take = (std::min)(available, kMaxLineBytes - bytes.size());
    bytes.append(m_buffer, m_bufferPos, take);
    m_bufferPos += take;
    // The newline counts only if all bytes before it fitted within the limit.
    ended = take == available && newline != std::string::npos;
    if (ended) ++m_bufferPos;  // past the line end
    cut = bytes.size() == kMaxLineBytes;
  }
  if (!ended && !cut && bytes.empty()) {
    line.Empty();
    return FALSE;
  }
  // Tested on the collected bytes, so a CR is found even when its LF came in the next buffer.
  if (ended && !m_binary && !bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = CString(bytes.data(), static_cast<int>(bytes.size()));
  return TRUE;
}

// In text mode "a\nb" is written as a, CR, LF, b. The first conversion call only measures the
// bytes needed.
void CStdioFile::WriteString(LPCTSTR text) {
  CString out(text);
  if (!m_binary) out.Replace(L"\n", L"\r\n");
  if (out.IsEmpty()) return;
  int bytes = ::WideCharToMultiByte(CP_ACP, 0, out, out.GetLength(), nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) ThrowLastError();
  std::string ansi(static_cast<size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, out, out.GetLength(), &ansi[0], bytes, nullptr, nullptr);
  Write(ansi.data(), static_cast<UINT>(ansi.size()));
}

// Takes the buffered bytes first, then reads the rest directly from the file.
UINT CStdioFile::Read(void* buffer, UINT count) {
  UINT fromBuffer = static_cast<UINT>(Unread() < count ? Unread() : count);
  memcpy(buffer, m_buffer.data() + m_bufferPos, fromBuffer);
  m_bufferPos += fromBuffer;
  if (fromBuffer == count) return count;
  return fromBuffer + CFile::Read(static_cast<BYTE*>(buffer) + fromBuffer, count - fromBuffer);
}

void CStdioFile::Write(const void* buffer, UINT count) {
  SyncPosition();
  CFile::Write(buffer, count);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  SyncPosition();
  return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const { return CFile::GetPosition() - Unread(); }

void CStdioFile::SetLength(ULONGLONG length) {
  SyncPosition();
  CFile::SetLength(length);
}
