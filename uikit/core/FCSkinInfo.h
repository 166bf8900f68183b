#pragma once
// One language of an installed skin, as LanguageList.xml describes it. Copies share the
// strings and the loaders; the loaders belong to the manager's loader chain, and every record
// of one skin entry shares one skin loader.
#include <comutil.h>

class I_FCFileLoader;

struct FCSkinInfo {
  _bstr_t key{L""};                   // the skin's name ("key")
  _bstr_t skinEntry{L""};             // the folder or package in the skin folder, with its extension
  _bstr_t customEntry;                // the folder or package in the custom folder that completes it; null when none
  int code = 0;                       // language identifier ("code"), 2052 for Simplified Chinese
  _bstr_t file{L""};                  // the entry's sub-folder of this language ("file")
  _bstr_t customFile{L""};            // the same inside the custom entry; empty when none
  _bstr_t name{L""};                  // display name of the skin
  _bstr_t langName{L""};              // display name of the language ("lang_name")
  _bstr_t fontName{L"\u5B8B\u4F53"};  // default font face ("font_name"), 宋体 unless given
  int fontPx = 12;                    // its pixel height ("font_px")
  I_FCFileLoader* pSkinLoader = nullptr;
  I_FCFileLoader* pCustomLoader = nullptr;  // null when no custom entry completes the skin
};
