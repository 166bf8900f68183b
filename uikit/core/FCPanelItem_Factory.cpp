/*
 * Builds panel items from skin elements, either through a creator registered for the element name
 * or from a stored XML template. Templates arrive as printed text and are parsed when an item
 * needs them: the outermost one into a cached tree, nested ones into trees of their own. The stack
 * of names in m_building decides between the two and also stops a template from containing itself.
 */
#include "FCPanelItem_Factory.h"

#include <algorithm>
#include <vector>

namespace {

// The element printed as XML with the document's code page, through GetXml's two calls.
bool PrintElement(I_FCAttrTree* tree, FCNodeHandle node, std::string* text, UINT* codePage) {
  UINT size = 0;
  FCMemorySource xml = {nullptr, FALSE, 0};
  // The first call has no buffer and is expected to fail while reporting the size; success here,
  // or a size of zero, means there is nothing to print.
  if (tree->GetXml(node, &xml, &size) || size == 0) return false;
  std::vector<char> buffer(size);
  xml.pText = buffer.data();
  if (!tree->GetXml(node, &xml, &size)) return false;
  text->assign(buffer.data());
  *codePage = xml.nCodePage;
  return !text->empty();
}

// Marks a template as being built for the lifetime of the guard.
class BuildingTemplate {
 public:
  BuildingTemplate(std::vector<_bstr_t>* building, const _bstr_t& name) : m_pBuilding(building) {
    m_pBuilding->push_back(name);
  }
  ~BuildingTemplate() { m_pBuilding->pop_back(); }
  BuildingTemplate(const BuildingTemplate&) = delete;
  BuildingTemplate& operator=(const BuildingTemplate&) = delete;

 private:
  std::vector<_bstr_t>* m_pBuilding;
};

}  // namespace

FCPanelItem_Factory* GetPanelItemFactory() {
  // Constructed at the first call, so static initialisers in other source files can register
  // creators whatever order they run in.
  static FCPanelItem_Factory factory;
  return &factory;
}

FCPanelItem_Factory::FCPanelItem_Factory() = default;

FCPanelItem_Factory::~FCPanelItem_Factory() = default;

FCPanelItemBase* FCPanelItem_Factory::CreateItem(CWnd* host, const FCAttrNode* node) {
  _bstr_t name;
  if (!node || !node->m_pTree || !node->m_pTree->GetName(node->m_hNode, &name)) return nullptr;
  const auto creator = m_creators.find(name);
  // A name registered with a null creator ends here with null; it does not fall through to a
  // template.
  if (creator != m_creators.end()) return creator->second ? creator->second(host) : nullptr;
  if (!m_pfnTemplateCreator || !FindTemplate(name)) return nullptr;
  return CreateFromTemplate(host, name);
}

FCPanelItemBase* FCPanelItem_Factory::CreateFromTemplate(CWnd* host, const _bstr_t& name) {
  // If template A contains B and B contains A, m_building is {A, B} when the inner A arrives, so
  // that A gives null and the recursion ends.
  if (std::find(m_building.begin(), m_building.end(), name) != m_building.end()) return nullptr;
  FCAttrTreePtr nested;
  I_FCAttrTree* tree = nullptr;
  if (m_building.empty()) {
    tree = ParseTemplate(name);
  } else {
    nested.reset(CreateAttrTree());
    // CreateItem has already found this name, so the lookup cannot give null. The source points
    // into the stored text, which must stay registered during the load.
    const FCMemorySource source = FindTemplate(name)->GetSource();
    if (nested && nested->Load(FC_ATTRTREE_MEMORY, &source)) tree = nested.get();
  }
  FCAttrNode root(tree);
  if (!tree || !tree->GetRoot(&root.m_hNode)) return nullptr;
  // Pushed only once the template has parsed, and popped on every way out, exceptions included.
  const BuildingTemplate building(&m_building, name);
  FCPanelItemBase* item = m_pfnTemplateCreator(host, &root);
  root.Release();
  return item;
}

BOOL FCPanelItem_Factory::RegisterCreator(const _bstr_t& name, FCPanelItemCreator creator) {
  m_creators[name] = creator;
  return TRUE;
}

BOOL FCPanelItem_Factory::RegisterTemplate(const _bstr_t& name, const char* text, UINT codePage) {
  if (!text || m_templates.count(name)) return FALSE;
  m_templates.emplace(name, FCPanelItemTemplate{text, codePage});
  return TRUE;
}

BOOL FCPanelItem_Factory::LoadTemplates(I_FCAttrTree* tree) {
  return ForEachRootChild(tree, [this, tree](const FCAttrNode& element) {
    _bstr_t name;
    std::string text;
    UINT codePage = 0;
    if (tree->GetName(element.m_hNode, &name) && PrintElement(tree, element.m_hNode, &text, &codePage))
      RegisterTemplate(name, text.c_str(), codePage);
  });
}

void FCPanelItem_Factory::ClearTemplates() {
  m_templates.clear();
  if (m_pCacheTree) m_pCacheTree->Close();
  // An empty name marks the cache as holding nothing; without this, a new template of the same
  // name would get the old tree.
  m_cachedName = L"";
}

const FCPanelItemTemplate* FCPanelItem_Factory::FindTemplate(const _bstr_t& name) const {
  const auto found = m_templates.find(name);
  return found == m_templates.end() ? nullptr : &found->second;
}

I_FCAttrTree* FCPanelItem_Factory::ParseTemplate(const _bstr_t& name) {
  const FCPanelItemTemplate* found = FindTemplate(name);
  if (!found) return nullptr;
  if (!m_pCacheTree) m_pCacheTree.reset(CreateAttrTree());
  if (!m_pCacheTree) return nullptr;
  if (m_cachedName.length() && m_cachedName == name) return m_pCacheTree.get();
  const FCMemorySource source = found->GetSource();
  // A failed parse has emptied the tree: it holds no template any more.
  m_cachedName = m_pCacheTree->Load(FC_ATTRTREE_MEMORY, &source) ? name : _bstr_t(L"");
  if (!m_cachedName.length()) return nullptr;
  return m_pCacheTree.get();
}
