/*
 * Finds the installed skins by scanning two folders and switches the toolkit to one of them. The
 * scan turns each usable language of a skin entry into a record holding its loader, and custom
 * entries then complete matching records. Applying a record makes it current and reopens its
 * loaders, from which strings, images and item templates are then read, so those steps depend on
 * that order. The folders are scanned on first need, and the free functions at the end forward to
 * the one shared manager.
 */
#include "FCSkinUIManager.h"

#include <memory>
#include <string>
#include <vector>

#include "FCFileLoaderImpl_Normal.h"
#include "FCFileLoaderImpl_Unzip.h"
#include "FCPanelItem_Factory.h"
#include "ZBProgramPath.h"

namespace {

const int kDefaultSkinCode = 2052;
const wchar_t kLanguageList[] = L"LanguageList.xml";
const wchar_t kLanguageStrings[] = L"/LanguageString.xml";
const wchar_t kCustomReg[] = L"/CustomReg.xml";

// Callers append file patterns and entry names directly to the result. The length is tested first
// so that length - 1 cannot wrap for an empty folder.
_bstr_t WithBackslash(LPCWSTR folder) {
  _bstr_t result(folder ? folder : L"");
  const unsigned length = result.length();
  if (length == 0 || static_cast<const wchar_t*>(result)[length - 1] != L'\\') result += L"\\";
  return result;
}

// Calls `read(clone, entry name, root)` for every entry of the folder, in the order the file
// system lists them, that a loader kind accepts, that opens and whose LanguageList.xml has a
// root. The prototype is opened only to read the list; the clone then takes its state over.
template <typename Read>
void ForEachSkinEntry(FCFileLoaderChain& chain, const _bstr_t& folder, I_FCAttrTree* tree, Read read) {
  CFileFind find;
  BOOL more = find.FindFile(folder + L"*.*");
  while (more) {
    // FindNextFile makes the next entry current and tells whether another follows, so the entry is
    // still handled when the answer is 0.
    more = find.FindNextFile();
    if (find.IsDots()) continue;
    const CString entry = find.GetFileName();
    // Splits at the last dot: "Blue.v2.uiz" gives "Blue.v2" and ".uiz", while a name without a dot
    // is all base with an empty extension.
    const int dot = entry.ReverseFind(L'.');
    const CString base = dot < 0 ? entry : entry.Left(dot);
    const CString extension = dot < 0 ? CString() : entry.Mid(dot);
    I_FCFileLoader* prototype = chain.FindLoader(find.IsDirectory(), base, extension);
    if (!prototype) continue;
    // Sets aside the state the prototype already holds, so that opening this entry does not
    // replace it; it is attached again at the end of the pass.
    const FCFileLoaderState saved = prototype->Detach();
    FCAttrNode root(tree);
    if (prototype->Open(folder, entry) && prototype->LoadAttrTree(kLanguageList, tree) &&
        tree->GetRoot(&root.m_hNode)) {
      I_FCFileLoader* clone = chain.CreateInstance(prototype);
      clone->Attach(prototype->Detach());
      read(clone, entry, root);
      root.Release();
    }
    prototype->Close();
    if (saved) prototype->Attach(saved);
  }
}

// Asks twice: without a buffer, the call gives the length without the terminator, so "#OK" gives 3
// and needs a buffer of 4. An item without text, or a failed call, gives an empty string.
std::wstring MenuItemText(HMENU menu, int position) {
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STRING;
  if (!::GetMenuItemInfoW(menu, position, TRUE, &item) || item.cch == 0) return std::wstring();
  std::vector<wchar_t> text(item.cch + 1);
  item.dwTypeData = text.data();
  ++item.cch;
  return ::GetMenuItemInfoW(menu, position, TRUE, &item) ? std::wstring(text.data()) : std::wstring();
}

// Changes only the text: the command id and the submenu stay. (ModifyMenu with MF_POPUP would
// destroy the submenu it is given back.)
void SetMenuItemText(HMENU menu, int position, const _bstr_t& text) {
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STRING;
  // The structure's pointer is not const, but setting only reads the text. An empty _bstr_t may
  // convert to a null pointer, hence the literal.
  item.dwTypeData = const_cast<wchar_t*>(text.length() ? static_cast<const wchar_t*>(text) : L"");
  ::SetMenuItemInfoW(menu, position, TRUE, &item);
}

// The getter's result is ignored: the value starts as the preset and stays so unless the getter
// writes to it.
_bstr_t AttrString(const FCAttrNode& node, const char* name, const _bstr_t& preset) {
  _bstr_t value = preset;
  node.GetAttrStringA(name, &value);
  return value;
}

int AttrInt(const FCAttrNode& node, const char* name, int preset) {
  int value = preset;
  node.GetAttrIntA(name, &value);
  return value;
}

}  // namespace

FCSkinUIManager* GetSkinUIManager() {
  static FCSkinUIManager manager;
  return &manager;
}

// The string table keeps reporting to the error sink, which is declared before it and so is built
// earlier and destroyed later. No folder is scanned here, which lets SetSkinFolders choose others
// first.
FCSkinUIManager::FCSkinUIManager() : m_strings(&m_errorSink), m_pCurrentSkin(nullptr), m_bFoldersSet(FALSE) {
  m_loaders.Add(new FCFileLoaderImpl_Normal());
  m_loaders.Add(new FCFileLoaderImpl_Unzip());
}

FCSkinUIManager::~FCSkinUIManager() = default;

void FCSkinUIManager::SetDefaultFolders() {
  // The flag is tested rather than the list, so a scan that found no skin is not repeated at every
  // call.
  if (m_bFoldersSet) return;
  const std::wstring program = ZBGetModuleFolder(nullptr);
  SetSkinFolders((program + L"skin").c_str(), (program + L"custom").c_str());
}

BOOL FCSkinUIManager::SetSkinFolders(LPCWSTR skinFolder, LPCWSTR customFolder) {
  m_bFoldersSet = TRUE;
  m_skinFolder = WithBackslash(skinFolder);
  m_customFolder = WithBackslash(customFolder);
  // The current skin points into m_skins, so it is reset before the records go. Pointers callers
  // got from FindSkin end here too. Strings, default font and cached images stay as they are until
  // the next ApplySkin.
  m_pCurrentSkin = nullptr;
  m_skins.clear();
  ScanSkins();
  return TRUE;
}

// The skin folder must come first, because the custom scan only completes records that already
// exist. Both scans reuse one tree.
void FCSkinUIManager::ScanSkins() {
  FCAttrTreePtr tree(CreateAttrTree());
  if (!tree) return;
  ScanSkinFolder(tree.get());
  ScanCustomFolder(tree.get());
}

void FCSkinUIManager::ScanSkinFolder(I_FCAttrTree* tree) {
  ForEachSkinEntry(m_loaders, m_skinFolder, tree,
                   [this](I_FCFileLoader* loader, LPCWSTR entry, const FCAttrNode& list) {
                     ForEachChildElement(list, [&](const FCAttrNode& language) {
                       FCSkinInfo record;
                       record.skinEntry = entry;
                       record.pSkinLoader = loader;
                       record.key = AttrString(language, "key", record.key);
                       record.code = AttrInt(language, "code", record.code);
                       record.file = AttrString(language, "file", record.file);
                       record.name = AttrString(language, "name", record.name);
                       record.langName = AttrString(language, "lang_name", record.langName);
                       record.fontName = AttrString(language, "font_name", record.fontName);
                       record.fontPx = AttrInt(language, "font_px", record.fontPx);
                       // A missing code reads as 0 and drops the language, so no record carries
                       // the value that means "every language" in a custom list.
                       if (record.code != 0 && record.key.length() && record.file.length()) m_skins.push_back(record);
                     });
                   });
}

// Each record is completed at most once, by the first custom child that matches it; a child
// with code 0 completes every record of its key that is still open.
void FCSkinUIManager::ScanCustomFolder(I_FCAttrTree* tree) {
  // Pointers to the records still to be completed; they stay valid because m_skins does not change
  // during the scan.
  std::vector<FCSkinInfo*> open;
  for (FCSkinInfo& record : m_skins) open.push_back(&record);
  ForEachSkinEntry(m_loaders, m_customFolder, tree,
                   [&open](I_FCFileLoader* loader, LPCWSTR entry, const FCAttrNode& list) {
                     ForEachChildElement(list, [&](const FCAttrNode& language) {
                       const _bstr_t key = AttrString(language, "key", L"");
                       const int code = AttrInt(language, "code", 0);
                       const _bstr_t file = AttrString(language, "file", L"");
                       if (!key.length() || !file.length()) return;
                       // Runs backwards because erasing moves only the later elements, which were
                       // already visited. With three open records i takes 2, 1, 0, and the test
                       // before the decrement stops it from wrapping.
                       for (size_t i = open.size(); i-- > 0;) {
                         FCSkinInfo* record = open[i];
                         // With "Default" open for 2052 and 1033, a child of code 1033 completes
                         // only the second, and one of code 0 completes both.
                         if (record->key != key || (code != 0 && record->code != code)) continue;
                         record->customEntry = entry;
                         record->customFile = file;
                         record->pCustomLoader = loader;
                         open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                       }
                     });
                   });
}

// With records A/2052, B/1033 and B/2052, asking for B/1028 gives B/1033, and asking for C gives
// A/2052.
FCSkinInfo* FCSkinUIManager::FindSkin(const _bstr_t& key, int code) {
  SetDefaultFolders();
  if (m_skins.empty()) return nullptr;
  FCSkinInfo* sameKey = nullptr;
  for (FCSkinInfo& record : m_skins) {
    if (record.key != key) continue;
    if (record.code == code) return &record;
    if (!sameKey) sameKey = &record;
  }
  return sameKey ? sameKey : &m_skins.front();
}

BOOL FCSkinUIManager::SelectSkin(const _bstr_t& key, int code) {
  FCSkinInfo* record = FindSkin(key, code);
  return record && ApplySkin(record);
}

// The record must be one from m_skins, since its address is kept and not a copy. The result tells
// only that a record was given; the outcome of the single steps is not passed on.
BOOL FCSkinUIManager::ApplySkin(FCSkinInfo* record) {
  SetDefaultFolders();
  if (!record) return FALSE;
  m_pCurrentSkin = record;
  OpenSkinLoaders();
  LoadLanguageStrings();
  ApplySkinFont();
  ReloadCachedImages();
  LoadCustomReg();
  return TRUE;
}

void FCSkinUIManager::OpenSkinLoaders() {
  FCSkinInfo& skin = *m_pCurrentSkin;
  // The scan handed its open state to this loader, so it is closed before being opened again.
  skin.pSkinLoader->Close();
  skin.pSkinLoader->Open(m_skinFolder, skin.skinEntry);
  if (skin.pCustomLoader) {
    skin.pCustomLoader->Close();
    skin.pCustomLoader->Open(m_customFolder, skin.customEntry);
  }
}

void FCSkinUIManager::LoadLanguageStrings() {
  const FCSkinInfo& skin = *m_pCurrentSkin;
  // Cleared before anything can fail, so no text of the previous skin survives. The custom strings
  // go into the same table after the skin's own.
  m_strings.Clear();
  FCAttrTreePtr tree(CreateAttrTree());
  if (!tree) return;
  if (skin.pSkinLoader->LoadAttrTree(skin.file + kLanguageStrings, tree.get())) m_strings.Load(tree.get());
  if (skin.pCustomLoader && skin.pCustomLoader->LoadAttrTree(skin.customFile + kLanguageStrings, tree.get()))
    m_strings.Load(tree.get());
}

void FCSkinUIManager::ApplySkinFont() {
  const FCSkinInfo& skin = *m_pCurrentSkin;
  m_fontCache.SetDefaultFont(m_fontCache.GetFont(skin.fontName, skin.fontPx, FW_NORMAL, FALSE, FALSE, DEFAULT_CHARSET));
}

void FCSkinUIManager::ReloadCachedImages() {
  m_imageCache.PurgeSubBlocks();
  // Each reload goes through LoadSkinImage, so the new skin must already be current and its
  // loaders open.
  m_imageCache.ReloadImages([this](LPCWSTR name, FCObjImage* image) { return LoadSkinImage(name, image); });
}

void FCSkinUIManager::LoadCustomReg() {
  const FCSkinInfo& skin = *m_pCurrentSkin;
  FCPanelItem_Factory* factory = GetPanelItemFactory();
  // The factory lives outside the manager and would otherwise keep the templates of the previous
  // skin.
  factory->ClearTemplates();
  FCAttrTreePtr tree(CreateAttrTree());
  if (!tree) return;
  if (skin.pSkinLoader->LoadAttrTree(skin.file + kCustomReg, tree.get())) factory->LoadTemplates(tree.get());
  if (skin.pCustomLoader && skin.pCustomLoader->LoadAttrTree(skin.customFile + kCustomReg, tree.get()))
    factory->LoadTemplates(tree.get());
}

BOOL FCSkinUIManager::LoadSkinImage(LPCWSTR name, FCObjImage* image) {
  if (!m_pCurrentSkin) return FALSE;
  // A failed custom load falls through to the skin, so a custom entry needs to hold only the
  // images it replaces.
  if (m_pCurrentSkin->pCustomLoader && m_pCurrentSkin->pCustomLoader->LoadImage(name, image)) return TRUE;
  return m_pCurrentSkin->pSkinLoader->LoadImage(name, image);
}

int FCSkinUIManager::TranslateMenu(HMENU menu) {
  const int count = ::GetMenuItemCount(menu);
  // Items are addressed by position, which also reaches those that open a submenu. A failed count
  // is -1, which skips the loop and is answered as 0.
  for (int position = 0; position < count; ++position) {
    const std::wstring text = MenuItemText(menu, position);
    if (LPCWSTR key = FCStringParser::MenuTextKey(text.c_str()))
      SetMenuItemText(menu, position, m_strings.GetString(key));
    if (HMENU submenu = ::GetSubMenu(menu, position)) TranslateMenu(submenu);
  }
  return count < 0 ? 0 : count;
}

BOOL SelectSkin(const _bstr_t& key, int code) { return GetSkinUIManager()->SelectSkin(key, code); }

// When this skin is not installed, FindSkin's fallback selects the first record instead.
BOOL SelectDefaultSkin() { return SelectSkin(L"Default", kDefaultSkinCode); }

_bstr_t GetLanguageString(const _bstr_t& key) { return GetSkinUIManager()->GetStringTable().ParseString(key); }

CString GetLanguageCString(const _bstr_t& key) {
  // The local keeps the characters alive until the CString has copied them.
  const _bstr_t text = GetLanguageString(key);
  return CString(text.length() ? static_cast<const wchar_t*>(text) : L"");
}

int TranslateMenu(HMENU menu) { return GetSkinUIManager()->TranslateMenu(menu); }

CFont* GetCachedFont(const LOGFONTW& font) { return GetSkinUIManager()->GetFontCache().GetFontIndirect(font); }

BOOL ImageCacheContains(const _bstr_t& name) { return GetSkinUIManager()->GetImageCache().Contains(name); }

// Takes ownership of the image, which must come from new and must not be deleted by the caller.
FCImageCacheEntry* ImageCacheInsert(const _bstr_t& name, FCObjImage* image) {
  return GetSkinUIManager()->GetImageCache().Insert(name, std::unique_ptr<FCObjImage>(image));
}
