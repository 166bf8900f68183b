/*
 * Carries errors as exception objects thrown by pointer and turns them into text for the user. A
 * message id is looked up first in the program's string table, then in a built-in table, and the
 * simple exceptions store just such an id and resolve it when asked. File errors keep the raw
 * system code beside a coarser cause derived from it. A handler finishes with an exception by
 * calling Delete, which knows whether the object may be freed.
 */
#include "afxexcpt.h"

#include "afxres.h"

#include <cwchar>

namespace {

// Pairs a message id with the fallback text AfxLoadStockString gives for it.
struct StockText {
  UINT id;
  const wchar_t* text;
};

// The framework's own prompts, used when the program's string table has none of its own.
constexpr StockText kStockTexts[] = {
    {AFX_IDP_INTERNAL_FAILURE, L"程序发生内部错误。"},
    {AFX_IDP_COMMAND_FAILURE, L"命令执行失败。"},
    {AFX_IDP_PARSE_INT, L"请输入一个整数。"},
    {AFX_IDP_PARSE_REAL, L"请输入一个数字。"},
    {AFX_IDP_PARSE_STRING_SIZE, L"请输入不超过 %1 个字符。"},
    {AFX_IDP_PARSE_BYTE, L"请输入一个 0 到 255 之间的整数。"},
    {AFX_IDP_PARSE_UINT, L"请输入一个正整数。"},
    {AFX_IDS_MEMORY_EXCEPTION, L"内存不足。"},
    {AFX_IDS_NOT_SUPPORTED_EXCEPTION, L"不支持所请求的操作。"},
};

}  // namespace

// The string table goes first, so a program can override a prompt by defining the same id. On
// FALSE the text keeps its former value, because a failed LoadString does not touch it.
BOOL AfxLoadStockString(UINT id, CString& text) {
  if (text.LoadString(id)) return TRUE;
  for (const StockText& stock : kStockTexts) {
    if (stock.id == id) {
      text = stock.text;
      return TRUE;
    }
  }
  return FALSE;
}

// An unknown id gives an empty string, since the text is cleared before the lookup. Each %1 is
// replaced, and a null argument just removes it; "20" for AFX_IDP_PARSE_STRING_SIZE gives 请输入不超过
// 20 个字符。
void AfxFormatString1(CString& text, UINT id, LPCTSTR argument) {
  text.Empty();
  AfxLoadStockString(id, text);
  text.Replace(L"%1", argument ? argument : L"");
}

// Handlers must call this instead of delete: the shared memory exception is static and has
// m_bAutoDelete off.
void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

// The base class has no text, but still empties the buffer so that a caller who ignores the result
// shows nothing stale.
BOOL CException::GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  if (error && maxError > 0) *error = L'\0';
  return FALSE;
}

// An id of 0, as CUserException has, means there is nothing to tell the user: the result is FALSE
// and the buffer is empty.
BOOL CSimpleException::GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext) {
  if (helpContext) *helpContext = 0;
  if (!error || maxError == 0) return FALSE;
  *error = L'\0';
  CString text;
  if (m_nResourceID == 0 || !AfxLoadStockString(m_nResourceID, text)) return FALSE;
  // wcsncpy writes no terminator when the text fills the space, so the last place is kept for one.
  // With maxError 5, at most 4 characters are copied.
  wcsncpy(error, text, maxError - 1);
  error[maxError - 1] = L'\0';
  return TRUE;
}

CMemoryException::CMemoryException() : CSimpleException(AFX_IDS_MEMORY_EXCEPTION) {}

CNotSupportedException::CNotSupportedException() : CSimpleException(AFX_IDS_NOT_SUPPORTED_EXCEPTION) {}

CUserException::CUserException() : CSimpleException(0) {}

// Out of memory there may be no memory for the exception either: one static object serves every
// throw, and Delete leaves it alone.
void AfxThrowMemoryException() {
  static CMemoryException* const shared = [] {
    static CMemoryException exception;
    exception.m_bAutoDelete = FALSE;
    return &exception;
  }();
  throw shared;
}

void AfxThrowNotSupportedException() { throw new CNotSupportedException; }

void AfxThrowUserException() { throw new CUserException; }
CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

// Several system codes share one cause, so the mapping cannot be reversed; callers keep osError as
// well. A code not listed becomes generic, for example the ERROR_INVALID_PARAMETER that
// CFile::Open sets itself.
int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case NO_ERROR:
      return none;
    case ERROR_FILE_NOT_FOUND:
      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_FILENAME_EXCED_RANGE:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:
      return accessDenied;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS:
      return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
      return removeCurrentDir;
    case ERROR_NO_MORE_FILES:
      return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return badSeek;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY:
      return hardIO;
    case ERROR_SHARING_VIOLATION:
      return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
      return lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return diskFull;
    case ERROR_HANDLE_EOF:
      return endOfFile;
    default:
      return generic;
  }
}

void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName) {
  throw new CFileException(OsErrorToException(osError), osError, fileName);
}
