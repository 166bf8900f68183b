// The toolkit manager over the generated skins: the scan of the skin and custom folders, the
// selection rules, ApplySkin's steps, skin images through the loaders and menu translation.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "FCFileLoaderImpl_Normal.h"
#include "FCFileLoaderImpl_Unzip.h"
#include "FCPanelItem_Factory.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "ZBProgramPath.h"

using uikittest::Rgb;
using uikittest::SamplePath;
using uikittest::Wide;

namespace {

// Points the manager returned by GetSkinUIManager at one sample root. Tests that go through it
// share that object, so folders, selection, loaded strings and templates carry over from one test
// to the next; call this first to replace the folders. The returned pointer is not owned by the
// caller.
FCSkinUIManager* UseSamples(const wchar_t* root) {
  FCSkinUIManager* manager = GetSkinUIManager();
  const std::wstring folder = SamplePath(root);
  manager->SetSkinFolders((folder + L"\\skin").c_str(), (folder + L"\\custom").c_str());
  return manager;
}

// Passes the length explicitly, so a null _bstr_t, whose length is 0, becomes an empty string. The
// result therefore can't tell null from empty; a check that must do so compares the raw pointer
// instead.
std::wstring Text(const _bstr_t& text) { return std::wstring(text, text.length()); }

// Names the loader by its dynamic type, which shows what the scan made of an entry whatever its
// file name says. Null gives "none", so a missing loader fails a comparison instead of crashing
// it.
const char* LoaderKind(const I_FCFileLoader* loader) {
  if (!loader) return "none";
  if (dynamic_cast<const FCFileLoaderImpl_Normal*>(loader)) return "folder";
  if (dynamic_cast<const FCFileLoaderImpl_Unzip*>(loader)) return "package";
  return "other";
}

// Written with red in the high byte, unlike a COLORREF, where red is the low byte: RGB(0x1E, 0x6F,
// 0xD9) would be 0xD96F1E.
const unsigned kBrand = 0x1E6FD9, kSafe = 0x2E9E5B, kDanger = 0xD93A3A;

// The channel decides what the arguments pointer refers to, so the cast to FCStringMissReport must
// stay behind the check. The last parameter is the pointer given to SetCallback and must be the
// address of a live vector. The reply buffer is left as it came, so the lookup still yields an
// empty text.
void CALLBACK RecordMissingId(int channel, LPCWSTR, void* arguments, void* ids) {
  if (channel == FC_SKINUI_ERROR_MISSING_STRING)
    static_cast<std::vector<std::wstring>*>(ids)->push_back(static_cast<FCStringMissReport*>(arguments)->pszId);
}

}  // namespace

// Records in the order the file system lists the entries: compare as a set, and the order of
// the languages inside one entry.
TEST(SkinManager, ScanTakesTheEntriesThatALoaderReads) {
  FCSkinUIManager* manager = UseSamples(L"full");
  // The set would hide a record listed twice; the separate vector of codes catches both doubling
  // and wrong order for Default.
  std::set<std::tuple<std::wstring, int, std::wstring, std::string>> found;
  std::vector<int> defaultCodes;
  for (const FCSkinInfo& record : manager->GetSkinList()) {
    found.emplace(Text(record.key), record.code, Text(record.skinEntry), LoaderKind(record.pSkinLoader));
    if (record.key == _bstr_t(L"Default")) defaultCodes.push_back(record.code);
  }
  // Key and entry name are independent: FolderUiz comes from an entry called Folder.uiz. That
  // entry is a directory despite its suffix, so it must get the folder loader; the suffix alone
  // does not decide.
  const std::set<std::tuple<std::wstring, int, std::wstring, std::string>> expected = {
      {L"Default", 2052, L"Default", "folder"},      {L"Default", 1033, L"Default", "folder"},
      {L"Pack", 2052, L"Pack.uiz", "package"},       {L"Pack", 1033, L"Pack.uiz", "package"},
      {L"FolderUiz", 2052, L"Folder.uiz", "folder"},
  };
  EXPECT_EQ(found, expected) << "no Caps.UIZ, Empty.uiz, NoList, Bad, nor the language without code";
  EXPECT_EQ(defaultCodes, (std::vector<int>{2052, 1033})) << "document order inside an entry";

  const FCSkinInfo* chinese = manager->FindSkin(L"Default", 2052);
  const FCSkinInfo* english = manager->FindSkin(L"Default", 1033);
  const FCSkinInfo* pack = manager->FindSkin(L"Pack", 2052);
  // Pointer identity matters here: the two languages of Default share one loader object, while
  // Pack has its own.
  EXPECT_EQ(chinese->pSkinLoader, english->pSkinLoader) << "one loader per entry";
  EXPECT_NE(chinese->pSkinLoader, pack->pSkinLoader);
  EXPECT_EQ(Text(chinese->file), L"2052");
  EXPECT_EQ(Text(chinese->name), Wide("默认皮肤"));
  EXPECT_EQ(Text(chinese->langName), Wide("简体中文"));
  EXPECT_EQ(Text(english->langName), L"English");
  EXPECT_EQ(Text(chinese->fontName), Wide("宋体"));
  EXPECT_EQ(chinese->fontPx, 12);
  EXPECT_EQ(manager->GetCurrentSkin(), nullptr) << "scanning applies nothing";
}

// C1 has key Default and code 0: it completes both Default records, and no Pack record.
TEST(SkinManager, CustomEntriesCompleteTheRecordsOfTheirKey) {
  FCSkinUIManager* manager = UseSamples(L"full");
  // Stays null until the first Default record is met. The second Default record is then compared
  // with it, which proves that both share one custom loader, and the check after the loop proves
  // that one was found at all.
  const I_FCFileLoader* customLoader = nullptr;
  for (const FCSkinInfo& record : manager->GetSkinList()) {
    if (record.key == _bstr_t(L"Default")) {
      EXPECT_EQ(Text(record.customEntry), L"C1");
      EXPECT_EQ(Text(record.customFile), L"c");
      EXPECT_STREQ(LoaderKind(record.pCustomLoader), "folder");
      if (customLoader) {
        EXPECT_EQ(record.pCustomLoader, customLoader);
      }
      customLoader = record.pCustomLoader;
    } else {
      // Compares the raw pointer because Text would turn null into an empty string; a record
      // without a custom entry must hold null here.
      EXPECT_EQ(static_cast<const wchar_t*>(record.customEntry), nullptr) << Text(record.key);
      EXPECT_EQ(Text(record.customFile), L"");
      EXPECT_EQ(record.pCustomLoader, nullptr);
    }
  }
  EXPECT_NE(customLoader, nullptr);
  EXPECT_NE(customLoader, manager->FindSkin(L"Default", 2052)->pSkinLoader);
}

// The fallback to the first record follows the file system's order: the root "single" holds
// one skin entry, so its first record is the first of its list.
TEST(SkinManager, SelectionTable) {
  // The key is matched first, with its case, and the code only chooses among that key's records.
  // Default with 9999 falls back to the first Default record, 2052. The key "default" with 1033
  // matches no key and also ends at 2052, although a record with code 1033 exists: a code without
  // its key counts for nothing.
  const struct {
    const wchar_t* root;
    const wchar_t* key;
    int code;
    const wchar_t* foundKey;
    int foundCode;
  } cases[] = {
      {L"single", L"Default", 1033, L"Default", 1033},
      {L"single", L"Default", 2052, L"Default", 2052},
      {L"single", L"Default", 9999, L"Default", 2052},
      {L"single", L"default", 1033, L"Default", 2052},
      {L"single", L"Nope", 1033, L"Default", 2052},
      {L"full", L"Pack", 1033, L"Pack", 1033},
      {L"full", L"Pack", 7, L"Pack", 2052},
      {L"full", L"FolderUiz", 1033, L"FolderUiz", 2052},
  };
  for (const auto& c : cases) {
    // Sets the folders again in each round, so the record must be looked up after this call and
    // not kept from the round before.
    FCSkinUIManager* manager = UseSamples(c.root);
    const FCSkinInfo* record = manager->FindSkin(c.key, c.code);
    ASSERT_NE(record, nullptr) << c.root << " " << c.key << " " << c.code;
    EXPECT_EQ(Text(record->key), c.foundKey) << c.root << " " << c.key << " " << c.code;
    EXPECT_EQ(record->code, c.foundCode) << c.root << " " << c.key << " " << c.code;
    ASSERT_TRUE(SelectSkin(c.key, c.code));
    // Compares addresses, not contents: SelectSkin has to reach the very record FindSkin returned,
    // so the list may not be rebuilt between the two calls.
    EXPECT_EQ(manager->GetCurrentSkin(), record);
  }
}

// With an empty list the lookups give null and the selecting calls give false. Earlier tests in
// the same process may have left a skin applied, so the null current skin also shows that the old
// selection does not survive the change of folders.
TEST(SkinManager, NoSkinsNoSelection) {
  FCSkinUIManager* manager = GetSkinUIManager();
  manager->SetSkinFolders(SamplePath(L"xml").c_str(), SamplePath(L"xml").c_str());  // files only
  EXPECT_TRUE(manager->GetSkinList().empty());
  EXPECT_EQ(manager->FindSkin(L"Default", 2052), nullptr);
  EXPECT_FALSE(SelectDefaultSkin());
  EXPECT_FALSE(manager->ApplySkin(nullptr));
  EXPECT_EQ(manager->GetCurrentSkin(), nullptr);
  FCObjImage image;
  // Without a current skin there is no loader to ask; the call must return false and not follow a
  // null record.
  EXPECT_FALSE(manager->LoadSkinImage(L"images/logo.bmp", &image));
  EXPECT_EQ(Text(manager->GetSkinFolder()), SamplePath(L"xml\\")) << "a backslash appended";
}

// Before any folder was set, the first lookup takes skin\ and custom\ of the program folder.
TEST(SkinManager, DefaultFoldersAreThoseOfTheProgram) {
  // A manager of its own, because the shared one may already have been given folders by another
  // test and would not show the unset state.
  FCSkinUIManager manager;
  EXPECT_EQ(static_cast<const wchar_t*>(manager.GetSkinFolder()), nullptr);
  // Called for its side effect, the filling in of the folders; whether a skin is found there does
  // not matter.
  manager.FindSkin(L"Default", 2052);
  const std::wstring program = ZBGetModuleFolder(nullptr);
  EXPECT_EQ(Text(manager.GetSkinFolder()), program + L"skin\\");
  EXPECT_EQ(Text(manager.GetCustomFolder()), program + L"custom\\");
}

// Applies three skins in a row, since much of what can go wrong is state left behind by the
// previous one: strings, templates and the custom entry's additions must follow the selection.
TEST(SkinManager, ApplySkinLoadsStringsFontAndTemplates) {
  UseSamples(L"full");
  ASSERT_TRUE(SelectDefaultSkin());
  FCSkinUIManager* manager = GetSkinUIManager();
  EXPECT_EQ(Text(GetLanguageString(L"Menu.Scan")), Wide("扫描"));
  EXPECT_EQ(Text(GetLanguageString(L"Menu.Help")), Wide("帮助（自定义）")) << "the custom table's value";
  EXPECT_EQ(std::wstring(GetLanguageCString(L"Menu.About")), Wide("关于"));
  FCPanelItem_Factory* factory = GetPanelItemFactory();
  // Templates and strings settle duplicates in opposite ways. For a string the custom entry's
  // value replaces the skin's, as Menu.Help shows; for a template name that exists already the
  // skin's stays. So 5 + 1 gives 6, and title_bar keeps its height of 40.
  EXPECT_EQ(factory->GetTemplateCount(), 6u) << "five of the skin, one more of the custom entry";
  ASSERT_NE(factory->FindTemplate(L"title_bar"), nullptr);
  EXPECT_NE(factory->FindTemplate(L"title_bar")->text.find("height=\"40\""), std::string::npos) << "the skin's wins";
  LOGFONTW font;
  ASSERT_TRUE(manager->GetFontCache().GetDefaultFont()->GetLogFont(&font));
  EXPECT_EQ(std::wstring(font.lfFaceName), Wide("宋体"));
  // A negative lfHeight asks for the character height, not the cell height, so the record's fontPx
  // of 12 becomes -12.
  EXPECT_EQ(font.lfHeight, -12);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);

  ASSERT_TRUE(SelectSkin(L"Default", 1033));
  EXPECT_EQ(Text(GetLanguageString(L"Menu.Scan")), L"Scan");
  EXPECT_EQ(Text(GetLanguageString(L"Menu.Help")), Wide("帮助（自定义）")) << "code 0 completes every language";

  ASSERT_TRUE(SelectSkin(L"Pack", 2052));
  EXPECT_EQ(Text(GetLanguageString(L"Menu.Help")), Wide("帮助")) << "no custom entry completes Pack";
  EXPECT_EQ(Text(GetLanguageString(L"menu.scan")), Wide("快速扫描"));
  // The count drops from 6 to 5 through the factory pointer fetched before the switch, so applying
  // a skin must empty and refill the same factory, not put another in its place.
  EXPECT_EQ(factory->GetTemplateCount(), 5u) << "the previous skin's templates are gone";
}

// A missing key yields an empty text and one report, in the order of the lookups. The key
// menu.Scan is missing although both Menu.Scan and menu.scan exist.
TEST(SkinManager, MissingKeysAreReportedThroughTheManagersSink) {
  UseSamples(L"full");
  ASSERT_TRUE(SelectDefaultSkin());
  std::vector<std::wstring> ids;
  FCSkinUIErrorSink& sink = GetSkinUIManager()->GetErrorSink();
  sink.SetCallback(&RecordMissingId, &ids);
  sink.EnableChannel(FC_SKINUI_ERROR_MISSING_STRING, TRUE);
  EXPECT_EQ(Text(GetLanguageString(L"No.Such.Key")), L"");
  EXPECT_EQ(Text(GetLanguageString(L"menu.Scan")), L"") << "keys compare with their case";
  // The sink belongs to the shared manager and outlives this test, while ids is a local. Without
  // this reset a later miss would write into a destroyed vector.
  sink.EnableChannel(FC_SKINUI_ERROR_MISSING_STRING, FALSE);
  sink.SetCallback(nullptr, nullptr);
  EXPECT_EQ(ids, (std::vector<std::wstring>{L"No.Such.Key", L"menu.Scan"}));
}

// Images: the custom loader first, then the skin's; inside packages only BMP decodes.
TEST(SkinManager, SkinImagesTable) {
  // The colour tells which loader supplied the picture: logo.bmp is kSafe from the custom entry
  // but kBrand from the skin. For Default, strip3.bmp shows the step on to the skin's loader.
  const struct {
    const wchar_t* key;
    const char* name;
    bool loads;
    unsigned colour;  // of the pixel at (24, 12), when it loads
  } cases[] = {
      {L"Default", "images/logo.bmp", true, kSafe},  // the custom entry's
      {L"Default", "images/strip3.bmp", true, kBrand},
      {L"Default", "images/badge.png", true, kSafe},
      {L"Default", "images/badge.tga", true, 0xE8A33D},
      {L"Default", "images/badge32.bmp", true, kDanger},
      {L"Default", "images/扫描.bmp", false, 0},   // only the package has it
      {L"Pack", "images/logo.bmp", true, kBrand},  // no custom entry: the skin's
      {L"Pack", "images/badge32.bmp", true, kDanger},
      {L"Pack", "images/badge.png", false, 0},  // packages hold BMP only
      {L"Pack", "images/badge.tga", false, 0},
      {L"Pack", "images/扫描.bmp", true, kDanger},  // a GBK entry name
      {L"Pack", "../Default/images/logo.bmp", false, 0},
  };
  UseSamples(L"full");
  for (const auto& c : cases) {
    ASSERT_TRUE(SelectSkin(c.key, 2052));
    // A new image for each row, so a picture left from an earlier row can't pass for a successful
    // load.
    FCObjImage image;
    EXPECT_EQ(GetSkinUIManager()->LoadSkinImage(Wide(c.name).c_str(), &image), c.loads) << c.key << " " << c.name;
    if (c.loads) {
      EXPECT_EQ(Rgb(image, 12, 12), c.colour) << c.key << " " << c.name;
    }
  }
}

// Runs the same bitmap through the folder loader and the package loader, as they must agree on the
// depth and on the alpha byte, which is held in rgbReserved. SkinWindow.cpp relies on a depth of
// 32 to choose alpha drawing.
TEST(SkinManager, ThirtyTwoBitImagesKeepTheirAlpha) {
  UseSamples(L"full");
  for (const wchar_t* key : {L"Default", L"Pack"}) {
    ASSERT_TRUE(SelectSkin(key, 2052));
    FCObjImage image;
    ASSERT_TRUE(GetSkinUIManager()->LoadSkinImage(L"images/badge32.bmp", &image)) << key;
    EXPECT_EQ(image.ColorBits(), 32) << key;
    EXPECT_EQ(image.GetPixelColor(0, 0).rgbReserved, 0) << key << ": outside the disc";
    EXPECT_EQ(image.GetPixelColor(12, 12).rgbReserved, 255) << key << ": inside";
  }
}

TEST(SkinManager, TranslateMenuChangesTextsOnly) {
  UseSamples(L"full");
  ASSERT_TRUE(SelectDefaultSkin());
  // DestroyMenu also destroys attached submenus, so destroying the bar at the end frees the other
  // two; they must not be destroyed separately once attached.
  HMENU bar = ::CreateMenu();
  HMENU file = ::CreatePopupMenu();
  HMENU nested = ::CreatePopupMenu();
  ::AppendMenuW(nested, MF_STRING, 201, L"#menu.scan");
  ::AppendMenuW(file, MF_STRING, 101, L"#Menu.Quick");
  ::AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(nested), L"#Menu.Scan");
  ::AppendMenuW(file, MF_STRING, 102, L"##Menu.Full");  // looked up as "#Menu.Full"
  ::AppendMenuW(file, MF_STRING, 103, L"Plain");
  ::AppendMenuW(file, MF_STRING, 104, L"#");
  ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"#Menu.File");
  ::AppendMenuW(bar, MF_STRING, 105, L"#Menu.Help");

  // The result covers the bar's own two entries and leaves out the seven in the submenus, though
  // those are translated too.
  EXPECT_EQ(TranslateMenu(bar), 2);
  auto text = [](HMENU menu, int position) {
    // Zeroed so that a separator, which has no text to copy, reads as an empty string.
    wchar_t buffer[64] = {};
    ::GetMenuStringW(menu, position, buffer, 64, MF_BYPOSITION);
    return std::wstring(buffer);
  };
  EXPECT_EQ(text(bar, 0), Wide("文件"));
  EXPECT_EQ(text(bar, 1), Wide("帮助（自定义）"));
  EXPECT_EQ(::GetSubMenu(bar, 0), file) << "the submenu is kept";
  EXPECT_EQ(::GetMenuItemID(bar, 1), 105u);
  // Two of the empty texts are failed lookups: "##Menu.Full" asks for the key "#Menu.Full", and
  // "#" asks for the empty key. The one at position 1 is the separator.
  const std::vector<std::wstring> fileTexts = {Wide("快速扫描"), L"", Wide("扫描"), L"", L"Plain", L""};
  // GetMenuItemID returns -1 for an item that opens a submenu and 0 for the separator.
  const std::vector<UINT> fileIds = {101, 0, static_cast<UINT>(-1), 102, 103, 104};
  ASSERT_EQ(::GetMenuItemCount(file), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(text(file, i), fileTexts[i]) << i;
    EXPECT_EQ(::GetMenuItemID(file, i), fileIds[i]) << i;
  }
  EXPECT_EQ(::GetSubMenu(file, 2), nested);
  // Two levels below the bar, so the translation has to descend through submenus of submenus.
  EXPECT_EQ(text(nested, 0), Wide("快速扫描"));
  EXPECT_EQ(::GetMenuItemID(nested, 0), 201u);
  EXPECT_EQ(TranslateMenu(nullptr), 0);
  ::DestroyMenu(bar);
}
