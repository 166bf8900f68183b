// CString: a UTF-16 string value with MFC's semantics. It is never null: an empty string
// converts to L"". Positions and lengths are in UTF-16 code units.
#pragma once

#include <windows.h>
#include <tchar.h>

#include <cstdarg>
#include <string>

static_assert(sizeof(TCHAR) == sizeof(wchar_t), "the MFC subset is built for Unicode only");

// The module whose string table CString::LoadString reads: the module that linked the library
// (the program, or a DLL) unless it sets another (a null module restores that default). See
// afxstate.h.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);

class CString;

// The text of a framework prompt (an AFX_IDP_ or AFX_IDS_ id of afxres.h): the resource
// module's string when it has one, else the framework's own text. FALSE for an id that is
// neither.
BOOL AfxLoadStockString(UINT id, CString& text);
// `text` := the prompt `id` (as AfxLoadStockString) with "%1" replaced by `argument`.
void AfxFormatString1(CString& text, UINT id, LPCTSTR argument);

class CString {
 public:
  CString() = default;
  CString(const CString& other) = default;
  CString(CString&& other) noexcept = default;
  // A null pointer gives the empty string; a pointer below 0x10000 is a string resource id
  // (MAKEINTRESOURCE), loaded as LoadString does.
  CString(LPCTSTR text);
  CString(LPCTSTR text, int length);        // `length` code units, embedded NULs kept
  CString(TCHAR ch, int repeat = 1);
  CString(const char* ansi);                // converted from the ANSI code page; null gives ""
  CString(const char* ansi, int length);    // `length` bytes
  ~CString() = default;

  CString& operator=(const CString& other) = default;
  CString& operator=(CString&& other) noexcept = default;
  CString& operator=(LPCTSTR text);
  CString& operator=(const char* ansi);
  CString& operator=(TCHAR ch);

  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  operator LPCTSTR() const { return m_text.c_str(); }

  // Indexes outside the string throw std::out_of_range; GetAt(GetLength()) answers the NUL.
  TCHAR GetAt(int index) const;
  TCHAR operator[](int index) const { return GetAt(index); }
  void SetAt(int index, TCHAR ch);

  CString& operator+=(const CString& text);
  CString& operator+=(LPCTSTR text);
  CString& operator+=(TCHAR ch);
  CString& operator+=(const char* ansi);

  // As wcscmp and _wcsicmp: negative, 0 or positive.
  int Compare(LPCTSTR text) const;
  int CompareNoCase(LPCTSTR text) const;

  // printf-style formatting as Microsoft's C library does it: in these wide formats %s and %c
  // take wide arguments, %S and %C narrow ones.
  void Format(LPCTSTR format, ...);
  void FormatV(LPCTSTR format, va_list args);
  void AppendFormat(LPCTSTR format, ...);
  void AppendFormatV(LPCTSTR format, va_list args);

  // Positions, or -1 when not found; a start outside the string finds nothing.
  int Find(TCHAR ch, int start = 0) const;
  int Find(LPCTSTR sub, int start = 0) const;
  int ReverseFind(TCHAR ch) const;
  int FindOneOf(LPCTSTR chars) const;

  // Counts and positions are clipped to the string, as MFC does.
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCTSTR chars) const;  // the leading run of characters in `chars`
  CString SpanExcluding(LPCTSTR chars) const;  // the leading run of characters not in `chars`

  CString& MakeUpper();   // full Unicode case mapping of the system
  CString& MakeLower();

  // Without arguments white space (iswspace) is trimmed; else the given character or set.
  CString& TrimLeft();
  CString& TrimLeft(TCHAR ch);
  CString& TrimLeft(LPCTSTR chars);
  CString& TrimRight();
  CString& TrimRight(TCHAR ch);
  CString& TrimRight(LPCTSTR chars);
  CString& Trim();
  CString& Trim(TCHAR ch);
  CString& Trim(LPCTSTR chars);

  // Answer the number of replacements or removals; an empty `oldText` replaces nothing.
  int Replace(TCHAR oldCh, TCHAR newCh);
  int Replace(LPCTSTR oldText, LPCTSTR newText);
  int Remove(TCHAR ch);
  // Answer the new length; an index past the end inserts at the end.
  int Insert(int index, TCHAR ch);
  int Insert(int index, LPCTSTR text);
  int Delete(int index, int count = 1);

  // A writable buffer of at least `minLength` characters plus a NUL, holding the current text;
  // valid until ReleaseBuffer or the next use of the string. ReleaseBuffer(-1) takes the
  // length up to the first NUL.
  LPTSTR GetBuffer(int minLength);
  LPTSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  // Loads string `id` from AfxGetResourceHandle()'s string table; FALSE (string unchanged)
  // when there is none.
  BOOL LoadString(UINT id);

 private:
  void AssignAnsi(const char* ansi, int length);
  bool IsTrimChar(TCHAR ch, LPCTSTR chars) const;
  CString& TrimLeftIf(LPCTSTR chars);
  CString& TrimRightIf(LPCTSTR chars);

  std::wstring m_text;
};

CString operator+(const CString& left, const CString& right);
CString operator+(const CString& left, LPCTSTR right);
CString operator+(LPCTSTR left, const CString& right);
CString operator+(const CString& left, TCHAR right);
CString operator+(TCHAR left, const CString& right);

inline bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
inline bool operator!=(const CString& a, LPCTSTR b) { return a.Compare(b) != 0; }
inline bool operator!=(LPCTSTR a, const CString& b) { return b.Compare(a) != 0; }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }
