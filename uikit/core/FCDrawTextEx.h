#pragma once
// FCDrawTextEx: draws a markup text (CSMLDoc) into any DC and rectangle. It keeps a hidden
// window with a Rich Edit 2.0 child, fills the rich edit with the parsed document (a paragraph
// per line with its alignment and line spacing, a character format per run) and lets it render
// into the caller's DC with EM_FORMATRANGE. Where the rich edit renders nothing for a document
// that has text (Wine's EM_FORMATRANGE draws nothing and answers 0), the document is drawn with
// GDI instead, by the same rules: per line its alignment and a height of the line space when
// that is above 0, else of its tallest run; per run its font (size, face, styles) from the
// toolkit's font cache and its colour, on a transparent background, clipped to the rectangle.
//
// A text is parsed and filled only when it differs from the last one drawn, so one renderer
// can serve many markup items in turn. Without RICHED20.DLL nothing is filled or drawn.
// UI thread only.
//
//   FCDrawTextEx renderer;
//   renderer.SetLineSpace(4);
//   renderer.Draw(dc, L"<b>Bold</b> and <font color=#FF0000>red</font>", rect);
#include <afxwin.h>

#include <memory>
#include <string>

#include "CRichEditCtrl2.h"
#include "CSMLDoc.h"

class FCDrawTextEx : public CWnd {
 public:
  // The rich edit's control id.
  static constexpr UINT kRichEditId = 1234;

  // Creates the hidden window and the rich edit in it; line space -1 (none).
  FCDrawTextEx();
  // Deletes the document, destroys the rich edit, then the hidden window.
  ~FCDrawTextEx() override;

  // Renders the text into the rectangle of the DC (logical coordinates): parsed and filled
  // first when it differs from the last text (with the font selected into the DC as the
  // default), drawn by the rich edit, or with GDI where the rich edit draws nothing.
  void Draw(HDC dc, LPCWSTR text, const RECT& rect);
  // Parses the text into a new document and fills the rich edit; `font` (may be null) becomes
  // the document's default font and the rich edit's font. LOGPIXELSY of the DC converts
  // pixels to twips.
  void SetText(LPCWSTR text, HDC dc, HFONT font);

  // Extra line distance in pixels (-1: none); used when the rich edit is next filled.
  void SetLineSpace(int pixels) { m_nLineSpace = pixels; }
  int GetLineSpace() const { return m_nLineSpace; }

  // The document of the last text (null before the first fill) and the rich edit.
  const CSMLDoc* GetDocument() const { return m_document.get(); }
  CRichEditCtrl2& GetRichEdit() { return m_richEdit; }

 private:
  void FillRichEdit(HDC dc);
  // EM_FORMATRANGE into the rectangle; answers the control's result.
  LRESULT RenderRichEdit(HDC dc, const RECT& rect);
  void DrawWithGdi(HDC dc, const RECT& rect) const;

  CRichEditCtrl2 m_richEdit;
  std::wstring m_lastText;
  std::unique_ptr<CSMLDoc> m_document;
  int m_nLineSpace;
};
