#pragma once
// The buffered file that every day log is written and read with. Reads go through a 4096-byte
// buffer and stop at the size the file had when it was opened (or where SetEnd ended it).
#include <afx.h>

#include "ZynHandle.h"

class LogFile {
 public:
  explicit LogFile(const CString& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens for reading and writing, sharing reads only, creating the file when missing; 1 also
  // when it is open already. While another LogFile holds the file it waits up to kShareWaitMs.
  BOOL Open();
  BOOL Close();
  // Up to `count` bytes; 1 also when fewer were left, 0 when the file could not be read.
  BOOL Read(void* buffer, DWORD count, DWORD* read);
  // At the current position; 0 when not open or the write failed.
  BOOL Write(const void* bytes, DWORD count, DWORD* written);
  BOOL Rewind();
  // `method` is FILE_BEGIN, FILE_CURRENT or FILE_END; 0 when not open or the move failed.
  BOOL Seek(LONGLONG distance, DWORD method);
  DWORD GetSize() const;
  // Ends the file at the current position; what lies before it stays readable.
  BOOL SetEnd();
  // Bytes still to be read of what the file held when it was opened.
  DWORD Remaining() const;

  // Reads `length` bytes as UTF-16 text into `target`; a length of 0 leaves it unchanged.
  static BOOL ReadString(CString& target, DWORD length, LogFile& file);
  // Writes the UTF-16 bytes of `text` without a NUL (nothing for an empty text).
  static BOOL WriteStringBytes(const CString& text, LogFile& file);

 private:
  static constexpr DWORD kBufferSize = 4096;
  static constexpr DWORD kShareWaitMs = 2000;
  static constexpr DWORD kShareRetryMs = 10;

  CString m_path;
  ZynKernelHandle m_file;
  BYTE m_buffer[kBufferSize];
  DWORD m_waiting;   // bytes at the front of the buffer not yet handed out
  DWORD m_position;  // the file pointer: the buffered bytes lie just before it
  DWORD m_size;      // size at opening, or at the last SetEnd
};
