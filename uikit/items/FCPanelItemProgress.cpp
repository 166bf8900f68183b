/*
 * Draws a bar whose image covers a percentage of the item's width, with a text over it that can
 * show the value. Draw works out the filled rectangle, has DrawBar paint the image there, then
 * formats the text and draws it in the same rectangle. The formatter parses the skin's text itself
 * and hands swprintf just the conversions it has checked, so the format never asks for more than
 * the one int. The properties sit in a map shared by the instances and filled by the first one.
 */
#include "FCPanelItemProgress.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "FCDCState.h"
#include "FCGeometry.h"
#include "FCLeafItemSupport.h"

namespace {

const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItemProgress::kElementName, FCCreatePanelItem<FCPanelItemProgress>);

// The flags of integer conversions ("#" has no meaning for them, and is not passed on).
const wchar_t kFlags[] = L"-+ 0";
const int kMaxWidthDigits = 3;

// The conversion at `text` (just after a "%"): its length up to and with the conversion
// letter when it is one the value may fill, else 0.
size_t ValueConversionLength(const wchar_t* text) {
  // For "05d" the flag 0 and the digit 5 are counted, then the d, which gives 3. Leading zeros
  // count as flags, not as width digits. The loop tests for the end of the text because wcschr
  // also finds the terminating null of kFlags.
  size_t length = 0;
  while (text[length] && std::wcschr(kFlags, text[length])) ++length;
  const size_t digits = length;
  while (text[length] >= L'0' && text[length] <= L'9') ++length;
  if (length - digits > kMaxWidthDigits) return 0;
  return text[length] == L'd' || text[length] == L'i' || text[length] == L'u' ? length + 1 : 0;
}

}  // namespace

CString FormatPercentValue(const wchar_t* format, int value) {
  std::wstring out;
  for (const wchar_t* at = format ? format : L""; *at;) {
    if (*at != L'%') {
      out += *at++;
      continue;
    }
    if (at[1] == L'%') {
      out += L'%';
      at += 2;
      continue;
    }
    const size_t length = ValueConversionLength(at + 1);
    // A rejected "%" is copied alone and the scan goes on behind it, so "%s" comes out as "%s"; a
    // "%" at the very end is kept the same way.
    if (!length) {
      out += *at++;
      continue;
    }
    // Flags, at most three width digits and a letter: the number is at most 999 + 12 wide.
    const std::wstring conversion(at, length + 1);
    wchar_t number[1024];
    if (std::swprintf(number, sizeof number / sizeof number[0], conversion.c_str(), value) >= 0) out += number;
    at += length + 1;
  }
  return CString(out.c_str());
}

FCPanelItemProgress::FCPanelItemProgress(CWnd* host) : FCPanelItemBase(host), m_nPercent(0) {
  FCPropertyMap& map = ClassProperties();
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    FCController_Text::RegisterProperties(&map, OffsetOf<FCController_Text>(this));
    FCController_Image9Part::RegisterProperties(&map, OffsetOf<FCController_Image9Part>(this));
    FCController_ColorScheme::RegisterProperties(&map, OffsetOf<FCController_ColorScheme>(this));
    FCRegisterFieldProperty<&FCPanelItemProgress::m_nPercent>(&map, kPercent, OffsetOf<FCPanelItemProgress>(this));
  }
}

FCPanelItemProgress::~FCPanelItemProgress() = default;

FCPropertyMap& FCPanelItemProgress::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItemProgress::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemProgress::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemProgress::LoadAttributes(FCAttrNode* node) {
  LoadBaseAttributes(node);
  FCController_Text::LoadAttrib(node);
  FCController_Image9Part::LoadAttrib(node);
  FCController_ColorScheme::LoadAttrib(node);
  // Cleared first so that loading again without the attribute does not keep the earlier value.
  m_nPercent = 0;
  FCAttrAccessor(node).GetInt(kPercent, &m_nPercent);
}

void FCPanelItemProgress::ResetAttributes() {
  FCPanelItemBase::ResetAttributes();
  FCController_Text::Reset();
  FCController_Image9Part::Reset();
  FCController_ColorScheme::Reset();
  m_nPercent = 0;
}

std::unique_ptr<FCPanelItemBase> FCPanelItemProgress::Clone(CWnd* host, FCAttrNode*) const {
  std::unique_ptr<FCPanelItemProgress> clone(new FCPanelItemProgress(host));
  clone->CopyBaseAttributes(*this);
  static_cast<FCController_Text&>(*clone) = *this;
  static_cast<FCController_Image9Part&>(*clone) = *this;
  static_cast<FCController_ColorScheme&>(*clone) = *this;
  clone->m_nPercent = m_nPercent;
  clone->AttachTo(host);
  return clone;
}

int FCPanelItemProgress::GetFilledWidth() const {
  // The product is formed in 64 bits, so a large width or percent cannot overflow it; a width of
  // 15 at 50 per cent gives 7.
  return static_cast<int>(static_cast<long long>(m_nWidth) * m_nPercent / 100);
}

CString FCPanelItemProgress::FormatText() const {
  return FormatPercentValue(FCTextOf(m_text), m_nPercent);
}

void FCPanelItemProgress::Draw(CDC* dc) {
  const RECT filled = RectFromXYWH(0, 0, GetFilledWidth(), m_nHeight);
  if (!::IsRectEmpty(&filled)) DrawBar(dc, filled);
  const CString text = FormatText();
  if (text.IsEmpty()) return;
  FCDCState state(dc);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_crText);
  // Alignment works inside the filled part: in an item 200 wide at 50 per cent, a centred text is
  // centred on x 50.
  RECT area = filled;
  dc->DrawText(text, &area, GetDrawTextFlags());
}

void FCPanelItemProgress::DrawBar(CDC* dc, const RECT& filled) const {
  const FCObjImage* loaded = GetImage();
  if (!loaded || !loaded->IsValidImage()) return;
  // A disabled item draws the loaded image directly, without composing its nine parts.
  if (!IsEnabled()) {
    DrawItemImage(*loaded, dc->GetSafeHdc(), filled, *this);
    return;
  }
  FCObjImage composed;
  // The rectangle starts at (0, 0), so its right and bottom are its width and height.
  if (FCController_Image9Part::Draw(CSize(filled.right, filled.bottom), &composed))
    DrawItemImage(composed, dc->GetSafeHdc(), filled, *this);
}
