#pragma once
// The language table: texts by key. A window, menu or skin text "#" + key names a key of it.
// Keys compare exactly (code unit by code unit, case-sensitive).
#include <map>

#include "FCAttrTree.h"
#include "FCSkinUIErrorSink.h"

class FCStringParser {
 public:
  // Misses are reported to `sink` (none: not reported).
  explicit FCStringParser(const FCSkinUIErrorSink* sink = nullptr) : m_pSink(sink) {}

  _bstr_t GetString(LPCWSTR key) const { return ParseString(_bstr_t(key)); }
  // The text of the id. A missing id is reported on the missing-string channel and answers
  // the reply that the error callback wrote, empty when it wrote none.
  _bstr_t ParseString(const _bstr_t& id) const;
  // Inserts the pair, or replaces the text of an existing id.
  BOOL SetString(const _bstr_t& id, const _bstr_t& value);
  // Adds every child element of the tree's root: attribute "id" is the key, attribute "value"
  // the text, or the element's own text when "value" is missing or empty; entries without id
  // are ignored, later ones replace earlier ones. 0 when the tree has no root.
  BOOL Load(I_FCAttrTree* tree);
  void Clear() { m_strings.clear(); }

  size_t GetCount() const { return m_strings.size(); }

  // The "#" rules: the key a text names, or null when it names none. A window text names the
  // key after its "#" when it has two characters or more and the second is not "#" ("#" alone
  // and "##..." stay as they are); a menu text names the key after its first character whenever
  // that is "#" ("##x" names "#x", "#" names "").
  static LPCWSTR WindowTextKey(LPCWSTR text);
  static LPCWSTR MenuTextKey(LPCWSTR text);

  static const wchar_t kMissText[];

 private:
  const FCSkinUIErrorSink* m_pSink;
  std::map<_bstr_t, _bstr_t> m_strings;
};
