/*
 * Draws a marked-up text document into a rectangle with GDI. Each text group is first broken into
 * lines of pieces, where a piece is a run with one font and colour, and is then drawn line by line
 * from the top down. Measuring and drawing use the same device context and fonts, so the widths
 * found during layout hold when the pieces are placed. Work stops once the next line would start
 * at or below the bottom edge.
 */
#include "FCSMLGdiPainter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "FCSkinUIManager.h"

namespace {

// A run of one line: its text, font and colour.
struct Piece {
  std::wstring text;
  HFONT font;
  COLORREF colour;
};

struct Line {
  std::vector<Piece> pieces;
  int width = 0, ascent = 0, descent = 0;
};

struct RunFont {
  HFONT font;
  int ascent, descent;
};

RunFont FontOf(HDC dc, const LOGFONTW& font) {
  CFont* cached = GetCachedFont(font);
  RunFont run = {cached ? static_cast<HFONT>(cached->GetSafeHandle()) : nullptr, 0, 0};
  // Without a cached font, the metrics are those of whatever font the device context has selected.
  const HGDIOBJ old = run.font ? ::SelectObject(dc, run.font) : nullptr;
  TEXTMETRICW metrics;
  if (::GetTextMetricsW(dc, &metrics)) {
    run.ascent = metrics.tmAscent;
    run.descent = metrics.tmDescent;
  }
  if (old) ::SelectObject(dc, old);
  return run;
}

LOGFONTW BlockFont(const CSMLDoc& document, const CSMLDoc::CSMLTextGroup::CSMLTextBlock& block) {
  LOGFONTW font = document.GetDefaultFont();
  // A negative height asks GDI for character height without internal leading: size 12 gives -12.
  // Zero width below lets GDI pick the matching proportions.
  font.lfHeight = -block.GetSize();
  font.lfWidth = 0;
  font.lfWeight = block.GetFlags() & CSMLDoc::kBold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = block.GetFlags() & CSMLDoc::kItalic ? TRUE : FALSE;
  font.lfUnderline = block.GetFlags() & CSMLDoc::kUnderline ? TRUE : FALSE;
  if (!block.GetFace().empty()) ::lstrcpynW(font.lfFaceName, block.GetFace().c_str(), LF_FACESIZE);
  return font;
}

// Lays one text group out into lines at most `width` wide.
class LineBuilder {
 public:
  // There is one line from the start, so back() is always valid, and a group without text still
  // takes up one line.
  LineBuilder(HDC dc, int width) : m_dc(dc), m_width(width) { m_lines.emplace_back(); }

  void Add(const std::wstring& text, const RunFont& font, COLORREF colour) {
    const HGDIOBJ old = font.font ? ::SelectObject(m_dc, font.font) : nullptr;
    size_t begin = 0;
    while (begin <= text.size()) {
      // For "a\r\nb" the stop is 1, "a" is added, and begin moves to 3, past both characters. A
      // text ending in a break leaves an empty last line, which the next block continues.
      const size_t stop = std::min(text.find_first_of(L"\r\n", begin), text.size());
      AddSegment(text.substr(begin, stop - begin), font, colour);
      if (stop == text.size()) break;
      m_lines.emplace_back();
      begin = stop + (text.compare(stop, 2, L"\r\n") == 0 ? 2 : 1);
    }
    if (old) ::SelectObject(m_dc, old);
  }

  std::vector<Line>& Lines() { return m_lines; }

 private:
  void AddSegment(std::wstring segment, const RunFont& font, COLORREF colour) {
    while (!segment.empty()) {
      Line& line = m_lines.back();
      // A space kept at the end of a line may pass the width, so the remaining room is clamped at
      // zero.
      const int room = std::max(m_width - line.width, 0);
      int fit = 0;
      SIZE extent = {};
      ::GetTextExtentExPointW(m_dc, segment.c_str(), static_cast<int>(segment.size()), room, &fit, nullptr, &extent);
      size_t take = static_cast<size_t>(std::max(fit, 0));
      if (take < segment.size()) {
        // After the last space that fits; else on a new line, or between characters where
        // the line is empty (at least one character per line).
        const size_t space = segment.find_last_of(L' ', take);
        // The search includes the character just after the fitting ones. For "hello world" with 5
        // fitting, the space at index 5 is found, "hello " is placed and "world" starts the next
        // line.
        if (space != std::wstring::npos) {
          take = space + 1;
        } else if (!line.pieces.empty()) {
          // The whole segment is tried again with the full width; the new line is empty, so this
          // branch cannot repeat without progress.
          m_lines.emplace_back();
          continue;
        } else {
          take = std::max<size_t>(take, 1);
        }
      }
      Place(segment.substr(0, take), font, colour);
      segment.erase(0, take);
      if (!segment.empty()) m_lines.emplace_back();
    }
  }

  void Place(const std::wstring& text, const RunFont& font, COLORREF colour) {
    SIZE extent = {};
    ::GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &extent);
    Line& line = m_lines.back();
    line.pieces.push_back(Piece{text, font.font, colour});
    line.width += extent.cx;
    line.ascent = std::max(line.ascent, font.ascent);
    line.descent = std::max(line.descent, font.descent);
  }

  HDC m_dc;
  int m_width;
  std::vector<Line> m_lines;
};

// Where a line of the group starts: its first aligned block's alignment, left for any other.
int AlignedLeft(const CSMLDoc::CSMLTextGroup& group, const RECT& rect, int lineWidth) {
  switch (group.GetAlignment()) {
    case CSMLDoc::kAlignCenter:
      return rect.left + (rect.right - rect.left - lineWidth) / 2;
    case CSMLDoc::kAlignRight:
      return rect.right - lineWidth;
    default:
      return rect.left;
  }
}

}  // namespace

void DrawSMLDocWithGdi(HDC dc, const CSMLDoc& document, const RECT& rect, int lineSpace) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  // The saved state covers the clip region, text modes, colour and font, so the fonts selected
  // while drawing need no restoring of their own.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  const RunFont empty = FontOf(dc, document.GetDefaultFont());
  int top = rect.top;
  for (int g = 0; g < document.GetGroupCount() && top < rect.bottom; ++g) {
    const CSMLDoc::CSMLTextGroup& group = document.GetGroup(g);
    LineBuilder builder(dc, rect.right - rect.left);
    for (int b = 0; b < group.GetBlockCount(); ++b) {
      const CSMLDoc::CSMLTextGroup::CSMLTextBlock& block = group.GetBlock(b);
      builder.Add(block.GetText(), FontOf(dc, BlockFont(document, block)), block.GetColor());
    }
    for (Line& line : builder.Lines()) {
      // Lines without pieces have no metrics and would collapse to zero height, so they take those
      // of the default font.
      if (line.pieces.empty()) {
        line.ascent = empty.ascent;
        line.descent = empty.descent;
      }
      const int height = lineSpace > 0 ? lineSpace : line.ascent + line.descent;
      // With ascent 12 and descent 4 the baseline lies 12 below top; a line space of 24 moves it
      // to 20, so the extra space goes above the text. All pieces of a line share this baseline.
      const int baseline = top + height - line.descent;
      int x = AlignedLeft(group, rect, line.width);
      for (const Piece& piece : line.pieces) {
        if (piece.font) ::SelectObject(dc, piece.font);
        ::SetTextColor(dc, piece.colour);
        SIZE extent = {};
        ::GetTextExtentPoint32W(dc, piece.text.c_str(), static_cast<int>(piece.text.size()), &extent);
        ::ExtTextOutW(dc, x, baseline, 0, nullptr, piece.text.c_str(), static_cast<UINT>(piece.text.size()), nullptr);
        x += extent.cx;
      }
      top += height;
      // Leaves only this group's lines; the outer loop's own test on top then ends the drawing.
      if (top >= rect.bottom) break;
    }
  }
  ::RestoreDC(dc, saved);
}
