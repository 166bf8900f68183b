#pragma once
// FCPanelItemTextEx (element "string_item_ex"): a marked-up text (CSMLDoc's language: bold,
// colours, sizes, headings, alignment, line breaks) drawn by the markup renderer that every
// such item of the process shares (GetSharedDrawTextEx). The text is the element's content,
// not an attribute; "linespacing" (pixels, -1 when absent) sets the shared renderer's line
// spacing, so the item loaded last decides it for all of them until the property "linespace"
// is set or another item loads. The markup decides colours and styles; the item's font gives
// the starting size and face.
//
//   <string_item_ex x="10" y="30" width="300" height="60" font_px="12" linespacing="18">
//     <![CDATA[<b>Protected</b><br><font color=#D02020>2 threats</font> found]]>
//   </string_item_ex>
#include "FCController_Font.h"
#include "FCDrawTextEx.h"
#include "FCPanelItemBase.h"

// The renderer of the markup items, made on first use and destroyed at process exit.
FCDrawTextEx* GetSharedDrawTextEx();

class FCPanelItemTextEx : public FCPanelItemBase, public FCController_Font {
 public:
  static constexpr const wchar_t* kElementName = L"string_item_ex";
  static constexpr const wchar_t* kLineSpacing = L"linespacing";  // the attribute
  static constexpr const wchar_t* kLineSpace = L"linespace";      // the property
  static constexpr const wchar_t* kText = L"text";

  explicit FCPanelItemTextEx(CWnd* host);

  // The base and font attributes, the element's content as the text, then "linespacing"
  // (-1 when absent) given to the shared renderer.
  void LoadAttributes(FCAttrNode* node) override;
  ~FCPanelItemTextEx() override;
  // The base layout, invalidating the old and new rectangles when a shown item with a text
  // moved or changed size.
  void Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) override;
  // While shown: the shared renderer draws the text into (0, 0, width, height) in the item's
  // font on a transparent background; the DC is restored afterwards.
  void Draw(CDC* dc) override;
  // The base reset and an empty text; the font stays.
  void ResetAttributes() override;
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // The thirteen base names, the five font names, "text" and "linespace" (the shared
  // renderer's line spacing).
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  const _bstr_t& GetText() const { return m_text; }
  void SetText(const _bstr_t& text) { m_text = text; }
  int GetLineSpace() const { return GetSharedDrawTextEx()->GetLineSpace(); }
  void SetLineSpace(int pixels) { GetSharedDrawTextEx()->SetLineSpace(pixels); }

 private:
  static FCPropertyMap& ClassProperties();

  _bstr_t m_text;
};
