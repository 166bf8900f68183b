/*
 * Turns the button's state into one picture and one text colour, then draws the picture with the
 * text over it. DrawButton is a fixed sequence with two hooks for derived buttons: the font and
 * layout first, then the disabled look. Window text messages are answered from m_text before the
 * button procedure sees them.
 */
#include "FCButton3Image.h"

#include "FCControlText.h"
#include "FCCtrlFactory.h"
#include "FCWindowTextMessages.h"
#include "FCSkinPicture.h"

namespace {

const DWORD kFactoryStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;

template <class Button>
CWnd* MakeButton(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<Button>(
      node, [&](Button* button) { return button->Create(parent, rect, id, kFactoryStyle); });
}

// Registration happens during static initialisation, so both types are known before main runs. The
// second is registered only if the first succeeded.
const BOOL kRegistered =
    FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCButton3Image::GetTypeName(), MakeButton<FCButton3Image>) &&
    FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCButtonHyperlink::GetTypeName(), MakeButton<FCButtonHyperlink>);

}  // namespace

void FCButton3Image::DrawDisabledImage(FCObjImage* image, COLORREF* textColor, BOOL*) {
  FCSkinPicture::MakeGrey(image);
  *textColor = kDisabledTextColor;
}

CFont* FCButton3Image::GetDrawFont(CRect*, CRect*, BOOL, BOOL) { return GetFont(); }

void FCButton3Image::DrawButton(CDC* dc, CRect rect) {
  CRect imageRect = rect, textRect = rect;
  COLORREF textColor = GetColorNormal();
  BOOL drawText = TRUE;
  const BOOL pressed = IsPushed() || m_nCheck;
  const BOOL hover = IsMouseTracked();
  // Must run before the picture is made: the hook may shrink imageRect, and the picture is built
  // to that rectangle's size.
  CFont* font = GetDrawFont(&imageRect, &textRect, hover, pressed);

  FCSkinPicture picture;
  if (!IsWindowEnabled()) {
    picture.FromState(*this, kNormal, imageRect.Size());
    if (picture.IsValid()) DrawDisabledImage(picture.GetImage(), &textColor, &drawText);
  } else {
    // Pressed wins over hover, so a checked button keeps its pressed look under the mouse. The
    // call yields picture and text colour together, keeping the two in the same state.
    textColor = FCPickStateLook(*this, *this,
                                pressed ? kPressed
                                : hover ? kHover
                                        : kNormal,
                                imageRect.Size(), &picture);
  }
  picture.Draw(dc->GetSafeHdc(), imageRect, *this);

  const _bstr_t& text = GetText();
  if (drawText && text.length())
    FCDrawControlText(dc, text, static_cast<int>(text.length()), textRect,
                      static_cast<UINT>(GetHAlign()) | DT_VCENTER | DT_SINGLELINE, AdjustColor(textColor), font);
}

void FCButton3Image::LoadAttributes(FCAttrNode* node) {
  FCButtonBase::LoadAttributes(node);
  // Nine-part settings from an earlier load would otherwise survive when the new node leaves them
  // out.
  FCController_3StateBK9Part::Reset();
  FCController_3StateBK9Part::LoadAttrib(node);
  FCController_3StateText::LoadAttrib(node);
}

LRESULT FCButton3Image::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (FCServeWindowText(this, &m_text, message, wParam, lParam, &result)) return result;
  return FCButtonBase::WindowProc(message, wParam, lParam);
}
