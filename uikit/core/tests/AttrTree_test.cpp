// The attribute tree over TinyXML: how the document's code page is found, the element walk,
// attribute reading, and the printed XML's two-call protocol.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FCAttrTreeImpl_TinyXML.h"
#include "FCTextConvert.h"
#include "Samples.h"

using uikittest::SamplePath;
using uikittest::Wide;

namespace {

FCAttrTreePtr NewTree() { return FCAttrTreePtr(CreateAttrTree()); }

// Code page 0 leaves the detection to the tree. The cast is needed because the record's text
// pointer is not const: GetXml also prints through it.
BOOL ParseNarrow(I_FCAttrTree* tree, const char* text, UINT codePage = 0) {
  FCMemorySource source = {const_cast<char*>(text), FALSE, codePage};
  return tree->Load(FC_ATTRTREE_MEMORY, &source);
}

// GetCodePage belongs to the TinyXML class, not the interface, and static_cast checks nothing at
// run time, so only trees of that class may come here.
UINT CodePageOf(I_FCAttrTree* tree) { return static_cast<FCAttrTreeImpl_TinyXML*>(tree)->GetCodePage(); }

// The attribute and the text of <t> in the generated encoding cases.
void ExpectCaseText(I_FCAttrTree* tree, const std::string& file) {
  FCAttrNode node(tree);
  // A failed ASSERT leaves only this helper; the calling test goes on with its next step.
  ASSERT_TRUE(tree->GetRoot(&node.m_hNode)) << file;
  ASSERT_TRUE(node.MoveToFirstChild()) << file;
  _bstr_t value, text;
  ASSERT_TRUE(node.GetAttrString(L"v", &value)) << file;
  ASSERT_TRUE(node.GetText(&text)) << file;
  EXPECT_EQ(std::wstring(value), Wide("扫描设置")) << file;
  EXPECT_EQ(std::wstring(text), Wide("扫描设置")) << file;
}

}  // namespace

// The ANSI code page is GBK (936) in the test prefix, so GBK documents read intact through it.
TEST(AttrTree, FindsTheCodePageAsTinyXmlDetectsTheEncoding) {
  ASSERT_EQ(::GetACP(), 936u);
  const struct {
    const char* file;
    UINT codePage;
  } cases[] = {
      {"decl_utf8.xml", CP_UTF8}, {"decl_utf8_lower.xml", CP_UTF8}, {"decl_no_encoding.xml", CP_UTF8},
      {"bom.xml", CP_UTF8},       {"gbk_plain.xml", CP_ACP},        {"gbk_declared.xml", CP_ACP},
  };
  for (const auto& c : cases) {
    // Copying the name char by char into wide characters is enough because the file names are
    // ASCII.
    const std::wstring path = SamplePath(L"xml/") + std::wstring(c.file, c.file + strlen(c.file));
    FCAttrTreePtr fromFile = NewTree();
    ASSERT_TRUE(fromFile->Load(FC_ATTRTREE_FILE, path.c_str())) << c.file;
    EXPECT_EQ(CodePageOf(fromFile.get()), c.codePage) << c.file;
    ExpectCaseText(fromFile.get(), c.file);

    // The same bytes from memory, without a code page, detect the same way.
    const std::string bytes = uikittest::ReadFileBytes(path);
    FCAttrTreePtr fromMemory = NewTree();
    ASSERT_TRUE(ParseNarrow(fromMemory.get(), bytes.c_str())) << c.file;
    EXPECT_EQ(CodePageOf(fromMemory.get()), c.codePage) << c.file;
    ExpectCaseText(fromMemory.get(), c.file);
  }
}

TEST(AttrTree, MemorySourcesInUtf8AndUtf16) {
  FCAttrTreePtr tree = NewTree();
  const std::string utf8 = "<r><t v=\"扫描设置\">扫描设置</t></r>";  // no declaration
  ASSERT_TRUE(ParseNarrow(tree.get(), utf8.c_str(), CP_UTF8));
  EXPECT_EQ(CodePageOf(tree.get()), static_cast<UINT>(CP_UTF8));
  ExpectCaseText(tree.get(), "utf-8 source");

  const std::wstring wide = Wide(utf8.c_str());
  // No code page is given with the wide text, yet the tree is expected to report UTF-8 and to
  // return the characters unchanged.
  FCMemorySource source = {const_cast<wchar_t*>(wide.c_str()), TRUE, 0};
  ASSERT_TRUE(tree->Load(FC_ATTRTREE_MEMORY, &source));
  EXPECT_EQ(CodePageOf(tree.get()), static_cast<UINT>(CP_UTF8));
  ExpectCaseText(tree.get(), "utf-16 source");
}

TEST(AttrTree, LoadFailures) {
  FCAttrTreePtr tree = NewTree();
  EXPECT_FALSE(tree->Load(FC_ATTRTREE_FILE, SamplePath(L"xml/missing.xml").c_str()));
  EXPECT_FALSE(tree->Load(FC_ATTRTREE_FILE, nullptr));
  // The path is one that loads in the first test, so the failure must come from the source kind 2.
  EXPECT_FALSE(tree->Load(2, SamplePath(L"xml/bom.xml").c_str()));
  // The unclosed <t> makes the parse fail; the checks after it require that no root remains to be
  // read.
  EXPECT_FALSE(ParseNarrow(tree.get(), "<r><t></r>"));
  FCNodeHandle root = 0;
  EXPECT_FALSE(tree->GetRoot(&root));
  EXPECT_EQ(root, 0u);
  EXPECT_FALSE(ParseNarrow(tree.get(), ""));
  // Passing null must do nothing; getting past this call is the check.
  DeleteAttrTree(nullptr);
}

TEST(AttrTree, WalksElementsOnly) {
  FCAttrTreePtr tree = NewTree();
  ASSERT_TRUE(ParseNarrow(tree.get(), "<?xml version=\"1.0\"?><!-- c --><r>text<!-- c --><a/>tail<b><c/></b><d/></r>"));
  FCAttrNode node(tree.get());
  ASSERT_TRUE(tree->GetRoot(&node.m_hNode));
  ASSERT_TRUE(node.MoveToFirstChild());
  std::vector<std::wstring> names;
  // The cursor already stands on the first child, so the name is read before each move. <c> lies
  // inside <b> and must not appear among the names.
  do {
    _bstr_t name;
    ASSERT_TRUE(tree->GetName(node.m_hNode, &name));
    names.push_back(static_cast<const wchar_t*>(name));
  } while (node.MoveToNextSibling());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b", L"d"}));
  // At the end the cursor keeps its last node.
  _bstr_t last;
  ASSERT_TRUE(tree->GetName(node.m_hNode, &last));
  EXPECT_EQ(std::wstring(last), L"d");
  node.Release();
  EXPECT_EQ(node.m_hNode, 0u);

  // A root whose children are only comments and text has no first child element.
  ASSERT_TRUE(ParseNarrow(tree.get(), "<r>text<!-- only a comment --></r>"));
  FCAttrNode root(tree.get());
  ASSERT_TRUE(tree->GetRoot(&root.m_hNode));
  FCAttrNode child;
  EXPECT_FALSE(root.GetFirstChild(&child));
  // A failed GetFirstChild leaves the child node detached, without a tree.
  EXPECT_EQ(child.m_pTree, nullptr);
  _bstr_t text;
  EXPECT_TRUE(root.GetText(&text));
  EXPECT_EQ(std::wstring(text), L"text");
  ASSERT_TRUE(ParseNarrow(tree.get(), "<r><a/></r>"));
  // The root is fetched again after each Load, as the earlier handle belongs to the document that
  // was replaced.
  ASSERT_TRUE(tree->GetRoot(&root.m_hNode));
  EXPECT_FALSE(root.GetText(&text)) << "an element without text content";
}

TEST(AttrTree, ReadsAttributesAsIntegersAndTexts) {
  FCAttrTreePtr tree = NewTree();
  ASSERT_TRUE(
      ParseNarrow(tree.get(), "<r n=\"42\" neg=\"-7\" px=\"12px\" word=\"px\" hex=\"0x10\" s=\" x \"/>", CP_UTF8));
  FCAttrNode node(tree.get());
  ASSERT_TRUE(tree->GetRoot(&node.m_hNode));
  // "found" tells that the attribute exists, not that it is a number: "12px" gives 12, "px" gives
  // 0, and "0x10" stops at the x and gives 0, all of them found.
  const struct {
    const char* name;
    BOOL found;
    int value;
  } cases[] = {{"n", TRUE, 42},   {"neg", TRUE, -7}, {"px", TRUE, 12},
               {"word", TRUE, 0}, {"hex", TRUE, 0},  {"missing", FALSE, 99}};
  for (const auto& c : cases) {
    // Starting at 99 shows that a missing attribute leaves the caller's value alone.
    int wide = 99, narrow = 99;
    const std::wstring name(c.name, c.name + strlen(c.name));
    EXPECT_EQ(node.GetAttrInt(name.c_str(), &wide), c.found) << c.name;
    EXPECT_EQ(node.GetAttrIntA(c.name, &narrow), c.found) << c.name;
    EXPECT_EQ(wide, c.value) << c.name;
    EXPECT_EQ(narrow, c.value) << c.name;
  }
  _bstr_t text(L"preset");
  EXPECT_FALSE(node.GetAttrString(L"missing", &text));
  EXPECT_EQ(std::wstring(text), L"preset");
  EXPECT_TRUE(FCAttrAccessor(&node).GetString(L"s", &text));
  EXPECT_EQ(std::wstring(text), L" x ");
  // The accessors under the readers: by wide and by narrow name; no node answers 0.
  EXPECT_TRUE(AttrNodeGetAttribA(&node, "n", &text));
  EXPECT_EQ(std::wstring(text), L"42");
  EXPECT_TRUE(AttrNodeGetAttribW(&node, L"neg", &text));
  EXPECT_EQ(std::wstring(text), L"-7");
  EXPECT_FALSE(AttrNodeGetAttribW(nullptr, L"n", &text));
  const FCAttrNode detached;
  EXPECT_FALSE(AttrNodeGetAttribA(&detached, "n", &text));
  // Still the value read two calls earlier: neither failed read wrote to the text.
  EXPECT_EQ(std::wstring(text), L"-7");
}

TEST(AttrTree, EnumeratesAttributesInDocumentOrder) {
  FCAttrTreePtr tree = NewTree();
  // The names stand out of alphabetical order, so a tree that sorted them would fail; c has an
  // empty value and must still be listed.
  ASSERT_TRUE(ParseNarrow(tree.get(), "<r b=\"1\" a=\"扫描\" c=\"\"/>", CP_UTF8));
  FCNodeHandle root = 0;
  ASSERT_TRUE(tree->GetRoot(&root));
  FCAttribHandle attribute = 0;
  ASSERT_TRUE(tree->GetFirstAttribute(root, &attribute));
  std::vector<std::wstring> seen;
  do {
    _bstr_t name, value;
    ASSERT_TRUE(tree->GetAttributeNameValue(attribute, &name, &value));
    seen.push_back(std::wstring(name) + L"=" + std::wstring(value, value.length()));
  } while (tree->GetNextAttribute(&attribute));
  tree->ReleaseAttribute(attribute);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"b=1", Wide("a=扫描"), L"c="}));

  ASSERT_TRUE(ParseNarrow(tree.get(), "<r/>"));
  ASSERT_TRUE(tree->GetRoot(&root));
  FCAttribHandle none = 0;
  EXPECT_FALSE(tree->GetFirstAttribute(root, &none));
  EXPECT_EQ(none, 0u);
}

TEST(AttrTree, GetXmlTellsTheSizeThenPrints) {
  FCAttrTreePtr tree = NewTree();
  ASSERT_TRUE(tree->Load(FC_ATTRTREE_FILE, SamplePath(L"xml/gbk_plain.xml").c_str()));
  FCNodeHandle node = 0;
  ASSERT_TRUE(tree->GetRoot(&node));
  ASSERT_TRUE(tree->GetFirstChild(node, &node));

  UINT size = 0;
  // The wrong flag and code page are deliberate: the checks for FALSE and CP_ACP below pass only
  // if GetXml writes both fields.
  FCMemorySource xml = {nullptr, TRUE, 99};
  EXPECT_FALSE(tree->GetXml(node, &xml, &size));
  ASSERT_GT(size, 1u);
  // Filled with 'x', so that the zero found at the end must have been written by GetXml.
  std::vector<char> buffer(size, 'x');
  xml.pText = buffer.data();
  // One byte too few must be refused, with the needed size written back.
  UINT small = size - 1;
  EXPECT_FALSE(tree->GetXml(node, &xml, &small));
  EXPECT_EQ(small, size);
  ASSERT_TRUE(tree->GetXml(node, &xml, &size));
  EXPECT_EQ(buffer.back(), '\0');
  // Equality means that the size counts the terminator and that no zero comes earlier in the text.
  EXPECT_EQ(strlen(buffer.data()) + 1, size);
  EXPECT_FALSE(xml.bWide);
  EXPECT_EQ(xml.nCodePage, static_cast<UINT>(CP_ACP));
  EXPECT_EQ(xml.pText, buffer.data());

  // The printed element parses again to the same text.
  FCAttrTreePtr again = NewTree();
  // The record that GetXml filled serves as the source unchanged, so the buffer must live until
  // this Load is done.
  ASSERT_TRUE(again->Load(FC_ATTRTREE_MEMORY, &xml));
  FCAttrNode printed(again.get());
  ASSERT_TRUE(again->GetRoot(&printed.m_hNode));
  _bstr_t value;
  ASSERT_TRUE(printed.GetAttrString(L"v", &value));
  EXPECT_EQ(std::wstring(value), Wide("扫描设置"));
}

// The converted string holds the characters only: exact comparisons with literals hold.
TEST(MultiByteToBstr, CountsNoTerminator) {
  _bstr_t out;
  // Six bytes make two characters of three bytes each. A counted terminator would give length 3,
  // and the comparison below would fail as well, since it takes the length into account.
  MultiByteToBstr(out, "\xE6\x89\xAB\xE6\x8F\x8F", CP_UTF8);
  EXPECT_EQ(out.length(), 2u);
  EXPECT_TRUE(out == _bstr_t(Wide("扫描").c_str()));
  MultiByteToBstr(out, "\xC9\xA8\xC3\xE8", CP_ACP);  // the same in GBK
  EXPECT_TRUE(out == _bstr_t(Wide("扫描").c_str()));
  // The string still holds the two characters from before, so a length of 0 shows that empty and
  // null input overwrite it.
  for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
    MultiByteToBstr(out, empty, CP_UTF8);
    EXPECT_EQ(out.length(), 0u);
    EXPECT_TRUE(out == _bstr_t(L""));
  }
  // The call fails with an error other than a short buffer, so the conversion ends after the first
  // attempt with an empty string.
  MultiByteToBstr(out, "\xFF\xFE", 65000 + 99);  // no such code page
  EXPECT_EQ(out.length(), 0u);
  std::string longText;
  // 1000 characters and the terminator exceed the 256 of the stack buffer, which forces the path
  // that measures first and converts into a string of that size.
  for (int i = 0; i < 1000; ++i) longText += "\xE6\x89\xAB";  // longer than a short text
  MultiByteToBstr(out, longText.c_str(), CP_UTF8);
  ASSERT_EQ(out.length(), 1000u);
  EXPECT_EQ(std::wstring(out), std::wstring(1000, Wide("扫")[0]));
}
