// ZBPEParser: windowed reading and the whole-file digest.
//
// Every request goes through one window of kWindowSize bytes. While hashing is on, the bytes
// [0, m_hashedUpTo) have been fed to m_md5 in file order; a read beyond that point first reads
// and hashes the gap, so that a file that is parsed and then digested is read only once.
#include <cstring>

#include "ZBPEParser.h"

void ZBPEParser::RequireWindow() const {
  if (!m_window) ZB_THROW_APP(ZBAPP_WRONG_USE, L"文件没有打开或者不是PE文件");
}

void ZBPEParser::Seek(ULONGLONG offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)) {
    ZB_THROW_SYS(L"SetFilePointerEx(%I64d) 失败", static_cast<LONGLONG>(offset));
  }
}

void ZBPEParser::ReadExact(void* buffer, DWORD length) {
  DWORD got = 0;
  if (!ReadFile(m_file, buffer, length, &got, nullptr)) ZB_THROW_SYS(L"读文件失败");
  if (got != length) ZB_THROW_APP(ZBAPP_BAD_DATA, L"文件缺失");
}

// Reads and hashes [m_hashedUpTo, offset) in pieces of the block size, the remainder first;
// leaves the file pointer at `offset`.
void ZBPEParser::HashGap(BYTE* buffer, DWORD length, ULONGLONG offset) {
  Seek(m_hashedUpTo);
  BYTE* piece = buffer;
  DWORD block = length;
  if (length < kWindowSize) {
    piece = m_window.get();
    block = kWindowSize;
    m_windowLength = 0;
  }
  ULONGLONG gap = offset - m_hashedUpTo;
  DWORD size = static_cast<DWORD>(gap % block);
  if (size == 0) size = block;
  while (gap) {
    ReadExact(piece, size);
    FeedFileDigest(piece, m_hashedUpTo, size);
    m_hashedUpTo += size;
    gap -= size;
    size = block;
  }
}

void ZBPEParser::ReadFromFile(void* buffer, DWORD length, ULONGLONG offset) {
  BYTE* bytes = static_cast<BYTE*>(buffer);
  if (m_hashWhileReading && offset > m_hashedUpTo) {
    HashGap(bytes, length, offset);
  } else {
    Seek(offset);
  }
  ReadExact(bytes, length);
  const ULONGLONG end = offset + length;
  if (m_hashWhileReading && end > m_hashedUpTo) {
    const DWORD skip = static_cast<DWORD>(m_hashedUpTo - offset);
    FeedFileDigest(bytes + skip, m_hashedUpTo, length - skip);
    m_hashedUpTo = end;
  }
}

void ZBPEParser::ReadWindowed(void* buffer, ULONGLONG offset, DWORD length) {
  if (length == 0) return;
  RequireWindow();
  m_nextOffset = offset + length;
  if (offset > m_fileSize || length > m_fileSize - offset) ZB_THROW_APP(ZBAPP_BAD_DATA, L"文件缺失");

  BYTE* out = static_cast<BYTE*>(buffer);
  BYTE* window = m_window.get();
  const ULONGLONG windowEnd = m_windowStart + m_windowLength;
  if (m_windowLength && offset >= m_windowStart && offset < windowEnd) {
    const DWORD available = static_cast<DWORD>(windowEnd - offset);
    const DWORD take = length < available ? length : available;
    memcpy(out, window + (offset - m_windowStart), take);
    if (take == length) return;
    out += take;
    offset += take;
    length -= take;
  } else if (m_windowLength && offset < m_windowStart && offset + length > m_windowStart &&
             offset + length <= windowEnd) {
    const DWORD tail = static_cast<DWORD>(offset + length - m_windowStart);
    memcpy(out + (m_windowStart - offset), window, tail);
    length -= tail;
  }

  if (length >= kWindowSize) {
    ReadFromFile(out, length, offset);
    memcpy(window, out + length - kWindowSize, kWindowSize);
    m_windowStart = offset + length - kWindowSize;
    m_windowLength = kWindowSize;
    return;
  }
  const ULONGLONG left = m_fileSize - offset;
  const DWORD fill = left < kWindowSize ? static_cast<DWORD>(left) : kWindowSize;
  m_windowLength = 0;
  ReadFromFile(window, fill, offset);
  m_windowStart = offset;
  m_windowLength = fill;
  memcpy(out, window, length);
}

BOOL ZBPEParser::ReadCached(void* buffer, ULONGLONG offset, DWORD length) {
  return ZBCallBoundary([&] { ReadWindowed(buffer, offset, length); });
}

BOOL ZBPEParser::ReadRaw(void* buffer, DWORD length, ULONGLONG offset) {
  return ZBCallBoundary([&] {
    RequireWindow();
    ReadFromFile(buffer, length, offset);
  });
}

BOOL ZBPEParser::Read(void* buffer, DWORD length, ULONGLONG offset, DWORD* read) {
  if (offset == ZB_READ_NEXT) offset = m_nextOffset;
  if (!ReadCached(buffer, offset, length)) return FALSE;
  if (read) *read = length;
  return TRUE;
}

// The bytes [offset, offset + length), next in file order, go to the file digest and, while it
// follows the file, to the image digest; the file digest's update runs beside the image digest's
// first stretch of them.
void ZBPEParser::FeedFileDigest(const BYTE* bytes, ULONGLONG offset, DWORD length) {
  ZBMD5* file = &m_md5;
  FeedImageDigest(bytes, offset, length, &file);
  if (file) file->Update(bytes, length);
}

// The image digest's stretches among the bytes [offset, offset + length); with `alongside`
// given, the first stretch is hashed beside *alongside's update by all these bytes, and
// *alongside is cleared then.
void ZBPEParser::FeedImageDigest(const BYTE* bytes, ULONGLONG offset, DWORD length, ZBMD5** alongside) {
  const ULONGLONG end = offset + length;
  for (; m_imageInOrder && m_imageSection < m_sectionCount; ++m_imageSection) {
    const IMAGE_SECTION_HEADER& s = m_sections[m_imageSection];
    if (ImageBytes(s) == 0) continue;
    const ULONGLONG from = s.PointerToRawData, to = from + ImageBytes(s);
    if (from >= end) return;
    if (to > offset) {
      const ULONGLONG take = from > offset ? from : offset;
      const ULONGLONG upTo = to < end ? to : end;
      const BYTE* stretch = bytes + (take - offset);
      const DWORD stretchLength = static_cast<DWORD>(upTo - take);
      if (alongside && *alongside) {
        ZBMD5::UpdatePair(m_imageMd5, stretch, stretchLength, **alongside, bytes, length);
        *alongside = nullptr;
      } else {
        m_imageMd5.Update(stretch, stretchLength);
      }
    }
    if (to > end) return;
  }
}

// Reads and hashes [m_hashedUpTo, end) in window-sized blocks, leaving the last in the window.
void ZBPEParser::HashOnTo(ULONGLONG end) {
  if (m_hashedUpTo >= end) return;
  Seek(m_hashedUpTo);
  BYTE* window = m_window.get();
  while (m_hashedUpTo < end) {
    const ULONGLONG left = end - m_hashedUpTo;
    const DWORD size = left < kWindowSize ? static_cast<DWORD>(left) : kWindowSize;
    m_windowLength = 0;
    ReadExact(window, size);
    FeedFileDigest(window, m_hashedUpTo, size);
    m_windowStart = m_hashedUpTo;
    m_windowLength = size;
    m_hashedUpTo += size;
  }
}

BOOL ZBPEParser::GetFileMd5(BYTE digest[ZBMD5::kDigestSize]) {
  return ZBCallBoundary([&] {
    RequireWindow();
    if (!m_fileMd5Taken) {
      HashOnTo(m_fileSize);
      m_md5.Final(m_fileMd5);
      m_fileMd5Taken = true;
    }
    memcpy(digest, m_fileMd5, ZBMD5::kDigestSize);
  });
}
