#include "FCImageCache.h"

#include <cwchar>

namespace {
const wchar_t kSubBlockPrefix[] = L"SubBlock://";
}  // namespace

FCImageCache::FCImageCache() = default;

FCImageCacheEntry* FCImageCache::Insert(const _bstr_t& name, std::unique_ptr<FCObjImage> image) {
  if (!image) return nullptr;
  FCImageCacheEntry& entry = m_entries[name];
  if (entry.image)
    *entry.image = std::move(*image);  // the same object, new pixels
  else
    entry.image = std::move(image);
  return &entry;
}

FCImageCacheEntry* FCImageCache::Find(const _bstr_t& name) {
  const auto found = m_entries.find(name);
  return found == m_entries.end() ? nullptr : &found->second;
}

void FCImageCache::Remove(const _bstr_t& name) { m_entries.erase(name); }

void FCImageCache::Release(const _bstr_t& name) {
  const auto found = m_entries.find(name);
  if (found == m_entries.end()) return;
  if (--found->second.count <= 0) m_entries.erase(found);
}

void FCImageCache::PurgeSubBlocks() {
  for (auto entry = m_entries.begin(); entry != m_entries.end();) {
    if (IsSubBlockName(entry->first)) {
      m_purged.push_back(std::move(entry->second.image));
      entry = m_entries.erase(entry);
    } else {
      ++entry;
    }
  }
}

void FCImageCache::ReloadImages(const std::function<BOOL(LPCWSTR name, FCObjImage* image)>& load) {
  for (auto& entry : m_entries) load(entry.first, entry.second.image.get());
}

_bstr_t FCImageCache::SubBlockName(const _bstr_t& source, const RECT& rect) {
  wchar_t prefix[96];
  std::swprintf(prefix, sizeof prefix / sizeof prefix[0], L"%ls%d_%d_%d_%d/", kSubBlockPrefix,
                static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
                static_cast<int>(rect.bottom));
  return _bstr_t(prefix) + source;
}

BOOL FCImageCache::IsSubBlockName(const _bstr_t& name) {
  const wchar_t* text = name.length() ? static_cast<const wchar_t*>(name) : L"";
  int left, top, right, bottom, end = 0;
  return std::swscanf(text, L"SubBlock://%d_%d_%d_%d/%n", &left, &top, &right, &bottom, &end) == 4 && end > 0 &&
         right > left && bottom > top;
}
