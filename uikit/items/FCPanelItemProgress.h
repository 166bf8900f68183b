#pragma once
// FCPanelItemProgress (element "progress"): a bar. The left part of the item, "percent" per
// cent of its width (not clamped: above 100 the bar is wider than the item), is filled with
// the "image" (as nine parts when margins are given, recoloured by the colour scheme,
// alpha-blended at 32 bits per pixel, else stretched), and the "text" is drawn over the
// filled part in "txt_color", in the DC's font on a transparent background, with the percent
// value put in:
//
//   <progress width="200" height="16" image="images/bar.bmp" img9part_left="4" img9part_right="4"
//             text="%d%%" txt_h_align="1" txt_v_align="4" txt_color="16777215" percent="0"/>
//
// The text takes the value only at %d, %i and %u conversions (flags "-+ 0" and a width of
// up to three digits allowed) and turns "%%" into "%"; any other "%" sequence is drawn as it
// stands, so a skin's text never reads arguments that are not there. The item draws even
// when its own "show" is 0 (only a hidden parent hides it); the owner repaints after setting
// "percent".
#include "FCColorScheme.h"
#include "FCController_Image.h"
#include "FCController_Text.h"
#include "FCPanelItemBase.h"

class FCPanelItemProgress : public FCPanelItemBase,
                            public FCController_Text,
                            public FCController_Image9Part,
                            public FCController_ColorScheme {
 public:
  static constexpr const wchar_t* kElementName = L"progress";
  static constexpr const wchar_t* kPercent = L"percent";

  explicit FCPanelItemProgress(CWnd* host);
  ~FCPanelItemProgress() override;

  // The base attributes, the text group, the image with its margins, "color_scheme", then
  // "percent" (0 when absent).
  void LoadAttributes(FCAttrNode* node) override;
  void Draw(CDC* dc) override;
  // The base, text, image and colour-scheme resets, percent 0.
  void ResetAttributes() override;
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // The base names, the text group, "image" and its five margins, "color_scheme", "percent".
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  int GetPercent() const { return m_nPercent; }
  void SetPercent(int percent) { m_nPercent = percent; }
  // The filled part's width: width x percent / 100, truncated toward zero.
  int GetFilledWidth() const;
  // The text with the percent value put in, as it is drawn.
  CString FormatText() const;

 private:
  void DrawBar(CDC* dc, const RECT& filled) const;
  static FCPropertyMap& ClassProperties();

  int m_nPercent;
};

// `format` with `value` at every %d, %i and %u conversion (flags "-+ 0" and a width of up to
// three digits), "%%" as "%", and every other "%" sequence kept as it stands.
CString FormatPercentValue(const wchar_t* format, int value);
