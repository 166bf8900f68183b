#pragma once
// The attribute tree over a TinyXML document. Node handles are the document's element pointers:
// they live as long as the document, and releasing them does nothing.
#include <memory>

#include "FCAttrTree.h"

class TiXmlDocument;
class TiXmlElement;

class FCAttrTreeImpl_TinyXML : public I_FCAttrTree {
 public:
  FCAttrTreeImpl_TinyXML();
  ~FCAttrTreeImpl_TinyXML() override;

  BOOL Load(int kind, const void* source) override;
  void Close() override;
  BOOL GetRoot(FCNodeHandle* node) override;
  BOOL GetFirstChild(FCNodeHandle node, FCNodeHandle* child) override;
  BOOL GetNextSibling(FCNodeHandle node, FCNodeHandle* sibling) override;
  void ReleaseNode(FCNodeHandle node) override {}
  BOOL GetName(FCNodeHandle node, _bstr_t* name) override;
  BOOL GetText(FCNodeHandle node, _bstr_t* text) override;
  BOOL GetXml(FCNodeHandle node, FCMemorySource* xml, UINT* size) override;
  BOOL GetAttribute(FCNodeHandle node, const wchar_t* name, _bstr_t* value) override;
  BOOL GetAttribute(FCNodeHandle node, const char* name, _bstr_t* value) override;
  BOOL GetFirstAttribute(FCNodeHandle node, FCAttribHandle* attribute) override;
  void ReleaseAttribute(FCAttribHandle attribute) override;
  BOOL GetNextAttribute(FCAttribHandle* attribute) override;
  BOOL GetAttributeNameValue(FCAttribHandle attribute, _bstr_t* name, _bstr_t* value) override;

  // 65001 when the document was read as UTF-8, else 0 (CP_ACP): every text crossing the
  // interface is converted with it.
  UINT GetCodePage() const { return m_nCodePage; }

 private:
  BOOL LoadFile(const wchar_t* path);
  BOOL LoadMemory(const FCMemorySource& source);
  BOOL Parse(const char* text, bool utf8);
  // TinyXML keeps no trace of the encoding it detected; this finds it again the same way.
  void DetectCodePage(bool byteOrderMark);
  // Stores the element's handle in *node, releasing the one held there; FALSE for none.
  BOOL HandOut(const TiXmlElement* element, FCNodeHandle* node);

  std::unique_ptr<TiXmlDocument> m_document;
  UINT m_nCodePage;
};
