// Files as MFC wraps them: CFile (binary I/O on a Win32 handle), CStdioFile (lines of ANSI
// text) and CFileFind (directory search).
//
// Open answers FALSE on failure and fills an optional CFileException; the constructor that
// takes a name, Read, Write, Seek, SetLength, Flush and Close throw CFileException* instead.
#pragma once

#include "afxexcpt.h"
#include "afxstr.h"

#include <string>

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,      // as shareExclusive
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,       // create, or empty an existing file
    modeNoTruncate = 0x2000,   // with modeCreate: open an existing file as it is
    typeText = 0x4000,         // meaningful for CStdioFile only
    typeBinary = 0x8000
  };
  enum SeekPosition : UINT { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

  static const HANDLE hFileNull;

  CFile();
  CFile(LPCTSTR fileName, UINT openFlags);     // throws CFileException* when it cannot open
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();                            // closes without throwing

  virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual void Close();

  // Answers the number of bytes read, 0 at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  // Writes all of `count` bytes (diskFull when the system takes fewer).
  virtual void Write(const void* buffer, UINT count);
  virtual void Flush();

  // Answers the new position.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG length);

  // The name as given to Open.
  CString GetFilePath() const { return m_strFileName; }

  HANDLE m_hFile;

 protected:
  [[noreturn]] void ThrowLastError() const;

  CString m_strFileName;
};

// Text lines in the ANSI code page, CR LF on disk and "\n" in memory as in the C library's
// text mode. The constructor and Open default to text mode; typeBinary keeps "\r".
class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  CStdioFile(LPCTSTR fileName, UINT openFlags);

  BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
  void Close() override;

  // The next line without its line end; FALSE at the end of the file. A line longer than
  // kMaxLineBytes comes out in pieces of that many bytes.
  virtual BOOL ReadString(CString& line);
  // Writes the text in the ANSI code page; in text mode each "\n" goes out as CR LF.
  virtual void WriteString(LPCTSTR text);

  // Bytes as they are on disk, after what ReadString has read.
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  void SetLength(ULONGLONG length) override;

  static constexpr size_t kMaxLineBytes = 1024 * 1024;

 private:
  bool FillBuffer();
  size_t Unread() const { return m_buffer.size() - m_bufferPos; }
  // Moves the file position back over the bytes read ahead and forgets them.
  void SyncPosition();

  static constexpr UINT kBufferSize = 4096;
  std::string m_buffer;       // bytes read from the file and not yet handed out
  size_t m_bufferPos = 0;
  bool m_binary = false;
};

class CFileFind {
 public:
  CFileFind();
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;
  virtual ~CFileFind();

  // Starts a search for `pattern` (null: "*.*" in the current folder). TRUE when something
  // matches; call FindNextFile before reading the first entry.
  virtual BOOL FindFile(LPCTSTR pattern = nullptr, DWORD unused = 0);
  // Moves to the next entry; FALSE when that entry is the last one (it can still be read).
  virtual BOOL FindNextFile();
  void Close();

  CString GetFileName() const;
  CString GetFilePath() const;   // the pattern's folder followed by the entry's name
  ULONGLONG GetLength() const;
  BOOL MatchesMask(DWORD mask) const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsDots() const;           // "." or ".."

 private:
  HANDLE m_hFind;
  bool m_haveNext;               // m_next holds an entry not yet handed out
  bool m_haveCurrent;
  WIN32_FIND_DATAW m_next;
  WIN32_FIND_DATAW m_current;
  CString m_root;                // the pattern's folder, with its trailing separator
};
