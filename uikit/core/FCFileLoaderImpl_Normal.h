#pragma once
// The loader of skins kept in a folder: every read is a file of the folder.
#include "FCFileLoader.h"

class FCFileLoaderImpl_Normal : public I_FCFileLoader {
 public:
  // Accepts every directory, whatever its name.
  BOOL CanOpen(BOOL isDirectory, LPCWSTR baseName, LPCWSTR extension) override { return isDirectory; }
  // The root becomes folder + entry + "\"; whether it exists shows at the first read.
  BOOL Open(LPCWSTR folder, LPCWSTR entry) override;
  void Close() override { m_root = L""; }
  // The state is a BSTR with the root, which Attach frees after copying it.
  void Attach(FCFileLoaderState state) override;
  FCFileLoaderState Detach() override;
  BOOL LoadAttrTree(LPCWSTR name, I_FCAttrTree* tree) override;
  BOOL LoadXmlDocument(LPCWSTR name, IXMLDOMDocument* document) override;
  // The codec follows the file's extension.
  BOOL LoadImage(LPCWSTR name, FCObjImage* image) override;
  // Answers the file's own path; no copy is made.
  BOOL ExtractToFile(LPCWSTR name, _bstr_t* path) override;
  I_FCFileLoader* Clone() override { return new FCFileLoaderImpl_Normal(); }

  const _bstr_t& GetRoot() const { return m_root; }

 private:
  // The path of a file of the entry; false when the loader is closed or the name leaves it.
  bool PathOf(LPCWSTR name, _bstr_t* path) const;
  bool ExistingFile(LPCWSTR name, _bstr_t* path) const;

  _bstr_t m_root{L""};
};
