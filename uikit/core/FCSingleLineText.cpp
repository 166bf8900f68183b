#include "FCSingleLineText.h"

#include <cwchar>

namespace {

const UINT kVertical = DT_VCENTER | DT_BOTTOM;
// The flags a line drawn by ExtTextOutW can honour; DT_LEFT and DT_TOP are 0.
const UINT kLineFlags = DT_RIGHT | kVertical | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
const wchar_t kEllipsis[] = L"...";
const int kEllipsisLength = 3;
// DT_MODIFYSTRING may write up to four characters more than the text holds.
const int kModifyRoom = 4;

// Characters that ExtTextOutW lays out one after the other, left to right, without shaping or
// reordering: printable ASCII and Latin, CJK punctuation, kana, the unified ideographs and the
// full-width forms.
bool IsPlainCharacter(wchar_t c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x2FF) || (c >= 0x3000 && c <= 0x30FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF01 && c <= 0xFFEF);
}

bool IsPlainText(const wchar_t* text, int length, bool prefixes) {
  for (int i = 0; i < length; ++i)
    if (!IsPlainCharacter(text[i]) || (prefixes && text[i] == L'&')) return false;
  return true;
}

// A DC whose logical units are pixels from the left, drawing text from its top-left corner.
bool IsPlainDC(HDC dc) {
  return ::GetMapMode(dc) == MM_TEXT && ::GetGraphicsMode(dc) == GM_COMPATIBLE && ::GetLayout(dc) == 0 &&
         ::GetTextAlign(dc) == (TA_LEFT | TA_TOP | TA_NOUPDATECP) && ::GetTextCharacterExtra(dc) == 0;
}

int DrawWithDrawText(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT flags) {
  RECT area = rect;
  return ::DrawTextW(dc, text, length, &area, flags);
}

}  // namespace

bool FCSingleLineText::Eligible(HDC dc, const wchar_t* text, int length, UINT flags) {
  return length > 0 && (flags & DT_SINGLELINE) && !(flags & ~kLineFlags) && (flags & kVertical) != kVertical &&
         IsPlainText(text, length, !(flags & DT_NOPREFIX)) && IsPlainDC(dc);
}

bool FCSingleLineText::Holds(HFONT font, const wchar_t* text, int length, int width, UINT flags) const {
  return m_kind != Shown::kNothing && font == m_font && width == m_width && flags == m_flags &&
         m_text.size() == static_cast<size_t>(length) && std::wmemcmp(m_text.data(), text, length) == 0;
}

int FCSingleLineText::Draw(HDC dc, const wchar_t* text, int length, const RECT& rect, UINT flags) {
  if (!dc || !Eligible(dc, text, length, flags) || rect.right < rect.left || rect.bottom < rect.top)
    return DrawWithDrawText(dc, text, length, rect, flags);
  const HFONT font = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  if (!Holds(font, text, length, rect.right - rect.left, flags)) {
    const int drawn = Lay(dc, font, text, length, rect, flags);
    if (drawn >= 0) return drawn;
  }
  // A line taller than its rectangle is left to DrawText, which places it above the top.
  if (m_kind == Shown::kByDrawText || m_extent.cy > rect.bottom - rect.top)
    return DrawWithDrawText(dc, text, length, rect, flags);
  if (!Placed(rect, flags)) {
    const int drawn = DrawWithDrawText(dc, text, length, rect, flags);
    Learn(rect, flags, drawn);
    return drawn;
  }
  return DrawShown(dc, rect, flags);
}

int FCSingleLineText::Lay(HDC dc, HFONT font, const wchar_t* text, int length, const RECT& rect, UINT flags) {
  m_font = font;
  m_width = rect.right - rect.left;
  m_flags = flags;
  m_text.assign(text, static_cast<size_t>(length));
  m_shown.clear();
  m_kind = Shown::kByDrawText;
  SIZE extent;
  if (!::GetTextExtentPoint32W(dc, text, length, &extent)) return -1;
  if (extent.cx <= m_width) {
    m_shown = m_text;
    m_extent = extent;
    m_kind = Shown::kWhole;
    return -1;
  }
  if (!(flags & DT_END_ELLIPSIS)) return -1;
  return Shorten(dc, rect, flags);
}

int FCSingleLineText::Shorten(HDC dc, const RECT& rect, UINT flags) {
  const int length = static_cast<int>(m_text.size());
  std::wstring buffer(m_text);
  buffer.append(kModifyRoom + 1, L'\0');
  RECT area = rect;
  const int drawn = ::DrawTextW(dc, &buffer[0], length, &area, flags | DT_MODIFYSTRING);
  // The shown text must be a start of the text followed by the ellipsis, and fit.
  const size_t shown = std::wcslen(buffer.c_str());
  const size_t kept = shown >= kEllipsisLength ? shown - kEllipsisLength : 0;
  SIZE extent;
  if (shown < kEllipsisLength || kept >= m_text.size() || m_text.compare(0, kept, buffer, 0, kept) != 0 ||
      buffer.compare(kept, kEllipsisLength, kEllipsis) != 0 ||
      !::GetTextExtentPoint32W(dc, buffer.c_str(), static_cast<int>(shown), &extent) || extent.cx > m_width)
    return drawn;
  m_shown.assign(buffer, 0, shown);
  m_extent = extent;
  m_kind = Shown::kShortened;
  Learn(rect, flags, drawn);
  return drawn;
}

void FCSingleLineText::Learn(const RECT& rect, UINT flags, int drawn) {
  const int height = rect.bottom - rect.top, top = drawn - m_extent.cy;
  // Only a line that DrawText put inside the rectangle.
  if (top < 0 || top > height - m_extent.cy) return;
  m_placement.lineHeight = m_extent.cy;
  m_placement.height = height;
  m_placement.vertical = flags & kVertical;
  m_placement.top = top;
}

bool FCSingleLineText::Placed(const RECT& rect, UINT flags) const {
  return m_placement.lineHeight == m_extent.cy && m_placement.height == rect.bottom - rect.top &&
         m_placement.vertical == (flags & kVertical);
}

int FCSingleLineText::DrawShown(HDC dc, const RECT& rect, UINT flags) const {
  const int x = (flags & DT_RIGHT) ? rect.right - m_extent.cx : rect.left;
  ::ExtTextOutW(dc, x, rect.top + m_placement.top, ETO_CLIPPED, &rect, m_shown.c_str(),
                static_cast<UINT>(m_shown.size()), nullptr);
  return m_placement.top + m_extent.cy;
}
