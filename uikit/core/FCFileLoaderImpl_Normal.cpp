#include "FCFileLoaderImpl_Normal.h"

#include <FCObjImage.h>
#include <msxml.h>

BOOL FCFileLoaderImpl_Normal::Open(LPCWSTR folder, LPCWSTR entry) {
  m_root = _bstr_t(folder) + entry + L"\\";
  return TRUE;
}

void FCFileLoaderImpl_Normal::Attach(FCFileLoaderState state) {
  if (!state) return;
  BSTR root = static_cast<BSTR>(state);
  m_root = _bstr_t(root, true);
  ::SysFreeString(root);
}

FCFileLoaderState FCFileLoaderImpl_Normal::Detach() {
  BSTR root = m_root.length() ? m_root.copy() : nullptr;
  m_root = L"";
  return root;
}

bool FCFileLoaderImpl_Normal::PathOf(LPCWSTR name, _bstr_t* path) const {
  if (!m_root.length() || !IsNameInsideEntry(name)) return false;
  *path = m_root + name;
  return true;
}

bool FCFileLoaderImpl_Normal::ExistingFile(LPCWSTR name, _bstr_t* path) const {
  if (!PathOf(name, path)) return false;
  const DWORD attributes = ::GetFileAttributesW(*path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL FCFileLoaderImpl_Normal::LoadAttrTree(LPCWSTR name, I_FCAttrTree* tree) {
  _bstr_t path;
  return tree && PathOf(name, &path) && tree->Load(FC_ATTRTREE_FILE, static_cast<const wchar_t*>(path));
}

BOOL FCFileLoaderImpl_Normal::LoadXmlDocument(LPCWSTR name, IXMLDOMDocument* document) {
  _bstr_t path;
  if (!document || !PathOf(name, &path)) return FALSE;
  try {
    VARIANT_BOOL loaded = VARIANT_FALSE;
    return SUCCEEDED(document->load(_variant_t(path), &loaded)) && loaded == VARIANT_TRUE;
  } catch (...) {
    return FALSE;
  }
}

BOOL FCFileLoaderImpl_Normal::LoadImage(LPCWSTR name, FCObjImage* image) {
  _bstr_t path;
  return image && ExistingFile(name, &path) && image->Load(path);
}

BOOL FCFileLoaderImpl_Normal::ExtractToFile(LPCWSTR name, _bstr_t* path) {
  _bstr_t found;
  if (!path || !ExistingFile(name, &found)) return FALSE;
  *path = found;
  return TRUE;
}
