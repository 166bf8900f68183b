#pragma once
// The SkinUI toolkit's one process-wide object: the installed skins and their languages, the
// skin in use, the language table, the font and image caches, the skin file loaders, the live
// skinned windows, the registered messages and the error sink. UI thread only.
//
//   SelectDefaultSkin();                                  // "Default", 2052, at start-up
//   CString title = GetLanguageCString(L"VG.Main.Title");
//   FCObjImage image;
//   GetSkinUIManager()->LoadSkinImage(L"images/logo.bmp", &image);
//
// Skins are folders or ".uiz" packages in <program folder>skin\, completed by entries of the
// same key in <program folder>custom\ (SetSkinFolders chooses other folders).
#include <afx.h>

#include <deque>

#include "FCFileLoaderChain.h"
#include "FCFontCache.h"
#include "FCImageCache.h"
#include "FCSkinInfo.h"
#include "FCSkinUIErrorSink.h"
#include "FCSkinUIMessages.h"
#include "FCStringParser.h"
#include "FCWindowList.h"

class FCSkinUIManager {
 public:
  FCSkinUIManager();
  ~FCSkinUIManager();
  FCSkinUIManager(const FCSkinUIManager&) = delete;
  FCSkinUIManager& operator=(const FCSkinUIManager&) = delete;

  // FindSkin, then ApplySkin of the record found; 0 when no skin is installed.
  BOOL SelectSkin(const _bstr_t& key, int code);
  // The first record of the key and code; else the first record of the key; else the first
  // record of all (in the order the file system listed the entries); null when none.
  FCSkinInfo* FindSkin(const _bstr_t& key, int code);
  // Makes the record current: reopens its loaders, loads its language table, takes its font,
  // reloads every cached image in place and loads its item templates; 0 for a null record.
  BOOL ApplySkin(FCSkinInfo* record);
  // Sets both folders (a backslash is appended when missing) and scans them again; the
  // current skin becomes null. FindSkin and ApplySkin set the program's folders first when no
  // folders were set.
  BOOL SetSkinFolders(LPCWSTR skinFolder, LPCWSTR customFolder);

  // The image of the current skin: the custom loader first, then the skin loader; 0 without a
  // current skin. Image names are relative to the skin entry's root.
  BOOL LoadSkinImage(LPCWSTR name, FCObjImage* image);
  // Translates the menu and its submenus: every item text "#" + key becomes the key's text,
  // command ids and submenus kept. Answers the number of items of the top menu.
  int TranslateMenu(HMENU menu);

  _bstr_t GetSkinFolder() const { return m_skinFolder; }
  _bstr_t GetCustomFolder() const { return m_customFolder; }
  FCSkinInfo* GetCurrentSkin() const { return m_pCurrentSkin; }
  const std::deque<FCSkinInfo>& GetSkinList() const { return m_skins; }
  FCImageCache& GetImageCache() { return m_imageCache; }
  FCFontCache& GetFontCache() { return m_fontCache; }
  FCStringParser& GetStringTable() { return m_strings; }
  FCWindowList& GetWindowList() { return m_windows; }
  const FCSkinUIMessages& GetMessages() const { return m_messages; }
  FCSkinUIErrorSink& GetErrorSink() { return m_errorSink; }

 private:
  void SetDefaultFolders();
  void ScanSkins();
  void ScanSkinFolder(I_FCAttrTree* tree);
  void ScanCustomFolder(I_FCAttrTree* tree);
  // ApplySkin's steps, in their order.
  void OpenSkinLoaders();
  void LoadLanguageStrings();
  void ApplySkinFont();
  void ReloadCachedImages();
  void LoadCustomReg();

  FCSkinUIErrorSink m_errorSink;
  _bstr_t m_skinFolder;
  _bstr_t m_customFolder;
  FCImageCache m_imageCache;
  FCFontCache m_fontCache;
  FCStringParser m_strings;
  FCFileLoaderChain m_loaders;
  FCWindowList m_windows;
  FCSkinUIMessages m_messages;
  FCSkinInfo* m_pCurrentSkin;
  std::deque<FCSkinInfo> m_skins;
  BOOL m_bFoldersSet;
};

// The manager, made at the first call and destroyed at exit.
FCSkinUIManager* GetSkinUIManager();

// SelectSkin on the manager; SelectDefaultSkin selects "Default" with language 2052.
BOOL SelectSkin(const _bstr_t& key, int code);
BOOL SelectDefaultSkin();

// The text of a key (given without "#") in the current language table. A missing key is
// reported on the error sink's missing-string channel and gives an empty text.
_bstr_t GetLanguageString(const _bstr_t& key);
CString GetLanguageCString(const _bstr_t& key);

int TranslateMenu(HMENU menu);

// The shared font for a description (see FCFontCache::GetFontIndirect); the caller does not free it.
CFont* GetCachedFont(const LOGFONTW& font);

BOOL ImageCacheContains(const _bstr_t& name);
FCImageCacheEntry* ImageCacheInsert(const _bstr_t& name, FCObjImage* image);
