// The signature files in ClamAV's text formats, parsed into the records of a compiled set: hash
// signatures (MD5 from .hdb files, SHA-256 from .hsb files, "digest:size:name") and body
// signatures (.ndb files, "name:target:offset:hexsig"). This is the form the engine cache is
// compiled from (SignatureImage.h).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "SignatureLayout.h"

namespace scanengine {

struct SignatureSet {
  std::string names;  // NUL-terminated names, referenced by offset
  std::vector<ByteClass> classes;
  std::vector<Md5Record> md5;
  std::vector<Sha256Record> sha256;
  std::vector<BodyRecord> bodies;
  std::vector<PartRecord> parts;
  std::vector<SignatureToken> tokens;
  ULONGLONG time = 0;  // FILETIME of the newest signature file

  DWORD Count() const { return static_cast<DWORD>(md5.size() + sha256.size() + bodies.size()); }
  void SortHashes();
  uint32_t AddName(const char* name, size_t length);
  // The token of the class, added when new; false when the set holds as many as tokens can name.
  bool AddClass(const ByteClass& byteClass, SignatureToken& token);

 private:
  std::map<ByteClass, SignatureToken> m_classIndex;
};

enum class SignatureFileKind { Md5, Sha256, Body };

// Adds the lines of one signature file; lines that do not parse (or use what this engine does not
// support) are skipped. Answers the number of lines taken.
size_t ParseSignatureFile(SignatureFileKind kind, const std::string& content, SignatureSet& set);

// The kind of signature file a file name stands for (by its extension); false for other files.
bool SignatureFileKindOf(const std::wstring& fileName, SignatureFileKind& kind);

}  // namespace scanengine
