#include "SignatureDatabase.h"

#include <algorithm>
#include <cstring>

namespace scanengine {

namespace {

bool SizeLess(const HashSignature& signature, uint64_t size) { return signature.size < size; }

}  // namespace

SignatureDatabase::SignatureDatabase(SignatureSet set) : m_set((set.SortHashes(), std::move(set))), m_matcher(m_set) {}

bool SignatureDatabase::HasSize(const std::vector<HashSignature>& hashes, uint64_t size) {
  const auto it = std::lower_bound(hashes.begin(), hashes.end(), size, SizeLess);
  return it != hashes.end() && it->size == size;
}

const std::string* SignatureDatabase::Find(const std::vector<HashSignature>& hashes, uint64_t size,
                                           const uint8_t* digest, size_t digestBytes) const {
  for (auto it = std::lower_bound(hashes.begin(), hashes.end(), size, SizeLess); it != hashes.end() && it->size == size;
       ++it) {
    if (memcmp(it->digest.data(), digest, digestBytes) == 0) return &m_set.names[it->name];
  }
  return nullptr;
}

}  // namespace scanengine
