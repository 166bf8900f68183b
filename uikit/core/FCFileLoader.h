#pragma once
// Skin file loaders: one instance reads the files of one skin entry, a folder or a ".uiz" zip
// package. Names are relative to the entry's root, with "/" between a language's sub-folder and
// the file name ("2052/LanguageString.xml"); names that would leave the entry (".." parts,
// absolute, drive or UNC paths) are refused. Results: 1 success, 0 failure.
#include <comutil.h>
#include <windows.h>

#include "FCAttrTree.h"

class FCObjImage;
struct IXMLDOMDocument;

// What Detach hands over and Attach takes: the root path of a folder loader (a BSTR), the
// package handle of a package loader.
typedef void* FCFileLoaderState;

class I_FCFileLoader {
 public:
  virtual ~I_FCFileLoader() = default;
  // Whether this kind of loader reads a folder entry (base name without extension; extension
  // with its dot, "" when none).
  virtual BOOL CanOpen(BOOL isDirectory, LPCWSTR baseName, LPCWSTR extension) = 0;
  // Opens the loader on `entry` of `folder` (which ends with a backslash).
  virtual BOOL Open(LPCWSTR folder, LPCWSTR entry) = 0;
  virtual void Close() = 0;
  // Takes over an opened state; Detach answers the state and forgets it without closing it.
  virtual void Attach(FCFileLoaderState state) = 0;
  virtual FCFileLoaderState Detach() = 0;
  virtual BOOL LoadAttrTree(LPCWSTR name, I_FCAttrTree* tree) = 0;
  virtual BOOL LoadXmlDocument(LPCWSTR name, IXMLDOMDocument* document) = 0;
  virtual BOOL LoadImage(LPCWSTR name, FCObjImage* image) = 0;
  // Makes the named file available as a file on disk and answers its path.
  virtual BOOL ExtractToFile(LPCWSTR name, _bstr_t* path) = 0;
  // A new loader of the same kind, not opened.
  virtual I_FCFileLoader* Clone() = 0;
};

// True when `name` stays inside the entry: not empty, not absolute, no drive, no UNC prefix,
// and no part made only of dots and spaces with two dots or more ("..", "...", ".. ").
bool IsNameInsideEntry(LPCWSTR name);
