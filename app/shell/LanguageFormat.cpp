#include "LanguageFormat.h"

#include <cwchar>
#include <string>
#include <vector>

namespace {

const int kMaxFieldDigits = 3;

// A piece of a format: literal text, or one conversion with the kind of argument it takes.
struct Piece {
  std::wstring text;  // the literal, or the whole conversion ("%-5d")
  bool conversion;
  CFormatArg::Kind kind;
};

// Skips up to kMaxFieldDigits digits; false when there are more.
bool SkipDigits(const wchar_t*& at) {
  int digits = 0;
  while (*at >= L'0' && *at <= L'9') {
    if (++digits > kMaxFieldDigits) return false;
    ++at;
  }
  return true;
}

// Parses the conversion at `at` (just after its "%"); false when it is not one that is allowed.
bool ParseConversion(const wchar_t*& at, CFormatArg::Kind* kind) {
  while (*at && wcschr(L"-+ #0", *at)) ++at;
  if (!SkipDigits(at)) return false;
  if (*at == L'.') {
    ++at;
    if (!SkipDigits(at)) return false;
  }
  wchar_t size = 0;
  if (*at == L'h' || *at == L'l' || *at == L'w') size = *at++;
  if (*at && wcschr(L"diuxXo", *at)) {
    *kind = CFormatArg::Kind::Number;
    ++at;
    return size != L'w';
  }
  if (*at == L's') {
    *kind = CFormatArg::Kind::Text;
    ++at;
    return size != L'h';  // %hs would read a narrow text
  }
  return false;
}

bool Split(LPCWSTR format, std::vector<Piece>* pieces) {
  std::wstring literal;
  for (const wchar_t* at = format; *at;) {
    if (*at != L'%') {
      literal += *at++;
    } else if (at[1] == L'%') {
      literal += L'%';
      at += 2;
    } else {
      const wchar_t* start = at++;
      CFormatArg::Kind kind;
      if (!ParseConversion(at, &kind)) return false;
      if (!literal.empty()) pieces->push_back({literal, false, kind});
      literal.clear();
      pieces->push_back({std::wstring(start, at), true, kind});
    }
  }
  if (!literal.empty()) pieces->push_back({literal, false, CFormatArg::Kind::Text});
  return true;
}

bool Matches(const std::vector<Piece>& pieces, std::initializer_list<CFormatArg> args) {
  auto arg = args.begin();
  for (const Piece& piece : pieces) {
    if (!piece.conversion) continue;
    if (arg == args.end() || arg->GetKind() != piece.kind) return false;
    ++arg;
  }
  return arg == args.end();
}

}  // namespace

bool FormatMatchesArguments(LPCWSTR format, std::initializer_list<CFormatArg> args) {
  std::vector<Piece> pieces;
  return format && Split(format, &pieces) && Matches(pieces, args);
}

CString FormatLanguageText(LPCWSTR format, std::initializer_list<CFormatArg> args) {
  std::vector<Piece> pieces;
  if (!format || !Split(format, &pieces) || !Matches(pieces, args)) return CString(format);
  CString result;
  auto arg = args.begin();
  for (const Piece& piece : pieces) {
    if (!piece.conversion) {
      result += piece.text.c_str();
    } else if (piece.kind == CFormatArg::Kind::Number) {
      result.AppendFormat(piece.text.c_str(), (arg++)->Number());
    } else {
      result.AppendFormat(piece.text.c_str(), (arg++)->Text());
    }
  }
  return result;
}
