// Language texts used as formats ("VG.Main.Ver", "Info.LastScanDate", ...) come from skin files
// that translators edit: such a text is formatted only when its conversions match the arguments
// the program passes, one for one, and shown as it stands otherwise.
#pragma once

#include <afx.h>

#include <initializer_list>

// One argument of a language format: a number (for %d %i %u %x %X %o) or a text (for %s).
class CFormatArg {
 public:
  enum class Kind { Number, Text };
  CFormatArg(int number) : m_kind(Kind::Number), m_number(number), m_text(nullptr) {}
  CFormatArg(LPCWSTR text) : m_kind(Kind::Text), m_number(0), m_text(text ? text : L"") {}
  CFormatArg(const CString& text) : CFormatArg(static_cast<LPCWSTR>(text)) {}

  Kind GetKind() const { return m_kind; }
  int Number() const { return m_number; }
  LPCWSTR Text() const { return m_text; }

 private:
  Kind m_kind;
  int m_number;
  LPCWSTR m_text;
};

// True when `format`'s conversions are, in order, exactly one for each argument of the right
// kind: %d %i %u %x %X %o (optionally h or l) for a number, %s (optionally l or w) for a text,
// each with flags from "-+ #0" and a width and precision of at most three digits; "%%" is a
// percent sign. Anything else (%n, %p, %c, %S, %hs, *, a 64-bit size, a lone "%") fails.
bool FormatMatchesArguments(LPCWSTR format, std::initializer_list<CFormatArg> args);

// The format filled with the arguments when they match, else the format itself.
CString FormatLanguageText(LPCWSTR format, std::initializer_list<CFormatArg> args);
