#pragma once
// CSMLDoc: a text in the toolkit's small markup language, parsed into lines (text groups) of
// runs (text blocks), each run with its own font values. Skins and the application give such
// texts to the markup statics and markup text items; FCDrawTextEx draws them.
//
// The language: text with tags in angle brackets, names case-insensitive.
//   <body bgcolor=... face=...> ... </body>   text is collected only inside (and before any body)
//   <center> <left> <right> and their closing tags   the alignment of later runs
//   <b> <i> <u> and their closing tags               bold, italic, underline
//   <font color=... size=... face=...> </font>       pushes the attributes, changes them; pops
//   <h1> ... <h5> with color=, face= ... </h>        pushes with size 8, 10, 12, 14 or 18 pixels
//   <br>                                             ends the line ("</br>" too)
// Colours are "COLOR_" and a system colour name (COLOR_HIGHLIGHT) or six hexadecimal digits
// RRGGBB, "#" allowed; faces are a face name or the name of a stock font (DEFAULT_GUI_FONT).
// In text, "%" and two hexadecimal digits stand for a printable ASCII character (%3C is "<");
// a line's leading spaces are dropped. Nothing is ever an error: what does not parse is
// ignored, and the parser reads nothing beyond the text's end.
#include <windows.h>

#include <string>
#include <vector>

class CSMLDoc {
 public:
  // Alignment (bits 0 to 2) and styles of a block.
  enum : DWORD {
    kAlignNone = 0,
    kAlignCenter = 1,
    kAlignRight = 2,
    kAlignLeft = 4,
    kAlignMask = 7,
    kBold = 0x10,
    kItalic = 0x20,
    kUnderline = 0x40,
  };

  // The attributes of the text being read; what a block copies.
  struct CSMLFontInfo {
    int nSize;  // character height in pixels
    DWORD dwFlags;
    COLORREF crColor;
    std::wstring face;  // empty: the default font's face
  };

  class CSMLTextGroup {
   public:
    class CSMLTextBlock {
     public:
      CSMLTextBlock(const std::wstring& text, const CSMLFontInfo& font) : m_text(text), m_font(font) {}
      const std::wstring& GetText() const { return m_text; }
      DWORD GetFlags() const { return m_font.dwFlags; }
      DWORD GetAlignment() const { return m_font.dwFlags & kAlignMask; }
      int GetSize() const { return m_font.nSize; }
      COLORREF GetColor() const { return m_font.crColor; }
      const std::wstring& GetFace() const { return m_font.face; }

     private:
      std::wstring m_text;
      CSMLFontInfo m_font;
    };

    int GetBlockCount() const { return static_cast<int>(m_blocks.size()); }
    // The alignment bits of the first block that has any; kAlignNone when none has.
    DWORD GetAlignment() const;
    const CSMLTextBlock& GetBlock(int index) const { return m_blocks.at(index); }
    void AddBlock(const std::wstring& text, const CSMLFontInfo& font) { m_blocks.emplace_back(text, font); }

   private:
    std::vector<CSMLTextBlock> m_blocks;
  };

  // A tag's option: name and value.
  struct CSMLTagOption {
    std::wstring name, value;
  };
  // The options of one tag in order; Find compares names case-insensitively and answers the
  // first match, or null.
  class CSMLTagOptionList : public std::vector<CSMLTagOption> {
   public:
    const std::wstring* Find(const wchar_t* name) const;
  };

  // The default font: the system's GUI font until SetDefaultFont.
  CSMLDoc();
  CSMLDoc(const CSMLDoc&) = delete;
  CSMLDoc& operator=(const CSMLDoc&) = delete;

  // Sets the starting size (|lfHeight|) and the default face; before Parse.
  void SetDefaultFont(const LOGFONTW& font) { m_defaultFont = font; }
  const LOGFONTW& GetDefaultFont() const { return m_defaultFont; }

  // Fills the (empty) document from the text; 1.
  BOOL Parse(const std::wstring& text);

  int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
  const CSMLTextGroup& GetGroup(int index) const { return m_groups.at(index); }
  // Any block in any group.
  bool HasBlocks() const;
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  const std::wstring& GetDefaultFace() const { return m_defaultFace; }

 private:
  class Parser;

  std::vector<CSMLTextGroup> m_groups;
  COLORREF m_crBackground;
  std::wstring m_defaultFace;
  LOGFONTW m_defaultFont;
};
