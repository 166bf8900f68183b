// The engine's signatures in their compiled form: hash signatures (MD5 from .hdb files, SHA-256
// from .hsb files, "digest:size:name") and body signatures (.ndb files,
// "name:target:offset:hexsig"), as the text files give them and as the engine cache stores them.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace scanengine {

// A byte position of a body signature: 0-255 a literal byte, kClassBase + n byte class n.
using SignatureToken = uint16_t;
constexpr SignatureToken kClassBase = 256;
using ByteClass = std::array<uint32_t, 8>;  // bit b set: byte b belongs to the class

inline bool ClassHas(const ByteClass& byteClass, uint8_t b) { return (byteClass[b >> 5] >> (b & 31)) & 1; }

constexpr uint32_t kGapUnbounded = 0xFFFFFFFF;
constexpr size_t kMaxPartTokens = 1024;
constexpr size_t kMaxParts = 64;
constexpr size_t kMaxAnchor = 8;

// A run of byte positions without gaps, found through its anchor: the longest run of literal
// bytes in it (at most kMaxAnchor of them).
struct BodyPart {
  uint32_t gapMin = 0;  // bytes between the previous part's end and this part (part 0: unused)
  uint32_t gapMax = 0;  // kGapUnbounded for "*"
  uint16_t anchorOffset = 0;
  uint16_t anchorLength = 0;
  std::vector<SignatureToken> tokens;
};

enum class OffsetKind : uint8_t { Any = 0, Absolute = 1, FromEnd = 2, FromEntryPoint = 3 };

enum class TargetKind : uint8_t { AnyFile = 0, PortableExecutable = 1 };

struct BodySignature {
  uint32_t name = 0;  // index into SignatureSet::names
  TargetKind target = TargetKind::AnyFile;
  OffsetKind offsetKind = OffsetKind::Any;
  int32_t offset = 0;  // where the signature starts: n, size - n, entry point + n
  uint32_t shift = 0;  // it may start up to this many bytes later
  std::vector<BodyPart> parts;
};

struct HashSignature {
  uint32_t size = 0;
  uint32_t name = 0;
  std::array<uint8_t, 32> digest{};  // MD5 uses the first 16 bytes
};

struct SignatureSet {
  std::vector<std::string> names;
  std::vector<ByteClass> classes;
  std::vector<HashSignature> md5;     // sorted by size, then digest
  std::vector<HashSignature> sha256;  // sorted by size, then digest
  std::vector<BodySignature> bodies;
  ULONGLONG time = 0;  // FILETIME of the newest signature file

  DWORD Count() const { return static_cast<DWORD>(md5.size() + sha256.size() + bodies.size()); }
  void SortHashes();
};

enum class SignatureFileKind { Md5, Sha256, Body };

// Adds the lines of one signature file; lines that do not parse (or use what this engine does not
// support) are skipped. Answers the number of lines taken.
size_t ParseSignatureFile(SignatureFileKind kind, const std::string& content, SignatureSet& set);

// True when a body signature is well formed against the set's names and classes: what the parser
// makes, and what a cache loader must check before trusting a stored signature.
bool IsValidBodySignature(const BodySignature& signature, const SignatureSet& set);

// The kind of signature file a file name stands for (by its extension); false for other files.
bool SignatureFileKindOf(const std::wstring& fileName, SignatureFileKind& kind);

}  // namespace scanengine
