#pragma once
// The process-wide panel item factory: turns a skin element into a panel item. The element's
// name selects the item class: the item classes (uikit/items) register their element names
// with a creator when the program starts; further names are the item templates that a skin
// defines in its CustomReg.xml: each child of that file's root is the XML of an item template
// registered under the child's element name, and an element with that name becomes an item
// built from the template (a registered panel). Names compare exactly, and the creators come
// first: a template named like a class is never used.
//
// The item classes live above this library, so items cross it as FCPanelItemBase pointers
// that the receiver owns at once.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FCAttrTree.h"

class CWnd;
class FCPanelItemBase;

// A new item of one class for the host window, or null when memory runs out; it reads no
// attributes (the caller loads them).
typedef FCPanelItemBase* (*FCPanelItemCreator)(CWnd* host);
// A new item built from a parsed template: `templateRoot` is the template's root element, read
// during the call only.
typedef FCPanelItemBase* (*FCPanelItemTemplateCreator)(CWnd* host, FCAttrNode* templateRoot);

// One registered template: the element's XML as narrow text in its document's code page.
struct FCPanelItemTemplate {
  std::string text;
  UINT nCodePage;  // 65001 when the CustomReg.xml was UTF-8, else 0

  // The text as a memory source for I_FCAttrTree::Load.
  FCMemorySource GetSource() const { return {const_cast<char*>(text.c_str()), FALSE, nCodePage}; }
};

class FCPanelItem_Factory {
 public:
  FCPanelItem_Factory();
  virtual ~FCPanelItem_Factory();
  FCPanelItem_Factory(const FCPanelItem_Factory&) = delete;
  FCPanelItem_Factory& operator=(const FCPanelItem_Factory&) = delete;

  // A new item for the element, owned by the caller, who then loads it from the same element;
  // null for an element without a name, a name that is neither registered nor a template, a
  // template that does not parse, or a failed construction. A template met again while it is
  // being built (directly or through other templates) gives null, or it would never end.
  virtual FCPanelItemBase* CreateItem(CWnd* host, const FCAttrNode* node);

  // Adds the element name, or gives an existing one the new creator; 1.
  BOOL RegisterCreator(const _bstr_t& name, FCPanelItemCreator creator);
  BOOL HasCreator(const _bstr_t& name) const { return m_creators.count(name) != 0; }
  // What template elements become (the registered panel's creator).
  void SetTemplateCreator(FCPanelItemTemplateCreator creator) { m_pfnTemplateCreator = creator; }

  // Stores the template when no template of that name exists (1); else changes nothing (0):
  // the first registration of a name wins.
  BOOL RegisterTemplate(const _bstr_t& name, const char* text, UINT codePage);
  // Registers every child element of the tree's root, in document order, under its element
  // name with its printed XML (children that do not print are skipped); 0 when the tree has no
  // root.
  BOOL LoadTemplates(I_FCAttrTree* tree);
  // Frees every template and drops the parse cache, so that a skin change never builds an
  // item from the previous skin's template of the same name.
  void ClearTemplates();

  const FCPanelItemTemplate* FindTemplate(const _bstr_t& name) const;
  size_t GetTemplateCount() const { return m_templates.size(); }

  // The parse cache: a tree holding the named template parsed, parsed again only when another
  // template was parsed since; null when the name is no template or its text does not parse
  // (the cache then holds no template).
  I_FCAttrTree* ParseTemplate(const _bstr_t& name);

 private:
  // The item of a template element. The outermost template reads the cache; a template met
  // while another one is being built is parsed into a tree of its own, so that the outer walk
  // keeps reading the cache it started on.
  FCPanelItemBase* CreateFromTemplate(CWnd* host, const _bstr_t& name);

  std::map<_bstr_t, FCPanelItemCreator> m_creators;
  FCPanelItemTemplateCreator m_pfnTemplateCreator = nullptr;
  std::map<_bstr_t, FCPanelItemTemplate> m_templates;
  FCAttrTreePtr m_pCacheTree;
  _bstr_t m_cachedName{L""};
  // The templates being built, outermost first.
  std::vector<_bstr_t> m_building;
};

// The factory of the process, made at the first call and deleted at exit.
FCPanelItem_Factory* GetPanelItemFactory();
