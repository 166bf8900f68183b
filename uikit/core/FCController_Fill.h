#pragma once
// Backgrounds: a fill (a solid colour or a stretched image), the row fills of skinned lists,
// and a one-pixel two-colour edge.
#include <windows.h>

#include <cstddef>

#include "FCAttrTree.h"
#include "FCColorScheme.h"
#include "FCImageCache.h"
#include "FCPropertyMap.h"

// "filltype" 1 a solid colour, 2 an image stretched over the rectangle, any other value no
// fill; "fillvalue" the decimal colour (type 1) or the image path (type 2).
class FCController_Fill {
 public:
  static constexpr const wchar_t* kFillType = L"filltype";
  static constexpr const wchar_t* kFillValue = L"fillvalue";
  static constexpr const wchar_t* kFillColor = L"fillcolor";
  static constexpr const wchar_t* kFillImage = L"fillimage";
  enum { kFillColour = 1, kFillPicture = 2 };

  FCController_Fill() { Reset(); }
  void Reset();
  void LoadAttrib(const FCAttrNode* node) { LoadAttrib(node, kFillType, kFillValue); }
  // The type under `typeKey`, then the value under `valueKey` read by that type.
  void LoadAttrib(const FCAttrNode* node, const wchar_t* typeKey, const wchar_t* valueKey);
  void LoadType(const FCAttrNode* node, const wchar_t* typeKey) { FCAttrAccessor(node).GetInt(typeKey, &m_nFillType); }
  void LoadValue(const FCAttrNode* node, const wchar_t* valueKey);
  // "filltype", "fillcolor" (integers), "fillimage" (the image path), "fillvalue" (by type).
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  int GetFillType() const { return m_nFillType; }
  void SetFillType(int type) { m_nFillType = type; }
  COLORREF GetFillColor() const { return m_crFill; }
  void SetFillColor(COLORREF colour) { m_crFill = colour; }
  _bstr_t GetFillImagePath() const { return m_image.GetName(); }
  void SetFillImagePath(const _bstr_t& path) { m_image.SetPath(path); }
  const FCImageRef& GetFillImage() const { return m_image; }
  // Type 1: the colour as VT_I4; type 2: the image path as VT_BSTR; else VT_EMPTY.
  _variant_t GetFillValue() const;
  // Type 1: the value as a colour; type 2: the value as an image path, loaded; else ignored.
  // A value that does not convert raises _com_error and changes nothing.
  void SetFillValue(const _variant_t& value);

  // Paints the fill into the rectangle: type 1 a solid colour passed through `scheme`, type 2
  // the image stretched (recoloured in a copy while `scheme` is active; alpha-blended at 32
  // bits per pixel), other types nothing. `scheme` may be null: colours stay.
  void DrawFill(HDC dc, const RECT& rect, const FCController_ColorScheme* scheme) const;

 protected:
  int m_nFillType;
  COLORREF m_crFill;
  FCImageRef m_image;
};

// The row fills of a skinned list: rows with an even index, rows with an odd index, the
// selected (or focused) row and the hovered row, and the two switches that enable the last
// two. Every fill starts without type (0: nothing drawn).
class FCController_2BK {
 public:
  static constexpr const wchar_t* kFillType1 = L"item_filltype_1";
  static constexpr const wchar_t* kFillType2 = L"item_filltype_2";
  static constexpr const wchar_t* kFillTypeSel = L"item_filltype_sel";
  static constexpr const wchar_t* kFillTypeHover = L"item_filltype_hover";
  static constexpr const wchar_t* kFillValue1 = L"item_fillvalue_1";
  static constexpr const wchar_t* kFillValue2 = L"item_fillvalue_2";
  static constexpr const wchar_t* kFillValueSel = L"item_fillvalue_sel";
  static constexpr const wchar_t* kFillValueHover = L"item_fillvalue_hover";
  static constexpr const wchar_t* kEnableHover = L"item_enable_hover";
  static constexpr const wchar_t* kEnableSel = L"item_enable_sel";
  enum Fill { kFillEven = 0, kFillOdd = 1, kFillSelected = 2, kFillHovered = 3, kFillCount = 4 };

  FCController_2BK() { Reset(); }
  void Reset();
  // The four types, then the four values by type, then the two switches.
  void LoadAttrib(const FCAttrNode* node);

  const FCController_Fill& GetFill(Fill fill) const { return m_fills[fill]; }
  int GetFillType(Fill fill) const { return m_fills[fill].GetFillType(); }
  _variant_t GetFillValue(Fill fill) const { return m_fills[fill].GetFillValue(); }
  const FCImageRef& GetFillImage(Fill fill) const { return m_fills[fill].GetFillImage(); }
  int GetEnableHover() const { return m_nEnableHover; }
  int GetEnableSel() const { return m_nEnableSel; }

  // The fill of a row: the selected fill for a selected or focused row while selection is
  // enabled; else the hover fill for the hovered row while hover is enabled; else the even
  // or odd fill by the row's index (from 0).
  const FCController_Fill& GetRowFill(int row, bool selectedOrFocused, bool hovered) const;

 protected:
  FCController_Fill m_fills[kFillCount];
  int m_nEnableHover, m_nEnableSel;
};

// "border" non-zero gives a control a one-pixel edge: "color_lt" on the top and left sides,
// "color_rb" on the bottom and right sides.
class FCController_Border {
 public:
  static constexpr const wchar_t* kBorder = L"border";
  static constexpr const wchar_t* kColorLT = L"color_lt";
  static constexpr const wchar_t* kColorRB = L"color_rb";

  FCController_Border() { Reset(); }
  void Reset() { m_crLT = m_crRB = 0, m_nBorder = 0; }
  void LoadAttrib(const FCAttrNode* node);

  COLORREF GetColorLT() const { return m_crLT; }
  COLORREF GetColorRB() const { return m_crRB; }
  int GetBorder() const { return m_nBorder; }

 protected:
  COLORREF m_crLT, m_crRB;
  int m_nBorder;
};
