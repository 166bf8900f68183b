/*
 * Checks each product of the signature list against the registry and the file system and turns it
 * into a fixed-size record. Detect collects evidence from the uninstall keys and the files, and
 * one hit of either kind makes the product present. DetectProducts keeps the order of the list and
 * drops absent products unless asked for all.
 */
#include "ProductDetector.h"

#include "BoundedText.h"

namespace {

// The uninstaller's command line from an uninstall key, when the key exists. Both registry views
// are tried, so that a 64-bit product is seen from this 32-bit library too.
bool ReadUninstallKey(const std::wstring& key, std::wstring& command) {
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) !=
        ERROR_SUCCESS)
      continue;
    wchar_t value[2048] = {};
    // One character is held back because registry text may be stored without a terminator. At most
    // 4094 bytes arrive, so the terminator goes at index 2047 at the latest, still inside the
    // array.
    DWORD type = 0, size = sizeof(value) - sizeof(wchar_t);
    if (RegQueryValueExW(opened, L"UninstallString", nullptr, &type,
                         reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      value[size / sizeof(wchar_t)] = L'\0';
      command = value;
    }
    RegCloseKey(opened);
    // The key alone proves the product, even when its command is missing or not text; the other
    // view is then not tried.
    return true;
  }
  return false;
}

bool FileExists(const std::wstring& pattern) {
  wchar_t path[MAX_PATH];
  const DWORD length = ExpandEnvironmentStringsW(pattern.c_str(), path, MAX_PATH);
  // The length includes the terminator, and exceeds MAX_PATH when the expanded text did not fit.
  if (length == 0 || length > MAX_PATH) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

AVCheckProductRecord Detect(const ProductSignature& product) {
  AVCheckProductRecord record{};
  record.cbSize = sizeof(record);
  record.dwKind = product.kind;
  record.dwSubId = product.subId;
  CopyBoundedText(record.szName, product.name.c_str());
  CopyBoundedText(record.szDetail, product.vendor.c_str());
  std::wstring uninstall;
  for (const std::wstring& key : product.keys) {
    std::wstring command;
    if (!ReadUninstallKey(key, command)) continue;
    record.dwFoundBy |= AVCHECK_FOUND_REGISTRY;
    // The first key with a non-empty command wins; later keys only confirm the product.
    if (uninstall.empty()) uninstall = command;
  }
  for (const std::wstring& file : product.files)
    if (FileExists(file)) record.dwFoundBy |= AVCHECK_FOUND_FILE;
  record.dwPresent = record.dwFoundBy != 0 ? 1 : 0;
  if (record.dwPresent)
    CopyBoundedText(record.szUninstall, (uninstall.empty() ? product.uninstall : uninstall).c_str());
  return record;
}

}  // namespace

std::vector<AVCheckProductRecord> DetectProducts(const std::vector<ProductSignature>& products,
                                                 bool listAll) {
  std::vector<AVCheckProductRecord> records;
  for (const ProductSignature& product : products) {
    AVCheckProductRecord record = Detect(product);
    if (listAll || record.dwPresent) records.push_back(record);
  }
  return records;
}
