// Fixed-size UTF-16 text fields of the records the suite exchanges with the maker's DLLs: a text
// is cut to fit with room for its terminating NUL, and a field read back is never taken past its
// end, whether or not the writer terminated it.
#pragma once

#include <cstddef>
#include <cwchar>

template <std::size_t N>
inline void CopyBoundedText(wchar_t (&field)[N], const wchar_t* text) {
  std::size_t length = 0;
  if (text != nullptr) {
    while (length + 1 < N && text[length] != L'\0') ++length;
    std::wmemcpy(field, text, length);
  }
  field[length] = L'\0';
}

// Length of the text in the field: up to its NUL, or the whole field when there is none.
template <std::size_t N>
inline std::size_t BoundedTextLength(const wchar_t (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != L'\0') ++length;
  return length;
}

// True when the field holds a NUL, so that it can be read as a C string.
template <std::size_t N>
inline bool IsTerminatedText(const wchar_t (&field)[N]) {
  return BoundedTextLength(field) < N;
}
