#include "CSMLDoc.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <list>

namespace {

// Tag codes: what an opening or closing tag does; 0 does nothing.
enum TagCode {
  kTagNone = 0,
  kTagH1 = 1,  // to kTagH5 = 5
  kTagH5 = 5,
  kTagBody = 6,
  kTagBodyEnd = 7,
  kTagHeadingEnd = 8,
  kTagFont = 9,
  kTagFontEnd = 10,
  kTagCenter = 11,
  kTagCenterEnd = 12,
  kTagLeft = 13,
  kTagLeftEnd = 14,
  kTagRight = 15,
  kTagRightEnd = 16,
  kTagBold = 17,
  kTagBoldEnd = 18,
  kTagUnderline = 19,
  kTagUnderlineEnd = 20,
  kTagItalic = 21,
  kTagItalicEnd = 22,
  kTagBreak = 23,
};

struct TagEntry {
  const wchar_t* name;
  int opening, closing;
};

const TagEntry kTags[] = {
    {L"body", kTagBody, kTagBodyEnd},         {L"center", kTagCenter, kTagCenterEnd},
    {L"left", kTagLeft, kTagLeftEnd},         {L"right", kTagRight, kTagRightEnd},
    {L"font", kTagFont, kTagFontEnd},         {L"b", kTagBold, kTagBoldEnd},
    {L"u", kTagUnderline, kTagUnderlineEnd},  {L"i", kTagItalic, kTagItalicEnd},
    {L"br", kTagBreak, kTagBreak},            {L"h1", 1, kTagNone},
    {L"h2", 2, kTagNone},                     {L"h3", 3, kTagNone},
    {L"h4", 4, kTagNone},                     {L"h5", kTagH5, kTagNone},
    {L"h", kTagNone, kTagHeadingEnd},
};

// The character heights of h1 to h5.
const int kHeadingSizes[] = {8, 10, 12, 14, 18};

struct SysColorName {
  const wchar_t* name;
  int index;
};

const SysColorName kSysColors[] = {
    {L"3DDKSHADOW", COLOR_3DDKSHADOW},
    {L"3DFACE", COLOR_BTNFACE},
    {L"BTNFACE", COLOR_BTNFACE},
    {L"3DHILIGHT", COLOR_BTNHIGHLIGHT},
    {L"3DLIGHT", COLOR_3DLIGHT},
    {L"3DSHADOW", COLOR_BTNSHADOW},
    {L"ACTIVEBORDER", COLOR_ACTIVEBORDER},
    {L"ACTIVECAPTION", COLOR_ACTIVECAPTION},
    {L"APPWORKSPACE", COLOR_APPWORKSPACE},
    {L"BACKGROUND", COLOR_BACKGROUND},
    {L"BTNTEXT", COLOR_BTNTEXT},
    {L"CAPTIONTEXT", COLOR_CAPTIONTEXT},
    {L"GRADIENTACTIVECAPTION", COLOR_GRADIENTACTIVECAPTION},
    {L"GRADIENTINACTIVECAPTION", COLOR_GRADIENTINACTIVECAPTION},
    {L"GRAYTEXT", COLOR_GRAYTEXT},
    {L"HIGHLIGHT", COLOR_HIGHLIGHT},
    {L"HIGHLIGHTTEXT", COLOR_HIGHLIGHTTEXT},
    {L"HOTLIGHT", COLOR_HOTLIGHT},
    {L"INACTIVEBORDER", COLOR_INACTIVEBORDER},
    {L"INACTIVECAPTION", COLOR_INACTIVECAPTION},
    {L"INACTIVECAPTIONTEXT", COLOR_INACTIVECAPTIONTEXT},
    {L"INFOBK", COLOR_INFOBK},
    {L"INFOTEXT", COLOR_INFOTEXT},
    {L"MENU", COLOR_MENU},
    {L"MENUTEXT", COLOR_MENUTEXT},
    {L"SCROLLBAR", COLOR_SCROLLBAR},
    {L"WINDOW", COLOR_WINDOW},
    {L"WINDOWFRAME", COLOR_WINDOWFRAME},
    {L"WINDOWTEXT", COLOR_WINDOWTEXT},
};

struct StockFontName {
  const wchar_t* name;
  int object;
};

const StockFontName kStockFonts[] = {
    {L"ANSI_FIXED_FONT", ANSI_FIXED_FONT}, {L"ANSI_VAR_FONT", ANSI_VAR_FONT},
    {L"DEFAULT_GUI_FONT", DEFAULT_GUI_FONT}, {L"OEM_FIXED_FONT", OEM_FIXED_FONT},
    {L"SYSTEM_FONT", SYSTEM_FONT},         {L"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT},
};

const wchar_t kColorPrefix[] = L"COLOR_";
const size_t kColorPrefixLength = sizeof(kColorPrefix) / sizeof(kColorPrefix[0]) - 1;
const size_t kColorDigits = 6;

bool SameName(const std::wstring& a, const wchar_t* b) { return ::lstrcmpiW(a.c_str(), b) == 0; }

// The value of a hexadecimal digit, or -1.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool IsSpace(wchar_t c) { return c == L' '; }

// "%XX" decoding of a text run: a code 0x20 to 0x7F gives its character, others nothing; a
// "%" with fewer than two hexadecimal digits after it is dropped with what follows it (one or
// two characters, as far as the run goes).
std::wstring DecodeRun(const wchar_t* run, size_t length) {
  const int kFirstPrintable = 0x20, kLastPrintable = 0x7F;
  std::wstring out;
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    if (run[i] != L'%') {
      out += run[i++];
      continue;
    }
    const int high = i + 1 < length ? HexValue(run[i + 1]) : -1;
    if (high < 0) {
      i += 2;  // "%" and the character after it (or the run's end)
      continue;
    }
    const int low = i + 2 < length ? HexValue(run[i + 2]) : -1;
    if (low >= 0) {
      const int code = high * 16 + low;
      if (code >= kFirstPrintable && code <= kLastPrintable) out += static_cast<wchar_t>(code);
    }
    i += 3;
  }
  return out;
}

// A colour option: "COLOR_" and a system colour name, or [spaces]["#"]RRGGBB; false when it is
// neither.
bool ParseColor(const std::wstring& value, COLORREF* colour) {
  if (value.size() > kColorPrefixLength &&
      ::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, value.c_str(), kColorPrefixLength, kColorPrefix,
                       kColorPrefixLength) == CSTR_EQUAL) {
    const std::wstring name = value.substr(kColorPrefixLength);
    for (const SysColorName& entry : kSysColors)
      if (SameName(name, entry.name)) {
        *colour = ::GetSysColor(entry.index);
        return true;
      }
    return false;
  }
  size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  if (i < value.size() && value[i] == L'#') ++i;
  if (value.size() - i < kColorDigits) return false;
  int digits[kColorDigits];
  for (size_t d = 0; d < kColorDigits; ++d)
    if ((digits[d] = HexValue(value[i + d])) < 0) return false;
  *colour = RGB(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
  return true;
}

// Leading decimal digits, 0 when none; saturates at INT_MAX.
int ParseSize(const std::wstring& value) {
  int size = 0;
  for (wchar_t c : value) {
    if (c < L'0' || c > L'9') break;
    const int digit = c - L'0';
    size = size > (INT_MAX - digit) / 10 ? INT_MAX : size * 10 + digit;
  }
  return size;
}

// A face option: the face of a stock font by its name, else the name itself.
std::wstring ParseFace(const std::wstring& value) {
  for (const StockFontName& entry : kStockFonts)
    if (SameName(value, entry.name)) {
      LOGFONTW font = {};
      if (::GetObjectW(::GetStockObject(entry.object), sizeof(font), &font)) return font.lfFaceName;
    }
  return value;
}

}  // namespace

const std::wstring* CSMLDoc::CSMLTagOptionList::Find(const wchar_t* name) const {
  for (const CSMLTagOption& option : *this)
    if (SameName(option.name, name)) return &option.value;
  return nullptr;
}

// One run of CSMLDoc::Parse over a text: the position, the current attributes and line, the
// stack of saved attributes, and the options of the tag just read.
class CSMLDoc::Parser {
 public:
  Parser(CSMLDoc* doc, const std::wstring& text) : m_doc(doc), m_text(text), m_pos(0), m_bCollect(true) {
    m_current.nSize = doc->m_defaultFont.lfHeight == INT_MIN ? INT_MAX : std::abs(static_cast<int>(doc->m_defaultFont.lfHeight));
    m_current.dwFlags = 0;
    m_current.crColor = ::GetSysColor(COLOR_WINDOWTEXT);
    doc->m_crBackground = ::GetSysColor(COLOR_WINDOW);
    doc->m_defaultFace = doc->m_defaultFont.lfFaceName;
  }

  void Run() {
    while (m_pos < m_text.size()) {
      if (m_text[m_pos] == L'<') {
        ApplyTag(ReadTag());
        continue;
      }
      const size_t end = std::min(m_text.find(L'<', m_pos), m_text.size());
      if (m_bCollect) AddRun(m_pos, end);
      m_pos = end;
    }
    if (m_line.GetBlockCount()) m_doc->m_groups.push_back(std::move(m_line));
  }

 private:
  size_t Length() const { return m_text.size(); }

  void AddRun(size_t begin, size_t end) {
    std::wstring run = DecodeRun(m_text.c_str() + begin, end - begin);
    if (!m_line.GetBlockCount()) run.erase(0, run.find_first_not_of(L' '));
    if (!run.empty()) m_line.AddBlock(run, m_current);
  }

  // Reads the tag at "<" into m_options and answers its code; the position moves past its ">"
  // (the first one outside double quotes), or to the end of the text.
  int ReadTag() {
    const size_t end = TagEnd(m_pos + 1);
    size_t i = m_pos + 1;
    m_pos = end < Length() ? end + 1 : Length();
    m_options.clear();
    SkipSpaces(&i, end);
    const bool closing = i < end && m_text[i] == L'/';
    if (closing) ++i;
    const std::wstring name = ReadToken(&i, end);
    int code = kTagNone;
    for (const TagEntry& entry : kTags)
      if (SameName(name, entry.name)) {
        code = closing ? entry.closing : entry.opening;
        break;
      }
    if (code != kTagNone) ReadOptions(i, end);
    return code;
  }

  size_t TagEnd(size_t from) const {
    bool quoted = false;
    for (size_t i = from; i < Length(); ++i) {
      if (m_text[i] == L'"') quoted = !quoted;
      if (m_text[i] == L'>' && !quoted) return i;
    }
    return Length();
  }

  // Every option up to the tag's end: each begins at a letter, so every round moves on.
  void ReadOptions(size_t i, size_t end) {
    for (;;) {
      while (i < end && !std::iswalpha(m_text[i])) ++i;
      if (i >= end) return;
      CSMLTagOption option;
      option.name = ReadToken(&i, end);
      SkipSpaces(&i, end);
      if (i < end && m_text[i] == L'=') {
        ++i;
        SkipSpaces(&i, end);
        option.value = ReadToken(&i, end);
        SkipSpaces(&i, end);
      }
      m_options.push_back(std::move(option));
    }
  }

  void SkipSpaces(size_t* i, size_t end) const {
    while (*i < end && IsSpace(m_text[*i])) ++*i;
  }

  // A quoted string (to the next double quote; CR, LF and CR LF become one space, except at the
  // start or after a space, where they are dropped), or the characters up to a space, "=" or
  // the tag's end.
  std::wstring ReadToken(size_t* i, size_t end) const {
    std::wstring token;
    if (*i < end && m_text[*i] == L'"') {
      for (++*i; *i < end && m_text[*i] != L'"'; ++*i) {
        const wchar_t c = m_text[*i];
        if (c == L'\r' || c == L'\n') {
          if (c == L'\r' && *i + 1 < end && m_text[*i + 1] == L'\n') ++*i;
          if (!token.empty() && token.back() != L' ') token += L' ';
          continue;
        }
        token += c;
      }
      if (*i < end) ++*i;  // the closing quote
      return token;
    }
    const size_t begin = *i;
    while (*i < end && !IsSpace(m_text[*i]) && m_text[*i] != L'=') ++*i;
    return token.assign(m_text, begin, *i - begin);
  }

  void ApplyTag(int code) {
    if (!m_bCollect && code != kTagBody) return;
    switch (code) {
      case kTagBody:
        m_bCollect = true;
        if (const std::wstring* colour = m_options.Find(L"bgcolor")) ParseColor(*colour, &m_doc->m_crBackground);
        if (const std::wstring* face = m_options.Find(L"face"))
          m_doc->m_defaultFace = ParseFace(*face);
        else
          m_doc->m_defaultFace = m_doc->m_defaultFont.lfFaceName;
        break;
      case kTagBodyEnd:
        m_bCollect = false;
        break;
      case kTagFont:
        Push(nullptr);
        break;
      case kTagFontEnd:
      case kTagHeadingEnd:
        Pop();
        break;
      case kTagCenter:
        SetAlignment(kAlignCenter);
        break;
      case kTagLeft:
        SetAlignment(kAlignLeft);
        break;
      case kTagRight:
        SetAlignment(kAlignRight);
        break;
      case kTagCenterEnd:
      case kTagLeftEnd:
      case kTagRightEnd:
        SetAlignment(kAlignNone);
        break;
      case kTagBold:
      case kTagBoldEnd:
        SetStyle(kBold, code == kTagBold);
        break;
      case kTagUnderline:
      case kTagUnderlineEnd:
        SetStyle(kUnderline, code == kTagUnderline);
        break;
      case kTagItalic:
      case kTagItalicEnd:
        SetStyle(kItalic, code == kTagItalic);
        break;
      case kTagBreak:
        m_doc->m_groups.push_back(std::move(m_line));
        m_line = CSMLTextGroup();
        break;
      default:
        if (code >= kTagH1 && code <= kTagH5) Push(&kHeadingSizes[code - kTagH1]);
        break;
    }
  }

  // Saves the current attributes and changes them by the options: colour, face, and the size
  // of a heading (`headingSize`) or of the "size" option.
  void Push(const int* headingSize) {
    m_stack.push_back(m_current);
    if (const std::wstring* colour = m_options.Find(L"color")) ParseColor(*colour, &m_current.crColor);
    if (const std::wstring* face = m_options.Find(L"face")) m_current.face = ParseFace(*face);
    if (headingSize)
      m_current.nSize = *headingSize;
    else if (const std::wstring* size = m_options.Find(L"size"))
      m_current.nSize = ParseSize(*size);
  }

  void Pop() {
    if (m_stack.empty()) return;
    m_current = m_stack.back();
    m_stack.pop_back();
  }

  void SetAlignment(DWORD alignment) { m_current.dwFlags = (m_current.dwFlags & ~kAlignMask) | alignment; }
  void SetStyle(DWORD style, bool on) { m_current.dwFlags = on ? m_current.dwFlags | style : m_current.dwFlags & ~style; }

  CSMLDoc* m_doc;
  const std::wstring& m_text;
  size_t m_pos;
  bool m_bCollect;
  CSMLFontInfo m_current;
  CSMLTextGroup m_line;
  std::list<CSMLFontInfo> m_stack;
  CSMLTagOptionList m_options;
};

CSMLDoc::CSMLDoc() : m_crBackground(::GetSysColor(COLOR_WINDOW)), m_defaultFont() {
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(m_defaultFont), &m_defaultFont);
  m_defaultFace = m_defaultFont.lfFaceName;
}

BOOL CSMLDoc::Parse(const std::wstring& text) {
  Parser(this, text).Run();
  return TRUE;
}

DWORD CSMLDoc::CSMLTextGroup::GetAlignment() const {
  for (const CSMLTextBlock& block : m_blocks)
    if (block.GetAlignment() != kAlignNone) return block.GetAlignment();
  return kAlignNone;
}

bool CSMLDoc::HasBlocks() const {
  for (const CSMLTextGroup& group : m_groups)
    if (group.GetBlockCount()) return true;
  return false;
}
