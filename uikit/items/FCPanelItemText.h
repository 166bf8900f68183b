#pragma once
// FCPanelItemText (element "string_item"): one plain string drawn with the DrawText rules of
// its text attributes ("text", "txt_h_align", "txt_v_align", "txt_color", "txt_format"), in its
// font ("font_name", "font_px", ...) and colour (through the colour scheme while
// "color_scheme" is 1), on a transparent background. With "auto_fit" 1 the item shrinks to
// the extent of its text, measured on the host window's DC, as far as its position leaves
// room. Window code changes the text with the property "text" and invalidates the item.
//
//   <string_item x="10" y="8" width="200" height="20" text="Ready" txt_color="255"
//                font_px="14" auto_fit="1"/>
#include "FCColorScheme.h"
#include "FCController_Font.h"
#include "FCController_Text.h"
#include "FCPanelItemBase.h"

class FCPanelItemText : public FCPanelItemBase,
                        public FCController_Font,
                        public FCController_Text,
                        public FCController_ColorScheme {
 public:
  static constexpr const wchar_t* kElementName = L"string_item";
  static constexpr const wchar_t* kAutoFit = L"auto_fit";

  explicit FCPanelItemText(CWnd* host);

  // The base attributes, the text, font, "color_scheme" and "auto_fit" attributes; then, with
  // auto_fit and a parent, the text measured and the item laid out in its parent's size.
  void LoadAttributes(FCAttrNode* node) override;
  ~FCPanelItemText() override;
  // With auto_fit, first limits the size to the measured text within the room its position
  // modes leave; then the base layout, invalidating the old and new rectangles when a shown
  // item with a text moved or changed size.
  void Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) override;
  // While shown: the text in (0, 0, width, height), in the item's font and colour; the DC's
  // font, pen, brush, background mode and text colour are restored afterwards.
  void Draw(CDC* dc) override;
  // The base reset, the text attributes' defaults, the skin's default font, color_scheme 1,
  // auto_fit and the measured size 0.
  void ResetAttributes() override;
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // The thirteen base names, "text", "txt_h_align", "txt_v_align", "txt_color", "txt_format",
  // the five font names, "color_scheme" and "auto_fit" (stored only: not measured again).
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  // The setter of "text": stores the text; with auto_fit, a parent and a live host, measures
  // it and lays the item out in its parent's unchanged size. No repaint.
  void SetText(const _variant_t& value);
  // With auto_fit and a live host: the extent of the text in the item's font and flags, its
  // vertical alignment left out (DrawText with DT_CALCRECT in 10000 x 10000), on a DC of the
  // host window.
  void MeasureText();

  int GetAutoFit() const { return m_nAutoFit; }
  void SetAutoFit(int autoFit) { m_nAutoFit = autoFit; }
  CSize GetMeasuredSize() const { return CSize(m_nMeasuredWidth, m_nMeasuredHeight); }

 protected:
  // The table's entries of this class, for classes derived from it that keep a table of
  // their own.
  void RegisterTextProperties(FCPropertyMap* map) const;
  // Copies every member of this class (the base attributes included) into `clone`.
  void CopyTextAttributes(FCPanelItemText* clone) const;

 private:
  static FCPropertyMap& ClassProperties();
  // The size limited to the measured text (auto fit).
  void FitSize(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight);

  int m_nAutoFit;
  int m_nMeasuredWidth, m_nMeasuredHeight;
};

// The layout of a text item: FCPanelItemBase::Layout, and when the item is shown and has a
// text (`watch`) while its position or size changed, its old and new rectangles invalidated.
void FCLayoutTextItem(FCPanelItemBase* item, bool watch, int newParentWidth, int newParentHeight,
                      int oldParentWidth, int oldParentHeight);
