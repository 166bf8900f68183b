/*
 * Keeps texts in a map by key and answers lookups from it, leaving a miss to the sink. Load goes
 * through SetString for each entry, so a value loaded later and one set by hand replace each other
 * alike.
 */
#include "FCStringParser.h"

const wchar_t FCStringParser::kMissText[] = L"Error in FCStringParser::ParseString(const _bstr_t&);";

_bstr_t FCStringParser::ParseString(const _bstr_t& id) const {
  const auto found = m_strings.find(id);
  if (found != m_strings.end()) return found->second;
  // Zeroed, so that a miss without a sink, or with a sink that writes no reply, gives an empty
  // text.
  FCStringMissReport report = {};
  report.pszId = id.length() ? static_cast<LPCWSTR>(id) : L"";
  if (m_pSink) m_pSink->Report(FC_SKINUI_ERROR_MISSING_STRING, kMissText, &report);
  report.szReply[FCStringMissReport::kReplyLength - 1] = L'\0';  // whatever the callback wrote
  return _bstr_t(report.szReply);
}

BOOL FCStringParser::SetString(const _bstr_t& id, const _bstr_t& value) {
  m_strings[id] = value;
  return TRUE;
}

BOOL FCStringParser::Load(I_FCAttrTree* tree) {
  return ForEachRootChild(tree, [this](const FCAttrNode& entry) {
    _bstr_t id(L"");
    _bstr_t value(L"");
    entry.GetAttrStringA("id", &id);
    entry.GetAttrStringA("value", &value);
    if (!value.length()) entry.GetText(&value);
    if (id.length()) SetString(id, value);
  });
}

LPCWSTR FCStringParser::WindowTextKey(LPCWSTR text) {
  return text && text[0] == L'#' && text[1] != L'\0' && text[1] != L'#' ? text + 1 : nullptr;
}

LPCWSTR FCStringParser::MenuTextKey(LPCWSTR text) { return text && text[0] == L'#' ? text + 1 : nullptr; }
