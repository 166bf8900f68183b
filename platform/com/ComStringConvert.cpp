// The ANSI conversions behind _bstr_t (ANSI code page, as the system's COM support does).
#include <comutil.h>  // includes comdef.h, which defines _com_issue_error

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char* source) {
  if (!source) return nullptr;
  int length = ::MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
  if (length <= 0) {
    _com_issue_error(HRESULT_FROM_WIN32(::GetLastError()));
    return nullptr;  // when the chosen error handler returns
  }
  BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
  if (!result) {
    _com_issue_error(E_OUTOFMEMORY);
    return nullptr;
  }
  ::MultiByteToWideChar(CP_ACP, 0, source, -1, result, length);
  return result;
}

// The result is allocated with new[]: _bstr_t frees it with delete[].
char* WINAPI ConvertBSTRToString(BSTR source) {
  if (!source) return nullptr;
  int wide = static_cast<int>(::SysStringLen(source)) + 1;  // with the terminator
  int length = ::WideCharToMultiByte(CP_ACP, 0, source, wide, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    _com_issue_error(HRESULT_FROM_WIN32(::GetLastError()));
    return nullptr;
  }
  char* result = new char[static_cast<size_t>(length)];
  ::WideCharToMultiByte(CP_ACP, 0, source, wide, result, length, nullptr, nullptr);
  return result;
}

}  // namespace _com_util
