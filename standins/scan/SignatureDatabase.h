// A loaded signature set with what matching needs: the body automaton and the sizes that some
// hash signature names (only objects of those sizes are hashed).
#pragma once

#include <memory>
#include <vector>

#include "BodyMatcher.h"
#include "SignatureSet.h"

namespace scanengine {

class SignatureDatabase {
 public:
  explicit SignatureDatabase(SignatureSet set);
  SignatureDatabase(const SignatureDatabase&) = delete;
  SignatureDatabase& operator=(const SignatureDatabase&) = delete;

  const SignatureSet& Set() const { return m_set; }
  const BodyMatcher& Matcher() const { return m_matcher; }
  bool WantsMd5(uint64_t size) const { return HasSize(m_set.md5, size); }
  bool WantsSha256(uint64_t size) const { return HasSize(m_set.sha256, size); }
  // The name of the hash signature of this size and digest, or null.
  const std::string* FindMd5(uint64_t size, const uint8_t* digest) const { return Find(m_set.md5, size, digest, 16); }
  const std::string* FindSha256(uint64_t size, const uint8_t* digest) const {
    return Find(m_set.sha256, size, digest, 32);
  }

 private:
  static bool HasSize(const std::vector<HashSignature>& hashes, uint64_t size);
  const std::string* Find(const std::vector<HashSignature>& hashes, uint64_t size, const uint8_t* digest,
                          size_t digestBytes) const;

  SignatureSet m_set;
  BodyMatcher m_matcher;
};

}  // namespace scanengine
