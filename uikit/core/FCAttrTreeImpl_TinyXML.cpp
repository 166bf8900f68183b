/*
 * Loads XML from a file or from memory into one TinyXML document and answers reads of its elements
 * and attributes. Loading also settles m_nCodePage, which every later read uses to turn TinyXML's
 * bytes into UTF-16 and wide attribute names into bytes. Load must succeed before GetRoot can hand
 * out the first element, from which children, siblings and attributes are reached. Close or
 * another Load destroys the elements, so handles obtained earlier must not be read afterwards.
 */
#include "FCAttrTreeImpl_TinyXML.h"

#include <share.h>
#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "FCTextConvert.h"

// Handles carry element and attribute pointers in 32 bits.
static_assert(sizeof(TiXmlElement*) == sizeof(FCNodeHandle), "the toolkit is built for 32-bit Windows");

namespace {

const UINT kUtf8 = CP_UTF8;

TiXmlElement* ToElement(FCNodeHandle node) { return reinterpret_cast<TiXmlElement*>(node); }
FCNodeHandle ToHandle(const TiXmlElement* element) {
  return reinterpret_cast<FCNodeHandle>(const_cast<TiXmlElement*>(element));
}

// The heap cell behind an attribute handle.
struct AttributeCursor {
  // The cell holds a replaceable pointer, so a cursor can advance while the caller's handle keeps
  // its value.
  const TiXmlAttribute* attribute;
};
AttributeCursor* ToCursor(FCAttribHandle handle) { return reinterpret_cast<AttributeCursor*>(handle); }

// TinyXML's test of a declared encoding: the text begins with the name, letters in any case.
bool BeginsWithIgnoringCase(const char* text, const char* name) {
  // The zero test keeps the loop inside a shorter text: "UT" fails against "UTF-8", while "utf-8"
  // matches.
  for (; *name; ++text, ++name)
    if (*text == '\0' ||
        std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*name)))
      return false;
  return true;
}

// On zero-terminated text.
bool HasByteOrderMark(const char* text) { return text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF'; }

// Closes the file on each way out of LoadFile; unique_ptr does not call it for a null FILE
// pointer, so a failed open needs no special case.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

I_FCAttrTree* CreateAttrTree() { return new (std::nothrow) FCAttrTreeImpl_TinyXML(); }

void DeleteAttrTree(I_FCAttrTree* tree) { delete tree; }

FCAttrTreeImpl_TinyXML::FCAttrTreeImpl_TinyXML() : m_nCodePage(CP_ACP) {}

// Defined here because destroying the unique_ptr needs the complete TiXmlDocument, which the
// header only declares.
FCAttrTreeImpl_TinyXML::~FCAttrTreeImpl_TinyXML() = default;

// A failed load also drops the document loaded before it, even when the source is null or the kind
// is unknown.
BOOL FCAttrTreeImpl_TinyXML::Load(int kind, const void* source) {
  BOOL loaded = FALSE;
  if (source && kind == FC_ATTRTREE_FILE)
    loaded = LoadFile(static_cast<const wchar_t*>(source));
  else if (source && kind == FC_ATTRTREE_MEMORY)
    loaded = LoadMemory(*static_cast<const FCMemorySource*>(source));
  if (!loaded) Close();  // no half-parsed document stays behind
  return loaded;
}

void FCAttrTreeImpl_TinyXML::Close() {
  m_document.reset();
  m_nCodePage = CP_ACP;
}

BOOL FCAttrTreeImpl_TinyXML::LoadFile(const wchar_t* path) {
  m_document.reset(new TiXmlDocument());
  // Binary mode delivers the bytes unchanged, and _SH_DENYNO lets others keep the file open for
  // reading or writing.
  std::unique_ptr<FILE, FileCloser> file(_wfsopen(path, L"rb", _SH_DENYNO));
  if (!file) return FALSE;
  // The zeroed fourth byte keeps the text terminated, so a file shorter than three bytes can still
  // be tested for the mark.
  char head[4] = {};
  std::fread(head, 1, 3, file.get());
  if (!m_document->LoadFile(file.get(), TIXML_ENCODING_UNKNOWN)) return FALSE;  // it rewinds first
  DetectCodePage(HasByteOrderMark(head));
  return TRUE;
}

// Wide text is re-encoded as UTF-8 and parsed as such, whatever encoding its declaration names.
// For narrow text only 65001 is decisive; other code page values leave the choice to
// DetectCodePage.
BOOL FCAttrTreeImpl_TinyXML::LoadMemory(const FCMemorySource& source) {
  if (!source.pText) return FALSE;
  if (source.bWide) {
    const std::string utf8 = WideToMultiByte(static_cast<const wchar_t*>(source.pText), kUtf8);
    return Parse(utf8.c_str(), true);
  }
  return Parse(static_cast<const char*>(source.pText), source.nCodePage == kUtf8);
}

BOOL FCAttrTreeImpl_TinyXML::Parse(const char* text, bool utf8) {
  m_document.reset(new TiXmlDocument());
  m_document->Parse(text, nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_UNKNOWN);
  if (m_document->Error()) return FALSE;
  // Forced UTF-8 must bypass detection, which would pick the ANSI code page for a text without
  // mark or declaration and garble the names and values read later.
  if (utf8)
    m_nCodePage = kUtf8;
  else
    DetectCodePage(HasByteOrderMark(text));
  return TRUE;
}

// UTF-8 when the text began with the byte-order mark, or when the first declaration of the
// document names no encoding, "UTF-8" or "UTF8"; the ANSI code page otherwise.
void FCAttrTreeImpl_TinyXML::DetectCodePage(bool byteOrderMark) {
  m_nCodePage = CP_ACP;
  if (byteOrderMark) {
    m_nCodePage = kUtf8;
    return;
  }
  for (const TiXmlNode* node = m_document->FirstChild(); node; node = node->NextSibling()) {
    const TiXmlDeclaration* declaration = node->ToDeclaration();
    if (!declaration) continue;
    const char* encoding = declaration->Encoding();
    if (*encoding == '\0' || BeginsWithIgnoringCase(encoding, "UTF-8") || BeginsWithIgnoringCase(encoding, "UTF8"))
      m_nCodePage = kUtf8;
    // Only the first declaration counts; without one the loop runs out and CP_ACP stands.
    return;
  }
}

BOOL FCAttrTreeImpl_TinyXML::HandOut(const TiXmlElement* element, FCNodeHandle* node) {
  if (!element || !node) return FALSE;
  // The new element was found before the old handle is released, so a caller may pass the same
  // variable as start and target, as when stepping through siblings. When no element is found,
  // that variable keeps its last node.
  ReleaseNode(*node);
  *node = ToHandle(element);
  return TRUE;
}

BOOL FCAttrTreeImpl_TinyXML::GetRoot(FCNodeHandle* node) {
  return HandOut(m_document ? m_document->RootElement() : nullptr, node);
}

BOOL FCAttrTreeImpl_TinyXML::GetFirstChild(FCNodeHandle node, FCNodeHandle* child) {
  return HandOut(node ? ToElement(node)->FirstChildElement() : nullptr, child);
}

BOOL FCAttrTreeImpl_TinyXML::GetNextSibling(FCNodeHandle node, FCNodeHandle* sibling) {
  return HandOut(node ? ToElement(node)->NextSiblingElement() : nullptr, sibling);
}

BOOL FCAttrTreeImpl_TinyXML::GetName(FCNodeHandle node, _bstr_t* name) {
  if (!node || !name) return FALSE;
  MultiByteToBstr(*name, ToElement(node)->Value(), m_nCodePage);
  return TRUE;
}

BOOL FCAttrTreeImpl_TinyXML::GetText(FCNodeHandle node, _bstr_t* text) {
  // TinyXML answers text only when the element's first child is a text node: <a>x<b/></a> gives
  // "x", but <a><b/>x</a> fails.
  const char* content = node ? ToElement(node)->GetText() : nullptr;
  if (!content || !text) return FALSE;
  MultiByteToBstr(*text, content, m_nCodePage);
  return TRUE;
}

BOOL FCAttrTreeImpl_TinyXML::GetXml(FCNodeHandle node, FCMemorySource* xml, UINT* size) {
  if (!node || !size) return FALSE;
  TiXmlPrinter printer;
  ToElement(node)->Accept(&printer);
  const size_t needed = printer.Size() + 1;
  // With 10 printed characters 11 bytes are needed: a *size of 10 fails and becomes 11, and a
  // second call with 11 copies. On success *size is left alone.
  if (*size < needed) {
    *size = static_cast<UINT>(needed);
    return FALSE;
  }
  if (!xml || !xml->pText) return FALSE;
  std::memcpy(xml->pText, printer.CStr(), needed);
  xml->bWide = FALSE;
  xml->nCodePage = m_nCodePage;
  return TRUE;
}

BOOL FCAttrTreeImpl_TinyXML::GetAttribute(FCNodeHandle node, const wchar_t* name, _bstr_t* value) {
  if (!name) return FALSE;
  // TinyXML compares names byte for byte, so the wide name must first take the document's own
  // encoding. The narrow overload compares its name as given.
  return GetAttribute(node, WideToMultiByte(name, m_nCodePage).c_str(), value);
}

BOOL FCAttrTreeImpl_TinyXML::GetAttribute(FCNodeHandle node, const char* name, _bstr_t* value) {
  const char* found = node && name ? ToElement(node)->Attribute(name) : nullptr;
  if (!found || !value) return FALSE;
  MultiByteToBstr(*value, found, m_nCodePage);
  return TRUE;
}

BOOL FCAttrTreeImpl_TinyXML::GetFirstAttribute(FCNodeHandle node, FCAttribHandle* attribute) {
  const TiXmlAttribute* first = node ? ToElement(node)->FirstAttribute() : nullptr;
  if (!first || !attribute) return FALSE;
  // The old value is deleted as a cell, so it must be 0 or a live cursor; an uninitialised
  // variable would corrupt the heap.
  ReleaseAttribute(*attribute);
  *attribute = reinterpret_cast<FCAttribHandle>(new AttributeCursor{first});
  return TRUE;
}

// Accepts 0, which ForEachAttribute relies on when an element has no attributes. It touches only
// the cell, so a cursor can still be given back after Close.
void FCAttrTreeImpl_TinyXML::ReleaseAttribute(FCAttribHandle attribute) { delete ToCursor(attribute); }

// Moves the cell in place without allocating. At the end it fails and the cursor stays on the last
// attribute, still to be released by the caller.
BOOL FCAttrTreeImpl_TinyXML::GetNextAttribute(FCAttribHandle* attribute) {
  AttributeCursor* cursor = attribute && *attribute ? ToCursor(*attribute) : nullptr;
  const TiXmlAttribute* next = cursor ? cursor->attribute->Next() : nullptr;
  if (!next) return FALSE;
  cursor->attribute = next;
  return TRUE;
}

BOOL FCAttrTreeImpl_TinyXML::GetAttributeNameValue(FCAttribHandle attribute, _bstr_t* name, _bstr_t* value) {
  if (!attribute || !name || !value) return FALSE;
  const TiXmlAttribute* current = ToCursor(attribute)->attribute;
  MultiByteToBstr(*name, current->Name(), m_nCodePage);
  MultiByteToBstr(*value, current->Value(), m_nCodePage);
  return TRUE;
}
