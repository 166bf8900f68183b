#pragma once
// The process-wide panel item factory: turns a skin element name into a panel item. This part
// holds the item templates that a skin defines in its CustomReg.xml: each child of that file's
// root is the XML of an item template registered under the child's element name; an element
// with that name later becomes an item built from the template. Template names compare
// exactly.
#include <map>
#include <memory>
#include <string>

#include "FCAttrTree.h"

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
  std::map<_bstr_t, FCPanelItemTemplate> m_templates;
  FCAttrTreePtr m_pCacheTree;
  _bstr_t m_cachedName{L""};
};

// The factory of the process, made at the first call and deleted at exit.
FCPanelItem_Factory* GetPanelItemFactory();
