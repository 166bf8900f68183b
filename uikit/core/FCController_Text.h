#pragma once
// The texts of skinned elements, stored as the skin gives them (hosts translate and draw).
// Alignments are DrawText flags: horizontal 0 left, 1 DT_CENTER, 2 DT_RIGHT; vertical 0 top,
// 4 DT_VCENTER, 8 DT_BOTTOM (single-line text only).
#include <afxwin.h>

#include <cstddef>

#include "FCAttrTree.h"
#include "FCPropertyMap.h"
#include "FCSingleLineText.h"

// A text with its alignment, colour and an optional explicit DrawText format.
class FCController_Text {
 public:
  static constexpr const wchar_t* kText = L"text";
  static constexpr const wchar_t* kHAlign = L"txt_h_align";
  static constexpr const wchar_t* kVAlign = L"txt_v_align";
  static constexpr const wchar_t* kColor = L"txt_color";
  static constexpr const wchar_t* kFormat = L"txt_format";

  FCController_Text() { Reset(); }
  void Reset();
  void LoadAttrib(const FCAttrNode* node);
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  // txt_format (0 or more) with the alignments; or, when txt_format is negative, a choice by
  // the text: word-wrapped with an ellipsis when it holds a line break (no vertical
  // alignment), else one line with both alignments and an ellipsis.
  UINT GetDrawTextFlags() const;
  // Draws the text into `rect` with those flags, as DrawText draws it (a single line through
  // FCSingleLineText, which keeps its layout for the next draw); with `measure`, also measures
  // it there (DT_CALCRECT from `rect`). Answers DrawText's result.
  int DrawText(CDC* dc, const RECT& rect, RECT* measure = nullptr) const;

  const _bstr_t& GetText() const { return m_text; }
  void SetText(const _bstr_t& text) { m_text = text; }
  int GetHAlign() const { return m_nHAlign; }
  void SetHAlign(int align) { m_nHAlign = align; }
  int GetVAlign() const { return m_nVAlign; }
  void SetVAlign(int align) { m_nVAlign = align; }
  COLORREF GetTextColor() const { return m_crText; }
  void SetTextColor(COLORREF colour) { m_crText = colour; }
  int GetFormat() const { return m_nFormat; }
  void SetFormat(int format) { m_nFormat = format; }

 protected:
  _bstr_t m_text;
  int m_nHAlign, m_nVAlign;
  COLORREF m_crText;
  int m_nFormat;
  // The last line drawn: a cache, not part of the text's state.
  mutable FCSingleLineText m_line;
};

// A text with one colour per button state: normal, hover, pressed or checked.
class FCController_3StateText {
 public:
  static constexpr const wchar_t* kText = L"text";
  static constexpr const wchar_t* kHAlign = L"txt_h_align";
  static constexpr const wchar_t* kVAlign = L"txt_v_align";
  static constexpr const wchar_t* kColorNormal = L"txt_cr_normal";
  static constexpr const wchar_t* kColorHover = L"txt_cr_hover";
  static constexpr const wchar_t* kColorClick = L"txt_cr_click";

  FCController_3StateText() { Reset(); }
  void Reset();
  void LoadAttrib(const FCAttrNode* node);
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  const _bstr_t& GetText() const { return m_text; }
  void SetText(const _bstr_t& text) { m_text = text; }
  int GetHAlign() const { return m_nHAlign; }
  int GetVAlign() const { return m_nVAlign; }
  COLORREF GetColorNormal() const { return m_crNormal; }
  COLORREF GetColorHover() const { return m_crHover; }
  COLORREF GetColorClick() const { return m_crClick; }

 protected:
  _bstr_t m_text;
  int m_nHAlign, m_nVAlign;
  COLORREF m_crNormal, m_crHover, m_crClick;
};
