#include "SignatureCache.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "FileContent.h"

namespace scanengine {

namespace {

const char kMagic[8] = {'Z', 'Y', 'N', 'S', 'I', 'G', 'C', '\0'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 8 + 4 + 4 + 4;  // magic, version, payload length, payload CRC-32
constexpr uint32_t kMaxCount = 1u << 22;

ULONGLONG ToNumber(const FILETIME& time) {
  return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

class Writer {
 public:
  template <typename T>
  void Put(T value) {
    const char* bytes = reinterpret_cast<const char*>(&value);
    m_out.append(bytes, sizeof(T));
  }
  void PutBytes(const void* data, size_t size) { m_out.append(static_cast<const char*>(data), size); }
  std::string& Out() { return m_out; }

 private:
  std::string m_out;
};

// Bounded reads from the cache's bytes: every read past the end fails, and so does every later one.
class Reader {
 public:
  Reader(const std::string& bytes, size_t start) : m_bytes(bytes), m_pos(start) {}
  template <typename T>
  bool Get(T& value) {
    return GetBytes(&value, sizeof(T));
  }
  bool GetBytes(void* out, size_t size) {
    if (!m_ok || m_bytes.size() - m_pos < size) return m_ok = false;
    memcpy(out, m_bytes.data() + m_pos, size);
    m_pos += size;
    return true;
  }
  // A count of items of at least itemBytes each that the rest of the cache can hold.
  bool GetCount(uint32_t& count, size_t itemBytes) {
    if (!Get(count)) return false;
    if (count > kMaxCount || count * itemBytes > m_bytes.size() - m_pos) return m_ok = false;
    return true;
  }
  bool AtEnd() const { return m_ok && m_pos == m_bytes.size(); }

 private:
  const std::string& m_bytes;
  size_t m_pos;
  bool m_ok = true;
};

void WriteSources(Writer& w, const std::vector<SignatureSource>& sources) {
  w.Put(static_cast<uint32_t>(sources.size()));
  for (const SignatureSource& source : sources) {
    w.Put(static_cast<uint16_t>(source.name.size()));
    w.PutBytes(source.name.data(), source.name.size() * sizeof(wchar_t));
    w.Put(source.size);
    w.Put(source.time);
  }
}

bool ReadSources(Reader& r, std::vector<SignatureSource>& sources) {
  uint32_t count = 0;
  if (!r.GetCount(count, 2 + 16)) return false;
  sources.resize(count);
  for (SignatureSource& source : sources) {
    uint16_t length = 0;
    if (!r.Get(length) || length == 0 || length >= MAX_PATH) return false;
    source.name.resize(length);
    if (!r.GetBytes(&source.name[0], length * sizeof(wchar_t)) || !r.Get(source.size) || !r.Get(source.time))
      return false;
  }
  return true;
}

void WriteHashes(Writer& w, const std::vector<HashSignature>& hashes, size_t digestBytes) {
  w.Put(static_cast<uint32_t>(hashes.size()));
  for (const HashSignature& hash : hashes) {
    w.Put(hash.size);
    w.Put(hash.name);
    w.PutBytes(hash.digest.data(), digestBytes);
  }
}

bool ReadHashes(Reader& r, std::vector<HashSignature>& hashes, size_t digestBytes, size_t nameCount) {
  uint32_t count = 0;
  if (!r.GetCount(count, 8 + digestBytes)) return false;
  hashes.resize(count);
  for (HashSignature& hash : hashes) {
    if (!r.Get(hash.size) || !r.Get(hash.name) || !r.GetBytes(hash.digest.data(), digestBytes)) return false;
    if (hash.name >= nameCount) return false;
  }
  return true;
}

void WriteBody(Writer& w, const BodySignature& body) {
  w.Put(body.name);
  w.Put(static_cast<uint8_t>(body.target));
  w.Put(static_cast<uint8_t>(body.offsetKind));
  w.Put(body.offset);
  w.Put(body.shift);
  w.Put(static_cast<uint16_t>(body.parts.size()));
  for (const BodyPart& part : body.parts) {
    w.Put(part.gapMin);
    w.Put(part.gapMax);
    w.Put(part.anchorOffset);
    w.Put(part.anchorLength);
    w.Put(static_cast<uint16_t>(part.tokens.size()));
    w.PutBytes(part.tokens.data(), part.tokens.size() * sizeof(SignatureToken));
  }
}

bool ReadBody(Reader& r, BodySignature& body) {
  uint8_t target = 0, offsetKind = 0;
  uint16_t partCount = 0;
  if (!r.Get(body.name) || !r.Get(target) || !r.Get(offsetKind) || !r.Get(body.offset) || !r.Get(body.shift) ||
      !r.Get(partCount) || partCount > kMaxParts)
    return false;
  body.target = static_cast<TargetKind>(target);
  body.offsetKind = static_cast<OffsetKind>(offsetKind);
  body.parts.resize(partCount);
  for (BodyPart& part : body.parts) {
    uint16_t tokenCount = 0;
    if (!r.Get(part.gapMin) || !r.Get(part.gapMax) || !r.Get(part.anchorOffset) || !r.Get(part.anchorLength) ||
        !r.Get(tokenCount) || tokenCount > kMaxPartTokens)
      return false;
    part.tokens.resize(tokenCount);
    if (!r.GetBytes(part.tokens.data(), tokenCount * sizeof(SignatureToken))) return false;
  }
  return true;
}

bool ReadPayload(Reader& r, SignatureSet& set, std::vector<SignatureSource>& sources) {
  if (!r.Get(set.time) || !ReadSources(r, sources)) return false;
  uint32_t count = 0;
  if (!r.GetCount(count, 2)) return false;
  set.names.resize(count);
  for (std::string& name : set.names) {
    uint16_t length = 0;
    if (!r.Get(length) || length == 0) return false;
    name.resize(length);
    if (!r.GetBytes(&name[0], length)) return false;
  }
  if (!r.GetCount(count, sizeof(ByteClass))) return false;
  set.classes.resize(count);
  for (ByteClass& byteClass : set.classes) {
    if (!r.GetBytes(byteClass.data(), sizeof(ByteClass))) return false;
  }
  if (!ReadHashes(r, set.md5, 16, set.names.size()) || !ReadHashes(r, set.sha256, 32, set.names.size()))
    return false;
  if (!r.GetCount(count, 16)) return false;
  set.bodies.resize(count);
  for (BodySignature& body : set.bodies) {
    if (!ReadBody(r, body) || !IsValidBodySignature(body, set)) return false;
  }
  return r.AtEnd();
}

}  // namespace

std::wstring PluginsFolder(const std::wstring& engineFolder) { return engineFolder + L"Plugins\\"; }

std::wstring CachePath(const std::wstring& engineFolder) { return PluginsFolder(engineFolder) + L"cache.000"; }

std::vector<SignatureSource> ListSignatureFiles(const std::wstring& pluginsFolder) {
  std::vector<SignatureSource> sources;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((pluginsFolder + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return sources;
  do {
    SignatureFileKind kind;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !SignatureFileKindOf(found.cFileName, kind))
      continue;
    SignatureSource source;
    source.name = found.cFileName;
    source.size = static_cast<ULONGLONG>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    source.time = ToNumber(found.ftLastWriteTime);
    sources.push_back(source);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(sources.begin(), sources.end(),
            [](const SignatureSource& a, const SignatureSource& b) { return a.name < b.name; });
  return sources;
}

bool CompileSignatureFiles(const std::wstring& pluginsFolder, const std::vector<SignatureSource>& sources,
                           SignatureSet& set) {
  set = SignatureSet();
  for (const SignatureSource& source : sources) {
    SignatureFileKind kind;
    std::string content;
    if (!SignatureFileKindOf(source.name, kind) ||
        !ReadFileContent(pluginsFolder + source.name, kMaxSignatureFileBytes, content))
      return false;
    ParseSignatureFile(kind, content, set);
    set.time = std::max(set.time, source.time);
  }
  set.SortHashes();
  return true;
}

std::string SerializeCache(const SignatureSet& set, const std::vector<SignatureSource>& sources) {
  Writer w;
  w.Put(set.time);
  WriteSources(w, sources);
  w.Put(static_cast<uint32_t>(set.names.size()));
  for (const std::string& name : set.names) {
    w.Put(static_cast<uint16_t>(name.size()));
    w.PutBytes(name.data(), name.size());
  }
  w.Put(static_cast<uint32_t>(set.classes.size()));
  for (const ByteClass& byteClass : set.classes) w.PutBytes(byteClass.data(), sizeof(ByteClass));
  WriteHashes(w, set.md5, 16);
  WriteHashes(w, set.sha256, 32);
  w.Put(static_cast<uint32_t>(set.bodies.size()));
  for (const BodySignature& body : set.bodies) WriteBody(w, body);

  const std::string& payload = w.Out();
  Writer file;
  file.PutBytes(kMagic, sizeof(kMagic));
  file.Put(kVersion);
  file.Put(static_cast<uint32_t>(payload.size()));
  file.Put(static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()))));
  file.PutBytes(payload.data(), payload.size());
  return file.Out();
}

bool ParseCache(const std::string& bytes, SignatureSet& set, std::vector<SignatureSource>& sources) {
  set = SignatureSet();
  sources.clear();
  if (bytes.size() < kHeaderSize || memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return false;
  uint32_t version = 0, length = 0, crc = 0;
  memcpy(&version, bytes.data() + 8, 4);
  memcpy(&length, bytes.data() + 12, 4);
  memcpy(&crc, bytes.data() + 16, 4);
  if (version != kVersion || length != bytes.size() - kHeaderSize) return false;
  if (crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + kHeaderSize), length) != crc) return false;
  Reader r(bytes, kHeaderSize);
  if (ReadPayload(r, set, sources)) return true;
  set = SignatureSet();
  sources.clear();
  return false;
}

bool LoadCacheFile(const std::wstring& path, SignatureSet& set, std::vector<SignatureSource>& sources) {
  std::string bytes;
  return ReadFileContent(path, kMaxCacheBytes, bytes) && ParseCache(bytes, set, sources);
}

}  // namespace scanengine
