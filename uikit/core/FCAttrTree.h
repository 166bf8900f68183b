#pragma once
// Attribute trees: the toolkit's view of a skin XML document. Nodes and attributes are opaque
// 32-bit handles (0: none); every name and text crossing the interface is UTF-16.
//
// The usual walk:
//   FCAttrTreePtr tree(CreateAttrTree());
//   if (tree && tree->Load(FC_ATTRTREE_FILE, path)) {
//     FCAttrNode node(tree.get());
//     if (tree->GetRoot(&node.m_hNode) && node.MoveToFirstChild())
//       do { node.GetAttrString(L"id", &id); ... } while (node.MoveToNextSibling());
//     node.Release();
//   }
#include <comutil.h>
#include <windows.h>

#include <memory>

typedef DWORD FCNodeHandle;    // an element of the document
typedef DWORD FCAttribHandle;  // a cursor on the attributes of an element

// Kinds of source for I_FCAttrTree::Load.
enum {
  FC_ATTRTREE_FILE = 0,    // source: the UTF-16 path of the file
  FC_ATTRTREE_MEMORY = 1,  // source: an FCMemorySource
};

// Text in memory: parsed by Load (kind FC_ATTRTREE_MEMORY) and filled by GetXml.
struct FCMemorySource {
  void* pText;  // zero-terminated; UTF-16 when bWide is set, else narrow
  BOOL bWide;
  UINT nCodePage;  // of narrow text: 65001 for UTF-8, 0 (CP_ACP) for the ANSI code page
};

// In the operations that answer a node through a pointer, a handle held there is released
// first, and the pointer is left as it was when the operation fails. Results: 1 success, 0
// failure.
class I_FCAttrTree {
 public:
  virtual ~I_FCAttrTree() = default;
  virtual BOOL Load(int kind, const void* source) = 0;
  virtual void Close() = 0;
  virtual BOOL GetRoot(FCNodeHandle* node) = 0;
  virtual BOOL GetFirstChild(FCNodeHandle node, FCNodeHandle* child) = 0;
  virtual BOOL GetNextSibling(FCNodeHandle node, FCNodeHandle* sibling) = 0;
  virtual void ReleaseNode(FCNodeHandle node) = 0;
  virtual BOOL GetName(FCNodeHandle node, _bstr_t* name) = 0;
  // The element's text content; fails when it has none.
  virtual BOOL GetText(FCNodeHandle node, _bstr_t* text) = 0;
  // The element printed as XML, in two calls: while *size is below the printed length plus 1,
  // *size is set to that value and the call fails; with room, the text and its terminating zero
  // are copied to xml->pText, xml->bWide is set to 0 and xml->nCodePage to the document's.
  virtual BOOL GetXml(FCNodeHandle node, FCMemorySource* xml, UINT* size) = 0;
  virtual BOOL GetAttribute(FCNodeHandle node, const wchar_t* name, _bstr_t* value) = 0;
  virtual BOOL GetAttribute(FCNodeHandle node, const char* name, _bstr_t* value) = 0;
  // Attribute cursors are heap cells: start with 0 and give each one back with ReleaseAttribute.
  virtual BOOL GetFirstAttribute(FCNodeHandle node, FCAttribHandle* attribute) = 0;
  virtual void ReleaseAttribute(FCAttribHandle attribute) = 0;
  virtual BOOL GetNextAttribute(FCAttribHandle* attribute) = 0;
  virtual BOOL GetAttributeNameValue(FCAttribHandle attribute, _bstr_t* name, _bstr_t* value) = 0;
};

// A new empty tree (null when out of memory); DeleteAttrTree accepts null.
I_FCAttrTree* CreateAttrTree();
void DeleteAttrTree(I_FCAttrTree* tree);

// Owner of a tree made by CreateAttrTree:  FCAttrTreePtr tree(CreateAttrTree());
struct FCAttrTreeDeleter {
  void operator()(I_FCAttrTree* tree) const { DeleteAttrTree(tree); }
};
typedef std::unique_ptr<I_FCAttrTree, FCAttrTreeDeleter> FCAttrTreePtr;

// A cursor on one element of a tree. The attribute readers answer 0 and leave the output as it
// was when the element lacks the attribute, so callers preset their defaults.
class FCAttrNode {
 public:
  explicit FCAttrNode(I_FCAttrTree* tree = nullptr, FCNodeHandle node = 0) : m_pTree(tree), m_hNode(node) {}

  // Integers read as _wtoi does: decimal, optional sign, up to the first non-digit, 0 for none.
  BOOL GetAttrInt(const wchar_t* name, int* value) const;
  BOOL GetAttrIntA(const char* name, int* value) const;
  BOOL GetAttrString(const wchar_t* name, _bstr_t* value) const;
  BOOL GetAttrStringA(const char* name, _bstr_t* value) const;
  BOOL GetText(_bstr_t* text) const;

  // Replace the cursor's node by its first child element or next sibling element; 0 at the end.
  BOOL MoveToFirstChild();
  BOOL MoveToNextSibling();
  // Sets `child` to the same tree and this node's first child element.
  BOOL GetFirstChild(FCAttrNode* child) const;
  void Release();

  I_FCAttrTree* m_pTree;
  FCNodeHandle m_hNode;
};

// The attribute named `name` of the node's element, through the tree's wide or narrow attribute
// getter; the getter's result (0 for a null node or tree, or when the element lacks it, leaving
// `value` as it was). The readers of FCAttrNode and of every controller are built on these.
BOOL AttrNodeGetAttribW(const FCAttrNode* node, const wchar_t* name, _bstr_t* value);
BOOL AttrNodeGetAttribA(const FCAttrNode* node, const char* name, _bstr_t* value);

// Calls visit(FCAttrNode&) for each child element of `parent`, in document order, on a cursor
// of its own that is released at the end.
template <typename Visit>
void ForEachChildElement(const FCAttrNode& parent, Visit visit) {
  FCAttrNode child;
  if (!parent.GetFirstChild(&child)) return;
  do {
    visit(child);
  } while (child.MoveToNextSibling());
  child.Release();
}

// The same for the children of the tree's root element; FALSE when the tree has no root.
template <typename Visit>
BOOL ForEachRootChild(I_FCAttrTree* tree, Visit visit) {
  FCAttrNode root(tree);
  if (!tree || !tree->GetRoot(&root.m_hNode)) return FALSE;
  ForEachChildElement(root, visit);
  root.Release();
  return TRUE;
}

// Calls visit(name, value) (two _bstr_t) for each attribute of the element, in document order;
// the cursor is given back at the end, also when `visit` throws.
template <typename Visit>
void ForEachAttribute(const FCAttrNode& element, Visit visit) {
  struct Cursor {
    I_FCAttrTree* tree;
    FCAttribHandle handle;
    ~Cursor() { tree->ReleaseAttribute(handle); }
  };
  if (!element.m_pTree) return;
  Cursor cursor{element.m_pTree, 0};
  if (!element.m_pTree->GetFirstAttribute(element.m_hNode, &cursor.handle)) return;
  do {
    _bstr_t name, value;
    if (element.m_pTree->GetAttributeNameValue(cursor.handle, &name, &value)) visit(name, value);
  } while (element.m_pTree->GetNextAttribute(&cursor.handle));
}

// What the attribute readers of controllers and items receive. Each reader answers 0 and
// leaves the field as it was when the element lacks the attribute.
class FCAttrAccessor {
 public:
  explicit FCAttrAccessor(const FCAttrNode* node) : m_pNode(node) {}
  BOOL GetInt(const wchar_t* name, int* value) const { return m_pNode->GetAttrInt(name, value); }
  // A COLORREF written as a decimal number.
  BOOL GetColor(const wchar_t* name, COLORREF* value) const;
  BOOL GetString(const wchar_t* name, _bstr_t* value) const { return m_pNode->GetAttrString(name, value); }

  const FCAttrNode* m_pNode;
};

// The first base of every panel item, whose only virtual operation loads the item's attributes
// from an element. Items are deleted through their own base class, never through this one.
class FCController_Serialize_MSXML {
 public:
  virtual void LoadAttributes(FCAttrNode* node) {}

 protected:
  ~FCController_Serialize_MSXML() = default;
};
