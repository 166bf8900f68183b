/*
 * Answers attribute, text and navigation requests on a tree node by passing its handle to the tree
 * it points to; without a tree they answer FALSE. Integer reads convert what the string reads
 * deliver.
 */
#include <cwchar>

#include "FCAttrTree.h"

namespace {

BOOL ToInt(BOOL found, const _bstr_t& text, int* value) {
  // A _bstr_t without a string converts to a null pointer, which _wtoi must not get. Empty text
  // gives 0, "12px" gives 12; when nothing was found, the caller's value stays as it was.
  if (found) *value = _wtoi(text.length() ? static_cast<const wchar_t*>(text) : L"");
  return found;
}

}  // namespace

BOOL FCAttrNode::GetAttrInt(const wchar_t* name, int* value) const {
  _bstr_t text;
  return ToInt(GetAttrString(name, &text), text, value);
}

BOOL FCAttrNode::GetAttrIntA(const char* name, int* value) const {
  _bstr_t text;
  return ToInt(GetAttrStringA(name, &text), text, value);
}

BOOL AttrNodeGetAttribW(const FCAttrNode* node, const wchar_t* name, _bstr_t* value) {
  return node && node->m_pTree && node->m_pTree->GetAttribute(node->m_hNode, name, value);
}

BOOL AttrNodeGetAttribA(const FCAttrNode* node, const char* name, _bstr_t* value) {
  return node && node->m_pTree && node->m_pTree->GetAttribute(node->m_hNode, name, value);
}

BOOL FCAttrNode::GetAttrString(const wchar_t* name, _bstr_t* value) const {
  return AttrNodeGetAttribW(this, name, value);
}

BOOL FCAttrNode::GetAttrStringA(const char* name, _bstr_t* value) const {
  return AttrNodeGetAttribA(this, name, value);
}

BOOL FCAttrNode::GetText(_bstr_t* text) const { return m_pTree && m_pTree->GetText(m_hNode, text); }

BOOL FCAttrNode::MoveToFirstChild() { return m_pTree && m_pTree->GetFirstChild(m_hNode, &m_hNode); }

BOOL FCAttrNode::MoveToNextSibling() { return m_pTree && m_pTree->GetNextSibling(m_hNode, &m_hNode); }

BOOL FCAttrNode::GetFirstChild(FCAttrNode* child) const {
  FCNodeHandle first = 0;
  if (!m_pTree || !child || !m_pTree->GetFirstChild(m_hNode, &first)) return FALSE;
  // Released only after the lookup succeeded, so a failure leaves the child as it was, and before
  // m_pTree changes, because the old handle belongs to the old tree.
  child->Release();
  child->m_pTree = m_pTree;
  child->m_hNode = first;
  return TRUE;
}

void FCAttrNode::Release() {
  if (m_pTree && m_hNode) m_pTree->ReleaseNode(m_hNode);
  // Zero makes a second Release do nothing.
  m_hNode = 0;
}

// The integer is taken as a COLORREF unchanged, red in the low byte: 255 is pure red.
BOOL FCAttrAccessor::GetColor(const wchar_t* name, COLORREF* value) const {
  int number = 0;
  if (!GetInt(name, &number)) return FALSE;
  *value = static_cast<COLORREF>(number);
  return TRUE;
}
