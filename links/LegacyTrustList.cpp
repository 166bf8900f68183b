/*
 * Collects the texts through one DOM document into a vector owned by the outer function, so an
 * error in the parsing step cannot discard what was already appended. Failed COM calls become a
 * _com_error that ends in the one catch. COM is entered before the first interface pointer exists
 * and left after the last one is released.
 */
#include "LegacyTrustList.h"

#include <msxml2.h>
#include <comdef.h>

_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument, IID_IXMLDOMDocument);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNodeList, IID_IXMLDOMNodeList);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);

namespace {

// The version-independent XML DOM document; its document interface is IID_IXMLDOMDocument.
const CLSID kDomDocument = {
    0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// COM for the calling thread, for as long as the reading lasts.
class ComScope {
 public:
  // S_FALSE, for a thread already in COM, counts as success and needs its own CoUninitialize; a
  // failed call must not be balanced by one.
  ComScope() : m_initialised(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (m_initialised) CoUninitialize();
  }

 private:
  bool m_initialised;
};

void Check(HRESULT result) {
  if (FAILED(result)) _com_issue_error(result);
}

void CollectTexts(const CString& path, std::vector<CString>& texts) {
  IXMLDOMDocumentPtr document;
  Check(document.CreateInstance(kDomDocument, nullptr, CLSCTX_ALL));
  Check(OleRun(document));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  Check(document->load(_variant_t(static_cast<LPCWSTR>(path)), &loaded));
  // A missing or malformed file can come back as S_FALSE, which Check lets through, so the flag
  // has to be tested as well.
  if (loaded != VARIANT_TRUE) _com_issue_error(E_FAIL);
  IXMLDOMElementPtr root;
  Check(document->get_documentElement(&root));
  if (!root) _com_issue_error(E_FAIL);
  IXMLDOMNodeListPtr items;
  Check(root->selectNodes(_bstr_t(L"i"), &items));
  long count = 0;
  Check(items->get_length(&count));
  for (long i = 0; i < count; ++i) {
    IXMLDOMNodePtr item;
    Check(items->get_item(i, &item));
    BSTR text = nullptr;
    Check(item->get_text(&text));
    // Passing false attaches the BSTR without copying it, so it is freed even when push_back
    // throws.
    const _bstr_t owned(text, false);
    texts.push_back(CString(static_cast<const wchar_t*>(owned)));
  }
}

}  // namespace

std::vector<CString> ReadLegacyTrustList(const CString& path) {
  const ComScope com;
  std::vector<CString> texts;
  try {
    CollectTexts(path, texts);
  } catch (const _com_error&) {
    OutputDebugStringA("Load sl.xml error");
  }
  return texts;
}
