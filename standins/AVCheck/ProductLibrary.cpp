/*
 * Reads the signature file in one pass and accepts it whole or not at all. LoadProductLibrary
 * reads the bytes, drops a byte order mark and widens the text; Parse then splits it into lines
 * and hands each setting to ApplyLine for the section opened last. A false from any step reaches
 * the caller with an empty product list.
 */
#include "ProductLibrary.h"

#include <cwchar>

#include "FileContent.h"

namespace {

constexpr size_t kMaxFileBytes = 1024 * 1024;
constexpr size_t kMaxProducts = 1000;
constexpr size_t kMaxValueChars = 1024;
constexpr wchar_t kMagic[] = L"ZynAVLib 1";

bool Widen(const std::string& utf8, std::wstring& text) {
  text.clear();
  // MultiByteToWideChar fails on a length of zero, so empty text is answered before it. Invalid
  // UTF-8 is refused, not replaced.
  if (utf8.empty()) return true;
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return false;
  text.resize(static_cast<size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                             static_cast<int>(utf8.size()), &text[0], length) == length;
}

std::wstring Trim(const std::wstring& text) {
  // Trimming the carriage return lets files with CRLF line ends parse the same way.
  const size_t first = text.find_first_not_of(L" \t\r");
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(L" \t\r") - first + 1);
}

bool ParseNumber(const std::wstring& text, DWORD& number) {
  // Nine digits give at most 999999999, which fits a DWORD, so wcstoul cannot overflow.
  if (text.empty() || text.size() > 9 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
    return false;
  number = static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 10));
  return true;
}

bool ApplyLine(const std::wstring& name, const std::wstring& value, ProductSignature& product) {
  if (value.size() > kMaxValueChars) return false;
  if (name == L"kind") return ParseNumber(value, product.kind);
  if (name == L"subid") return ParseNumber(value, product.subId);
  if (name == L"name") product.name = value;
  else if (name == L"vendor") product.vendor = value;
  else if (name == L"key") product.keys.push_back(value);
  else if (name == L"file") product.files.push_back(value);
  else if (name == L"uninstall") product.uninstall = value;
  else return false;
  return true;
}

bool Parse(const std::wstring& text, std::vector<ProductSignature>& products) {
  bool first = true;
  // The bound is inclusive so that empty text still yields one line, which then fails the check of
  // the first line.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find(L'\n', at);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = Trim(text.substr(at, end - at));
    at = end + 1;
    if (first) {
      if (line != kMagic) return false;
      first = false;
      continue;
    }
    if (line.empty() || line[0] == L'#') continue;
    if (line == L"[product]") {
      if (products.size() == kMaxProducts) return false;
      products.emplace_back();
      continue;
    }
    // The split is at the first equals sign, so a value may contain more of them: "file = a=b"
    // gives "a=b".
    const size_t equals = line.find(L'=');
    if (equals == std::wstring::npos || products.empty() ||
        !ApplyLine(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), products.back()))
      return false;
  }
  // Checked after the last line because settings may come in any order within a section. Zero is
  // the default kind, so "kind = 0" is refused just like a missing one.
  for (const ProductSignature& product : products)
    if (product.name.empty() || product.kind == 0) return false;
  return !first;
}

}  // namespace

bool LoadProductLibrary(const std::wstring& path, std::vector<ProductSignature>& products) {
  products.clear();
  std::string content;
  if (!ReadFileContent(path, kMaxFileBytes, content)) return false;
  // Left in place, the mark would make the first line differ from kMagic.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
  std::wstring text;
  if (!Widen(content, text) || !Parse(text, products)) {
    products.clear();
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  return true;
}
