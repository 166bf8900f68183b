// The item factory's template table: CustomReg.xml children as templates, the first
// registration of a name winning, and the parse cache dropped with the templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FCPanelItem_Factory.h"
#include "Samples.h"

using uikittest::SamplePath;
using uikittest::Wide;

namespace {

// Fills a factory from the sample skins' CustomReg.xml files and from literal XML, then checks
// which text each name keeps and what its parse gives. Files are loaded into attribute trees that
// the test owns and hands to the factory, while the trees coming back from ParseTemplate stay with
// the factory. Registration order matters throughout, since a taken name refuses later texts until
// the templates are cleared.
FCAttrTreePtr LoadFile(const std::wstring& path) {
  FCAttrTreePtr tree(CreateAttrTree());
  EXPECT_TRUE(tree->Load(FC_ATTRTREE_FILE, path.c_str())) << path;
  return tree;
}

// Attribute `name` of the root of the template's parse.
std::wstring ParsedAttribute(FCPanelItem_Factory* factory, const wchar_t* templateName, const wchar_t* name) {
  // Goes through the factory's own parse, so each call may also change which template was parsed
  // last. A failed parse, a missing root and a missing attribute all read as "(none)".
  I_FCAttrTree* tree = factory->ParseTemplate(templateName);
  FCAttrNode root(tree);
  _bstr_t value;
  if (!tree || !tree->GetRoot(&root.m_hNode) || !root.GetAttrString(name, &value)) return L"(none)";
  return std::wstring(value, value.length());
}

}  // namespace

TEST(PanelItemFactory, RegistersTheSkinTemplatesFirstOneWinning) {
  FCPanelItem_Factory factory;
  EXPECT_FALSE(factory.LoadTemplates(nullptr));
  FCAttrTreePtr skin = LoadFile(SamplePath(L"full/skin/Default/2052/CustomReg.xml"));
  ASSERT_TRUE(factory.LoadTemplates(skin.get()));
  EXPECT_EQ(factory.GetTemplateCount(), 5u) << "the repeated button_ok is dropped; two list rows";
  const FCPanelItemTemplate* button = factory.FindTemplate(L"button_ok");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->nCodePage, static_cast<UINT>(CP_UTF8));
  EXPECT_NE(button->text.find("width=\"80\""), std::string::npos) << button->text;
  EXPECT_NE(button->text.find("<panel"), std::string::npos) << "with its children: " << button->text;

  // The custom skin's templates come second: its title_bar is hidden by the skin's.
  FCAttrTreePtr custom = LoadFile(SamplePath(L"full/custom/C1/c/CustomReg.xml"));
  ASSERT_TRUE(factory.LoadTemplates(custom.get()));
  // Only status_bar is new, so the count goes from 5 to 6.
  EXPECT_EQ(factory.GetTemplateCount(), 6u);
  EXPECT_EQ(ParsedAttribute(&factory, L"title_bar", L"height"), L"40");
  EXPECT_EQ(ParsedAttribute(&factory, L"title_bar", L"caption"), Wide("标题"));
  EXPECT_EQ(ParsedAttribute(&factory, L"status_bar", L"caption"), Wide("状态"));
  EXPECT_EQ(factory.FindTemplate(L"Button_ok"), nullptr) << "names compare exactly";

  // The custom skin has already taken this name, so a direct registration is refused just like one
  // from a file.
  EXPECT_FALSE(factory.RegisterTemplate(L"status_bar", "<status_bar height=\"1\"/>", 0));
  EXPECT_TRUE(factory.RegisterTemplate(L"new_item", "<new_item height=\"1\"/>", 0));
  EXPECT_FALSE(factory.RegisterTemplate(L"null_text", nullptr, 0));
}

TEST(PanelItemFactory, TheParseCacheIsKeptPerNameAndDroppedWithTheTemplates) {
  FCPanelItem_Factory factory;
  ASSERT_TRUE(factory.RegisterTemplate(L"a", "<a v=\"old\"/>", 0));
  ASSERT_TRUE(factory.RegisterTemplate(L"b", "<b v=\"b\"/>", 0));
  // Registering accepts the unclosed element; the error only comes out when the template is
  // parsed.
  ASSERT_TRUE(factory.RegisterTemplate(L"broken", "<broken>", 0));

  I_FCAttrTree* first = factory.ParseTemplate(L"a");
  ASSERT_NE(first, nullptr);
  FCNodeHandle root = 0;
  ASSERT_TRUE(first->GetRoot(&root));
  EXPECT_EQ(factory.ParseTemplate(L"a"), first);
  FCNodeHandle again = 0;
  first->GetRoot(&again);
  // The root is compared too, because an equal tree pointer would also fit one tree object loaded
  // a second time.
  EXPECT_EQ(again, root) << "the same template twice in a row is parsed once";
  // Switching to b and back to a must give each name its own attribute, not the previous parse.
  EXPECT_EQ(ParsedAttribute(&factory, L"b", L"v"), L"b");
  EXPECT_EQ(ParsedAttribute(&factory, L"a", L"v"), L"old");
  EXPECT_EQ(factory.ParseTemplate(L"unknown"), nullptr);
  EXPECT_EQ(factory.ParseTemplate(L"broken"), nullptr);
  EXPECT_EQ(ParsedAttribute(&factory, L"a", L"v"), L"old") << "parsed again after the failure";

  // A skin change: the next skin's template of the same name is parsed, not the old one.
  factory.ClearTemplates();
  EXPECT_EQ(factory.GetTemplateCount(), 0u);
  // An answer here would mean that the parse outlived its template.
  EXPECT_EQ(factory.ParseTemplate(L"a"), nullptr);
  // After the clearing the name is free again, so the new text is accepted where it would have
  // been refused before.
  ASSERT_TRUE(factory.RegisterTemplate(L"a", "<a v=\"new\"/>", 0));
  EXPECT_EQ(ParsedAttribute(&factory, L"a", L"v"), L"new");
}

TEST(PanelItemFactory, OneFactoryPerProcess) {
  FCPanelItem_Factory* factory = GetPanelItemFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(GetPanelItemFactory(), factory);
}
