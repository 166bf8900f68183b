// The markup language as a table of texts and the documents they give, each document written
// as its lines ("|" between them) of blocks ("text{flags,size,colour,face}", "," between them):
// blocks and styles, body on and off, "%XX" decoding, leading spaces, headings and "</h>",
// the font stack, colours, faces, line breaks, and tags or options the text ends inside.
// System colours and stock-font faces differ between systems, so they are read at run time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CSMLDoc.h"

namespace {

const int kDefaultSize = 13;
const wchar_t kDefaultFace[] = L"Test Face";

std::wstring Hex(COLORREF colour) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%06lX", static_cast<unsigned long>(colour));
  return text;
}

std::wstring TextColour() { return Hex(::GetSysColor(COLOR_WINDOWTEXT)); }

std::wstring StockFace(int object) {
  LOGFONTW font = {};
  ::GetObjectW(::GetStockObject(object), sizeof(font), &font);
  return font.lfFaceName;
}

// "text{flags,size,colour,face}" with flags in hexadecimal and the colour as a COLORREF.
std::wstring Block(const std::wstring& text, unsigned flags = 0, int size = kDefaultSize,
                   const std::wstring& colour = TextColour(), const std::wstring& face = L"") {
  wchar_t head[32];
  std::swprintf(head, 32, L"{%X,%d,", flags, size);
  return text + head + colour + L"," + face + L"}";
}

LOGFONTW DefaultFont() {
  LOGFONTW font = {};
  font.lfHeight = -kDefaultSize;
  ::lstrcpynW(font.lfFaceName, kDefaultFace, LF_FACESIZE);
  return font;
}

std::wstring Describe(const CSMLDoc& doc) {
  std::wstring out;
  for (int g = 0; g < doc.GetGroupCount(); ++g) {
    if (g) out += L"|";
    const CSMLDoc::CSMLTextGroup& group = doc.GetGroup(g);
    for (int b = 0; b < group.GetBlockCount(); ++b) {
      const CSMLDoc::CSMLTextGroup::CSMLTextBlock& block = group.GetBlock(b);
      if (b) out += L",";
      out += Block(block.GetText(), block.GetFlags(), block.GetSize(), Hex(block.GetColor()), block.GetFace());
    }
  }
  return out;
}

std::wstring Parse(const std::wstring& text) {
  CSMLDoc doc;
  doc.SetDefaultFont(DefaultFont());
  EXPECT_EQ(TRUE, doc.Parse(text));
  return Describe(doc);
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

struct Case {
  const wchar_t* markup;
  std::wstring expected;
};

void ExpectTable(const Case* cases, size_t count) {
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(Narrow(cases[i].expected), Narrow(Parse(cases[i].markup))) << "markup: " << Narrow(cases[i].markup);
}

const COLORREF kRed = RGB(0xFF, 0, 0), kGreen = RGB(0, 0xFF, 0), kBlue = RGB(0, 0, 0xFF);

TEST(Markup, BlocksStylesAndTheBody) {
  const Case cases[] = {
      {L"a<b>b</b>c", Block(L"a") + L"," + Block(L"b", 0x10) + L"," + Block(L"c")},
      {L"<B><I><U>x</U></I></B>y", Block(L"x", 0x70) + L"," + Block(L"y")},
      {L"<i>a</I>", Block(L"a", 0x20)},
      {L"<center>a<right>b</right>c<left>d</left>", Block(L"a", 1) + L"," + Block(L"b", 2) + L"," + Block(L"c") + L"," + Block(L"d", 4)},
      {L"<b><center>a</center></b>", Block(L"a", 0x11)},
      {L"before<body>in</body>after<body>again", Block(L"before") + L"," + Block(L"in") + L"," + Block(L"again")},
      // While the body is closed no other tag counts: the bold never started.
      {L"</body><b>lost<body>x", Block(L"x")},
      {L"<unknown attr=1>a</unknown>", Block(L"a")},
      {L"", L""},
  };
  ExpectTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Markup, PercentCodesAndLeadingSpaces) {
  const Case cases[] = {
      {L"%3Cb%3e", Block(L"<b>")},
      {L"a%0Ab", Block(L"ab")},  // a control code gives nothing
      {L"a%80b%7f", Block(L"ab\x7F")},
      {L"a%zyb", Block(L"ayb")},   // "%" and the letter after it are dropped
      {L"a%4gb", Block(L"ab")},    // "%", one digit, and the next character
      {L"a%", Block(L"a")},        // at the end of the text
      {L"a%4", Block(L"a")},
      {L"a%4<b>c", Block(L"a") + L"," + Block(L"c", 0x10)},  // at the end of a run
      {L"%", L""},
      {L"   a<b> b</b>", Block(L"a") + L"," + Block(L" b", 0x10)},
      {L"  <b>  a</b>", Block(L"a", 0x10)},  // the line still had no block
      {L"x<br>  y", Block(L"x") + L"|" + Block(L"y")},
      {L"   ", L""},
      {L"a\r\nb", Block(L"a\r\nb")},
  };
  ExpectTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Markup, HeadingsAndTheFontStack) {
  const Case cases[] = {
      {L"<h1>a</h1>b</h>c", Block(L"a", 0, 8) + L"," + Block(L"b", 0, 8) + L"," + Block(L"c")},
      {L"<h2>a</h><h3>b</h><h4>c</h><h5>d</h>", Block(L"a", 0, 10) + L"," + Block(L"b", 0, 12) + L"," + Block(L"c", 0, 14) + L"," + Block(L"d", 0, 18)},
      {L"<h5 color=#0000FF size=40>a</h>", Block(L"a", 0, 18, Hex(kBlue))},
      {L"<font size=20><font size=30>a</font>b</font>c", Block(L"a", 0, 30) + L"," + Block(L"b", 0, 20) + L"," + Block(L"c")},
      // "</h>" and "</font>" both pop, whichever pushed.
      {L"<font size=20><h1>a</font>b</h>c", Block(L"a", 0, 8) + L"," + Block(L"b", 0, 20) + L"," + Block(L"c")},
      {L"</font></h>a", Block(L"a")},
      {L"<font size=7px>a</font><font size=x>b", Block(L"a", 0, 7) + L"," + Block(L"b", 0, 0)},
      {L"<font size=99999999999999>a", Block(L"a", 0, 2147483647)},
      // The pop restores the styles that the push saved as well.
      {L"<font size=20><b>a</font>b", Block(L"a", 0x10, 20) + L"," + Block(L"b")},
  };
  ExpectTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Markup, ColoursAndFaces) {
  const std::wstring highlight = Hex(::GetSysColor(COLOR_HIGHLIGHT)), face = Hex(::GetSysColor(COLOR_BTNFACE));
  const Case cases[] = {
      {L"<font color=#FF0000>a", Block(L"a", 0, kDefaultSize, Hex(kRed))},
      {L"<font color=00FF00>a", Block(L"a", 0, kDefaultSize, Hex(kGreen))},
      {L"<font color=\"  #0000ffxyz\">a", Block(L"a", 0, kDefaultSize, Hex(kBlue))},
      {L"<font color=ABC>a", Block(L"a")},
      {L"<font color=#12345G>a", Block(L"a")},
      {L"<font color=COLOR_HIGHLIGHT>a", Block(L"a", 0, kDefaultSize, highlight)},
      {L"<font color=color_3dface>a", Block(L"a", 0, kDefaultSize, face)},
      {L"<font color=COLOR_NOSUCH>a", Block(L"a")},
      {L"<font COLOR=#FF0000 color=#0000FF>a", Block(L"a", 0, kDefaultSize, Hex(kRed))},  // the first one
      {L"<font face=default_gui_font>a", Block(L"a", 0, kDefaultSize, TextColour(), StockFace(DEFAULT_GUI_FONT))},
      {L"<font face=SYSTEM_FIXED_FONT>a", Block(L"a", 0, kDefaultSize, TextColour(), StockFace(SYSTEM_FIXED_FONT))},
      {L"<font face=\"Some Face\">a", Block(L"a", 0, kDefaultSize, TextColour(), L"Some Face")},
      {L"<font face=\"\r\nA\r\nB \nC\">a", Block(L"a", 0, kDefaultSize, TextColour(), L"A B C")},
      {L"<h2 face=Mono>a</h>b", Block(L"a", 0, 10, TextColour(), L"Mono") + L"," + Block(L"b")},
  };
  ExpectTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Markup, LineBreaks) {
  const Case cases[] = {
      {L"a<br>", Block(L"a")},
      {L"a<br><br>b", Block(L"a") + L"||" + Block(L"b")},
      {L"<br>a", L"|" + Block(L"a")},
      {L"a</br>b", Block(L"a") + L"|" + Block(L"b")},
      {L"a<BR >b", Block(L"a") + L"|" + Block(L"b")},
      {L"<b>a<br>b", Block(L"a", 0x10) + L"|" + Block(L"b", 0x10)},
  };
  ExpectTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Markup, TagsAndOptionsTheTextEndsInside) {
  const Case cases[] = {
      {L"a<font color=#FF0000", Block(L"a")},
      {L"a<b", Block(L"a")},
      {L"a<", Block(L"a")},
      {L"a<font face=\"x>b", Block(L"a")},             // an open quote runs to the end
      {L"a<font face=\"x>y\" size=20>b", Block(L"a") + L"," + Block(L"b", 0, 20, TextColour(), L"x>y")},
      {L"<font 123 -- ## >a", Block(L"a")},            // options without a letter end the list
      {L"<font ==== size=25 ==>a", Block(L"a", 0, 25)},
      {L"<font size = 21 color>a", Block(L"a", 0, 21)},
      {L"<font size=", L""},
      {L"< b>a", Block(L"a", 0x10)},
      {L"<\"b\">a", Block(L"a", 0x10)},
  };
  ExpectTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(Markup, TheBodySetsTheDocumentsBackgroundAndFace) {
  CSMLDoc plain;
  plain.SetDefaultFont(DefaultFont());
  plain.Parse(L"x");
  EXPECT_EQ(::GetSysColor(COLOR_WINDOW), plain.GetBackgroundColor());
  EXPECT_EQ(std::wstring(kDefaultFace), plain.GetDefaultFace());

  CSMLDoc doc;
  doc.SetDefaultFont(DefaultFont());
  doc.Parse(L"<body bgcolor=#102030 face=Other>x</body><body>y");
  EXPECT_EQ(RGB(0x10, 0x20, 0x30), doc.GetBackgroundColor());
  // The second body has no face: back to the default font's.
  EXPECT_EQ(std::wstring(kDefaultFace), doc.GetDefaultFace());
  EXPECT_EQ(Block(L"x") + L"," + Block(L"y"), Describe(doc));
}

TEST(Markup, ALineTakesTheAlignmentOfItsFirstAlignedBlock) {
  CSMLDoc doc;
  doc.Parse(L"a<center>b</center><right>c<br>d<br><left>e");
  ASSERT_EQ(3, doc.GetGroupCount());
  EXPECT_EQ(static_cast<DWORD>(CSMLDoc::kAlignCenter), doc.GetGroup(0).GetAlignment());
  EXPECT_EQ(static_cast<DWORD>(CSMLDoc::kAlignRight), doc.GetGroup(1).GetAlignment());
  EXPECT_EQ(static_cast<DWORD>(CSMLDoc::kAlignLeft), doc.GetGroup(2).GetAlignment());
  CSMLDoc none;
  none.Parse(L"plain");
  EXPECT_EQ(static_cast<DWORD>(CSMLDoc::kAlignNone), none.GetGroup(0).GetAlignment());
}

}  // namespace
