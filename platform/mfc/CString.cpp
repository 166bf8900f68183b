/*
 * Implements a wide string over std::wstring with the CString interface. Narrow text is converted
 * from the ANSI code page, and a pointer whose value is below 0x10000 is taken by construction and
 * assignment as a string resource id. Null pointers mostly count as empty text, and the substring
 * methods clamp positions and counts instead of failing. Code that writes through GetBuffer must
 * call ReleaseBuffer afterwards to set the length again.
 */
#include "afxstr.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <stdexcept>

namespace {

// Null passes this test too, so callers check for null first.
bool IsResourceId(LPCTSTR text) { return reinterpret_cast<ULONG_PTR>(text) < 0x10000; }

int ClampedLength(int value, int limit) {
  if (value < 0) return 0;
  return value > limit ? limit : value;
}

}  // namespace

// If the resource cannot be loaded, the string stays empty.
CString::CString(LPCTSTR text) {
  if (text && IsResourceId(text))
    LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(text)));
  else if (text)
    m_text = text;
}

// Copies exactly length characters, embedded NULs included, so that many must be readable.
CString::CString(LPCTSTR text, int length) {
  if (text && length > 0) m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(TCHAR ch, int repeat) {
  if (repeat > 0) m_text.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(const char* ansi) {
  if (ansi) AssignAnsi(ansi, static_cast<int>(strlen(ansi)));
}

CString::CString(const char* ansi, int length) {
  if (ansi && length > 0) AssignAnsi(ansi, length);
}

// The first call measures, the second converts. The length leaves out the terminator, so no NUL
// becomes part of the text. If the conversion fails, the string is empty.
void CString::AssignAnsi(const char* ansi, int length) {
  m_text.clear();
  if (length <= 0) return;
  int wide = ::MultiByteToWideChar(CP_ACP, 0, ansi, length, nullptr, 0);
  if (wide <= 0) return;
  m_text.resize(static_cast<size_t>(wide));
  ::MultiByteToWideChar(CP_ACP, 0, ansi, length, &m_text[0], wide);
}

CString& CString::operator=(LPCTSTR text) {
  if (text && IsResourceId(text)) {
    // A failed LoadString leaves the text alone, so the old value is cleared here.
    m_text.clear();
    LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(text)));
  } else if (text) {
    m_text.assign(text);  // safe also when `text` points into this string
  } else {
    m_text.clear();
  }
  return *this;
}

CString& CString::operator=(const char* ansi) {
  if (ansi)
    AssignAnsi(ansi, static_cast<int>(strlen(ansi)));
  else
    m_text.clear();
  return *this;
}

CString& CString::operator=(TCHAR ch) {
  m_text.assign(1, ch);
  return *this;
}

TCHAR CString::GetAt(int index) const {
  // An index equal to the length is allowed and gives the terminating NUL; SetAt refuses it.
  if (index < 0 || index > GetLength()) throw std::out_of_range("CString index");
  return m_text.c_str()[index];
}

void CString::SetAt(int index, TCHAR ch) {
  if (index < 0 || index >= GetLength()) throw std::out_of_range("CString index");
  m_text[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text) {
  m_text += text.m_text;
  return *this;
}

// Null adds nothing. Resource ids are not recognised here, so the pointer must lead to real text.
CString& CString::operator+=(LPCTSTR text) {
  if (text) m_text += text;
  return *this;
}

CString& CString::operator+=(TCHAR ch) {
  m_text += ch;
  return *this;
}

CString& CString::operator+=(const char* ansi) { return *this += CString(ansi); }

namespace {
// Works on a fresh copy of the left operand, so neither operand changes.
template <class Left, class Right>
CString Concatenation(const Left& left, const Right& right) {
  CString result(left);
  result += right;
  return result;
}
}  // namespace

CString operator+(const CString& left, const CString& right) { return Concatenation(left, right); }
CString operator+(const CString& left, LPCTSTR right) { return Concatenation(left, right); }
CString operator+(LPCTSTR left, const CString& right) { return Concatenation(left, right); }
CString operator+(const CString& left, TCHAR right) { return Concatenation(left, right); }
CString operator+(TCHAR left, const CString& right) { return Concatenation(left, right); }

// Null compares as an empty string. The comparison stops at the first NUL.
int CString::Compare(LPCTSTR text) const { return wcscmp(m_text.c_str(), text ? text : L""); }

int CString::CompareNoCase(LPCTSTR text) const {
  return _wcsicmp(m_text.c_str(), text ? text : L"");
}

void CString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(LPCTSTR format, va_list args) {
  // If the format is null or yields nothing, the result is an empty string.
  CString formatted;  // the arguments may point into this string
  formatted.AppendFormatV(format, args);
  *this = std::move(formatted);
}

void CString::AppendFormat(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void CString::AppendFormatV(LPCTSTR format, va_list args) {
  // _vscwprintf and _vsnwprintf are msvcrt's own (MinGW's printf family, which
  // __USE_MINGW_ANSI_STDIO selects for the standard names, would read a wide %s as narrow).
  if (!format) return;
  // Counting uses up a va_list, so it works on a copy and args remains for the real formatting.
  va_list counting;
  va_copy(counting, args);
  int length = _vscwprintf(format, counting);
  va_end(counting);
  // An empty result or a formatting error leaves the string unchanged.
  if (length <= 0) return;
  // Formatted apart first: the arguments may point into this string.
  std::wstring piece(static_cast<size_t>(length), L'\0');
  // The buffer holds length + 1 characters: room for the NUL the library writes.
  _vsnwprintf(&piece[0], piece.size() + 1, format, args);
  m_text += piece;
}

int CString::Find(TCHAR ch, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t at = m_text.find(ch, static_cast<size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// Unlike the search for a character, a start equal to the length is accepted; only an empty sub is
// found there.
int CString::Find(LPCTSTR sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t at = m_text.find(sub, static_cast<size_t>(start));
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(TCHAR ch) const {
  size_t at = m_text.rfind(ch);
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCTSTR chars) const {
  if (!chars || !*chars) return -1;
  size_t at = m_text.find_first_of(chars);
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

CString CString::Left(int count) const {
  return CString(m_text.c_str(), ClampedLength(count, GetLength()));
}

// The count may be too large here, because the other overload cuts it to what is left.
CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// The start is clamped first, so the remaining length cannot be negative. Mid(4, 10) of "abcdef"
// gives "ef", and Mid(-1, 2) gives "ab".
CString CString::Mid(int first, int count) const {
  first = ClampedLength(first, GetLength());
  count = ClampedLength(count, GetLength() - first);
  return CString(m_text.c_str() + first, count);
}

CString CString::Right(int count) const {
  count = ClampedLength(count, GetLength());
  return CString(m_text.c_str() + GetLength() - count, count);
}

// Takes the leading run of characters from the set. An empty set matches nothing, so the result is
// empty.
CString CString::SpanIncluding(LPCTSTR chars) const {
  if (!chars) return CString();
  size_t end = m_text.find_first_not_of(chars);
  return Left(end == std::wstring::npos ? GetLength() : static_cast<int>(end));
}

// Takes the text before the first character of the set. With a null or empty set nothing stops it,
// and the whole string is returned.
CString CString::SpanExcluding(LPCTSTR chars) const {
  if (!chars || !*chars) return *this;
  size_t end = m_text.find_first_of(chars);
  return Left(end == std::wstring::npos ? GetLength() : static_cast<int>(end));
}

CString& CString::MakeUpper() {
  if (!m_text.empty()) ::CharUpperBuffW(&m_text[0], static_cast<DWORD>(m_text.size()));
  return *this;
}

CString& CString::MakeLower() {
  if (!m_text.empty()) ::CharLowerBuffW(&m_text[0], static_cast<DWORD>(m_text.size()));
  return *this;
}

// A null set means white space. The test for 0 is needed because wcschr would find the set's own
// terminator.
bool CString::IsTrimChar(TCHAR ch, LPCTSTR chars) const {
  return chars ? (ch != 0 && wcschr(chars, ch) != nullptr) : iswspace(ch) != 0;
}

// Counts first and erases once, so the remaining text moves only one time.
CString& CString::TrimLeftIf(LPCTSTR chars) {
  size_t n = 0;
  while (n < m_text.size() && IsTrimChar(m_text[n], chars)) ++n;
  m_text.erase(0, n);
  return *this;
}

CString& CString::TrimRightIf(LPCTSTR chars) {
  size_t n = m_text.size();
  while (n > 0 && IsTrimChar(m_text[n - 1], chars)) --n;
  m_text.resize(n);
  return *this;
}

CString& CString::TrimLeft() { return TrimLeftIf(nullptr); }
CString& CString::TrimLeft(TCHAR ch) {
  // A one-character set as a string. If ch is 0 the set is empty and nothing is trimmed.
  const TCHAR set[2] = {ch, 0};
  return TrimLeftIf(set);
}
// Null becomes an empty set, since passing it on would trim white space instead.
CString& CString::TrimLeft(LPCTSTR chars) { return TrimLeftIf(chars ? chars : L""); }
CString& CString::TrimRight() { return TrimRightIf(nullptr); }
CString& CString::TrimRight(TCHAR ch) {
  const TCHAR set[2] = {ch, 0};
  return TrimRightIf(set);
}
CString& CString::TrimRight(LPCTSTR chars) { return TrimRightIf(chars ? chars : L""); }
// The right end goes first, so the left erase has less text to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(TCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(LPCTSTR chars) { return TrimRight(chars).TrimLeft(chars); }

int CString::Replace(TCHAR oldCh, TCHAR newCh) {
  int count = 0;
  for (wchar_t& ch : m_text) {
    if (ch == oldCh) {
      ch = newCh;
      ++count;
    }
  }
  return count;
}

// Returns the number of replacements. The search goes on after the inserted text, so a replacement
// that contains the old text is not replaced again: "a" to "aa" in "aba" gives "aabaa" and 2.
int CString::Replace(LPCTSTR oldText, LPCTSTR newText) {
  if (!oldText || !*oldText) return 0;
  // Copied because either pointer may lead into this string, which changes below.
  const std::wstring from(oldText), to(newText ? newText : L"");
  int count = 0;
  for (size_t at = m_text.find(from); at != std::wstring::npos;
       at = m_text.find(from, at + to.size())) {
    m_text.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

// Packs the kept characters to the front in place; kept never passes the reading position.
// Removing 'a' from "banana" leaves "bnn" and returns 3.
int CString::Remove(TCHAR ch) {
  size_t before = m_text.size();
  size_t kept = 0;
  for (wchar_t c : m_text)
    if (c != ch) m_text[kept++] = c;
  m_text.resize(kept);
  return static_cast<int>(before - kept);
}

int CString::Insert(int index, TCHAR ch) {
  const TCHAR text[2] = {ch, 0};
  return Insert(index, text);
}

// A negative index inserts at the front, one past the end appends. The result is the new length,
// also when a null text changes nothing.
int CString::Insert(int index, LPCTSTR text) {
  if (text) m_text.insert(static_cast<size_t>(ClampedLength(index, GetLength())), text);
  return GetLength();
}

// An index outside the string removes nothing, and the count is cut at the end: Delete(4, 10) on
// "abcdef" leaves "abcd" and returns 4.
int CString::Delete(int index, int count) {
  if (index >= 0 && index < GetLength() && count > 0)
    m_text.erase(static_cast<size_t>(index), static_cast<size_t>(ClampedLength(count, GetLength() - index)));
  return GetLength();
}

// Gives room for at least minLength characters and a terminator. Growing fills with NULs that
// count towards the length until ReleaseBuffer. The pointer holds only until the string next
// changes.
LPTSTR CString::GetBuffer(int minLength) {
  if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
  return &m_text[0];
}

LPTSTR CString::GetBufferSetLength(int length) {
  m_text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return &m_text[0];
}

// A negative length means up to the first NUL, or the whole buffer if there is none. A given
// length can shorten the string but not grow it.
void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0)
    m_text.resize(wcsnlen(m_text.c_str(), m_text.size()));
  else
    m_text.resize(static_cast<size_t>(ClampedLength(newLength, GetLength())));
}

// Returns FALSE and keeps the old text if the id is missing or its string is empty.
BOOL CString::LoadString(UINT id) {
  // With a capacity of 0 the system answers a read-only pointer into the resource itself.
  const wchar_t* resource = nullptr;
  int length = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&resource), 0);
  if (length <= 0 || !resource) return FALSE;
  // Strings in a resource need not end in NUL, so the length decides how much is copied.
  m_text.assign(resource, static_cast<size_t>(length));
  return TRUE;
}
