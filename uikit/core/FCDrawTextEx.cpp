#include "FCDrawTextEx.h"

#include <richedit.h>

#include <algorithm>
#include <climits>

#include "FCSMLGdiPainter.h"

namespace {

const int kTwipsPerInch = 1440;
// The sizes of the records the rich edit is filled with.
static_assert(sizeof(PARAFORMAT2) == 188, "PARAFORMAT2");
static_assert(sizeof(CHARFORMAT2W) == 116, "CHARFORMAT2W");
const BYTE kLineSpacingSingle = 0, kLineSpacingExact = 4;

// value x 1440 / dpi, by integer division without overflow, within LONG.
LONG ToTwips(int value, int dpi) {
  if (dpi <= 0) return 0;
  const long long twips = static_cast<long long>(value) * kTwipsPerInch / dpi;
  return static_cast<LONG>(std::min<long long>(std::max<long long>(twips, LONG_MIN), LONG_MAX));
}

// The same rounded, for the format range.
LONG ToTwipsRounded(int value, int dpi) { return dpi > 0 ? ::MulDiv(value, kTwipsPerInch, dpi) : 0; }

// The paragraph alignment of a line: its first aligned block's, left for any other.
WORD Alignment(const CSMLDoc::CSMLTextGroup& group) {
  switch (group.GetAlignment()) {
    case CSMLDoc::kAlignCenter:
      return PFA_CENTER;
    case CSMLDoc::kAlignRight:
      return PFA_RIGHT;
    default:
      return PFA_LEFT;
  }
}

}  // namespace

FCDrawTextEx::FCDrawTextEx() : m_nLineSpace(-1) {
  CreateEx(0, AfxRegisterWndClass(0), L"", 0, 0, 0, 0, 0, nullptr, nullptr);
  m_richEdit.CreateEx(WS_EX_TRANSPARENT, WS_CHILD | ES_MULTILINE, CRect(0, 0, 0, 0), this, kRichEditId);
}

FCDrawTextEx::~FCDrawTextEx() {
  m_document.reset();
  m_richEdit.DestroyWindow();
  DestroyWindow();
}

void FCDrawTextEx::Draw(HDC dc, LPCWSTR text, const RECT& rect) {
  const wchar_t* markup = text ? text : L"";
  if (m_lastText != markup) {
    SetText(markup, dc, static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT)));
    m_lastText = markup;
  }
  if (!m_richEdit.GetSafeHwnd()) return;
  if (RenderRichEdit(dc, rect) == 0 && m_document && m_document->HasBlocks()) DrawSMLDocWithGdi(dc, *m_document, rect, m_nLineSpace);
}

LRESULT FCDrawTextEx::RenderRichEdit(HDC dc, const RECT& rect) {
  FORMATRANGE range = {};
  range.hdc = range.hdcTarget = dc;
  const int dpiX = ::GetDeviceCaps(dc, LOGPIXELSX), dpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
  range.rc.right = ToTwipsRounded(rect.right - rect.left, dpiX);
  range.rc.bottom = ToTwipsRounded(rect.bottom - rect.top, dpiY);
  range.rcPage = range.rc;
  range.chrg.cpMin = 0;
  range.chrg.cpMax = -1;
  POINT origin;
  ::OffsetViewportOrgEx(dc, rect.left, rect.top, &origin);
  const LRESULT rendered = m_richEdit.SendMessage(EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  m_richEdit.SendMessage(EM_FORMATRANGE, FALSE, 0);
  ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
  return rendered;
}

void FCDrawTextEx::SetText(LPCWSTR text, HDC dc, HFONT font) {
  m_document = std::make_unique<CSMLDoc>();
  LOGFONTW logFont;
  if (font && ::GetObjectW(font, sizeof(logFont), &logFont)) {
    m_document->SetDefaultFont(logFont);
    if (m_richEdit.GetSafeHwnd()) m_richEdit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  m_document->Parse(text ? text : L"");
  if (m_richEdit.GetSafeHwnd()) FillRichEdit(dc);
}

void FCDrawTextEx::FillRichEdit(HDC dc) {
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  CHARRANGE all = {0, -1}, end = {-1, -1};
  m_richEdit.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
  m_richEdit.SendMessage(WM_CLEAR);
  for (int g = 0; g < m_document->GetGroupCount(); ++g) {
    const CSMLDoc::CSMLTextGroup& group = m_document->GetGroup(g);
    PARAFORMAT2 paragraph = {};
    paragraph.cbSize = sizeof(paragraph);
    paragraph.dwMask = PFM_ALIGNMENT | PFM_LINESPACING;
    paragraph.wAlignment = Alignment(group);
    paragraph.bLineSpacingRule = m_nLineSpace < 0 ? kLineSpacingSingle : kLineSpacingExact;
    paragraph.dyLineSpacing = m_nLineSpace < 0 ? 0 : ToTwips(m_nLineSpace, dpi);
    m_richEdit.SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    for (int b = 0; b < group.GetBlockCount(); ++b) {
      const CSMLDoc::CSMLTextGroup::CSMLTextBlock& block = group.GetBlock(b);
      CHARRANGE inserted;
      m_richEdit.SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&inserted));
      m_richEdit.SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(block.GetText().c_str()));
      inserted.cpMax = -1;
      m_richEdit.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&inserted));
      CHARFORMAT2W format = {};
      format.cbSize = sizeof(format);
      format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_SIZE;
      const DWORD flags = block.GetFlags();
      format.dwEffects = (flags & CSMLDoc::kBold ? CFE_BOLD : 0) | (flags & CSMLDoc::kItalic ? CFE_ITALIC : 0) |
                         (flags & CSMLDoc::kUnderline ? CFE_UNDERLINE : 0);
      format.yHeight = ToTwips(block.GetSize(), dpi);
      format.crTextColor = block.GetColor();
      if (!block.GetFace().empty()) {
        format.dwMask |= CFM_FACE;
        format.bPitchAndFamily = 0;
        ::lstrcpynW(format.szFaceName, block.GetFace().c_str(), LF_FACESIZE);
      }
      m_richEdit.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
      m_richEdit.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    }
    m_richEdit.SendMessage(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"\n"));
  }
}
