/*
 * Converts zero-terminated text between a code page and UTF-16. The input length is passed as -1,
 * so the lengths returned count the terminator, and each path takes it off again. Narrow text is
 * tried once in a stack buffer and is measured and converted again only when that is too small.
 */
#include "FCTextConvert.h"

namespace {

// Most names and values of skin documents are short: they convert in one call through this.
const int kShortText = 256;

void AssignWide(_bstr_t& out, const wchar_t* text, int lengthWithTerminator) {
  BSTR wide =
      lengthWithTerminator > 1 ? ::SysAllocStringLen(text, static_cast<UINT>(lengthWithTerminator - 1)) : nullptr;
  if (lengthWithTerminator > 1 && !wide) _com_issue_error(E_OUTOFMEMORY);
  if (wide)
    out.Attach(wide);
  else
    out = L"";  // nothing but the terminator, or a failure
}

}  // namespace

void MultiByteToBstr(_bstr_t& out, const char* text, UINT codePage) {
  wchar_t buffer[kShortText];
  int length = text ? ::MultiByteToWideChar(codePage, 0, text, -1, buffer, kShortText) : 0;
  // The null test comes before GetLastError, which would hold some older call's error when nothing
  // was converted.
  if (length > 0 || !text || ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    AssignWide(out, buffer, length);
    return;
  }
  length = ::MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0 && ::MultiByteToWideChar(codePage, 0, text, -1, &wide[0], length) != length) length = 0;
  AssignWide(out, wide.c_str(), length);
}

std::string WideToMultiByte(LPCWSTR text, UINT codePage) {
  const int length = text ? ::WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr) : 0;
  // A length of 1 is the terminator alone, 0 a failure.
  if (length <= 1) return std::string();
  std::string result(static_cast<size_t>(length), '\0');
  if (::WideCharToMultiByte(codePage, 0, text, -1, &result[0], length, nullptr, nullptr) != length)
    return std::string();
  result.resize(static_cast<size_t>(length - 1));
  return result;
}
