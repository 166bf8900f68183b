/*
 * Wraps a Win32 file handle, translating the open flags into CreateFileW arguments and system
 * failures into CFileException. Open reports failure by its result and an optional error object,
 * while the constructor and the other operations throw. The handle is hFileNull while no file is
 * open, and the stored name follows the handle so that exceptions can tell which file failed.
 */
#include "afxfile.h"

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// The low two bits hold one value, not independent flags. The unused value 3 gives 0, which Open
// rejects before calling the system.
DWORD DesiredAccess(UINT flags) {
  switch (flags & 3) {
    case CFile::modeRead:
      return GENERIC_READ;
    case CFile::modeWrite:
      return GENERIC_WRITE;
    case CFile::modeReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return 0;
  }
}

DWORD ShareMode(UINT flags) {
  switch (flags & 0x70) {
    case CFile::shareDenyWrite:
      return FILE_SHARE_READ;
    case CFile::shareDenyRead:
      return FILE_SHARE_WRITE;
    case CFile::shareDenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:  // shareCompat, shareExclusive
      return 0;
  }
}

// modeNoTruncate counts only together with modeCreate: then an existing file keeps its contents.
// Without modeCreate the file must already exist.
DWORD CreationDisposition(UINT flags) {
  if (!(flags & CFile::modeCreate)) return OPEN_EXISTING;
  return (flags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(LPCTSTR fileName, UINT openFlags) : m_hFile(hFileNull) {
  CFileException error;
  // The local error object ends with this scope, so its fields are copied into a heap object to
  // throw.
  if (!Open(fileName, openFlags, &error)) throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
  // A failure to close is ignored here, because a destructor must not throw; call Close first to
  // hear of it.
  if (m_hFile != hFileNull) ::CloseHandle(m_hFile);
}

// An open file is closed first, even if the new open then fails. After a failure the object has
// neither handle nor name.
BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != hFileNull) {
    ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
  }
  m_strFileName = fileName;
  DWORD access = DesiredAccess(openFlags);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!fileName || access == 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    // As MFC does, the handle is inheritable unless modeNoInherit says otherwise.
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr,
                                    (openFlags & modeNoInherit) ? FALSE : TRUE};
    file = ::CreateFileW(fileName, access, ShareMode(openFlags), &security,
                         CreationDisposition(openFlags), FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    // Read before anything else, since later calls may change the thread's last error.
    LONG osError = static_cast<LONG>(::GetLastError());
    if (error) {
      error->m_cause = CFileException::OsErrorToException(osError);
      error->m_lOsError = osError;
      error->m_strFileName = fileName;
    }
    m_strFileName.Empty();
    return FALSE;
  }
  m_hFile = file;
  return TRUE;
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  HANDLE file = m_hFile;
  // The members are reset before the handle is closed, so that after a throw the object counts as
  // closed and the destructor does not close the handle again. The name is copied for the
  // exception.
  m_hFile = hFileNull;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (!::CloseHandle(file)) CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), name);
}

// Call it straight after the failed system call, while the last error still belongs to it.
void CFile::ThrowLastError() const {
  CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
}

// Fewer bytes than asked for, or 0, means the end of the file and is no error.
UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  DWORD read = 0;
  if (!::ReadFile(m_hFile, buffer, count, &read, nullptr)) ThrowLastError();
  return read;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  DWORD written = 0;
  if (!::WriteFile(m_hFile, buffer, count, &written, nullptr)) ThrowLastError();
  // The system reported success here, so there is no error code to pass on and -1 stands in its
  // place.
  if (written != count) throw new CFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::Flush() {
  if (m_hFile != hFileNull && !::FlushFileBuffers(m_hFile)) ThrowLastError();
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(m_hFile, distance, &position, from)) ThrowLastError();
  return static_cast<ULONGLONG>(position.QuadPart);
}

// Moving by zero from the current place reports the position without changing it.
ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero, position;
  zero.QuadPart = 0;
  if (!::SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT)) ThrowLastError();
  return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(m_hFile, &size)) ThrowLastError();
  return static_cast<ULONGLONG>(size.QuadPart);
}

// The end is set at the file pointer, so the pointer must move first; it stays at the new end.
void CFile::SetLength(ULONGLONG length) {
  Seek(static_cast<LONGLONG>(length), begin);
  if (!::SetEndOfFile(m_hFile)) ThrowLastError();
}
