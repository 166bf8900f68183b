#include "SignatureSet.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>

namespace scanengine {

namespace {

constexpr size_t kMaxNameLength = 200;
constexpr size_t kMaxLineLength = 64 * 1024;

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number of at most nine digits (no sign).
bool ParseNumber(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

bool IsValidName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

uint32_t AddName(SignatureSet& set, const std::string& name) {
  set.names.push_back(name);
  return static_cast<uint32_t>(set.names.size() - 1);
}

bool ParseDigest(const std::string& text, size_t bytes, std::array<uint8_t, 32>& digest) {
  if (text.size() != bytes * 2) return false;
  for (size_t i = 0; i < bytes; ++i) {
    const int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

bool ParseHashLine(const std::string& line, size_t digestBytes, std::vector<HashSignature>& out,
                   SignatureSet& set) {
  const std::vector<std::string> fields = Split(line, ':');
  if (fields.size() < 3 || fields.size() > 5) return false;  // optional functionality levels
  HashSignature signature;
  if (!ParseDigest(fields[0], digestBytes, signature.digest)) return false;
  if (!ParseNumber(fields[1], signature.size) || !IsValidName(fields[2])) return false;
  signature.name = AddName(set, fields[2]);
  out.push_back(signature);
  return true;
}

// The offset field: "*", "n", "EOF-n", "EP+n", "EP-n", each but "*" optionally followed by ",shift".
bool ParseOffset(const std::string& text, BodySignature& signature) {
  if (text == "*") return true;
  std::string position = text;
  const size_t comma = text.find(',');
  if (comma != std::string::npos) {
    position = text.substr(0, comma);
    if (!ParseNumber(text.substr(comma + 1), signature.shift)) return false;
  }
  uint32_t value = 0;
  if (position.compare(0, 4, "EOF-") == 0) {
    signature.offsetKind = OffsetKind::FromEnd;
    if (!ParseNumber(position.substr(4), value)) return false;
    signature.offset = static_cast<int32_t>(value);
  } else if (position.compare(0, 3, "EP+") == 0 || position.compare(0, 3, "EP-") == 0) {
    signature.offsetKind = OffsetKind::FromEntryPoint;
    if (!ParseNumber(position.substr(3), value)) return false;
    signature.offset = position[2] == '+' ? static_cast<int32_t>(value) : -static_cast<int32_t>(value);
  } else {
    signature.offsetKind = OffsetKind::Absolute;
    if (!ParseNumber(position, value)) return false;
    signature.offset = static_cast<int32_t>(value);
  }
  return true;
}

uint32_t AddGap(uint32_t a, uint32_t b) {
  return (a == kGapUnbounded || b == kGapUnbounded || a + b < a) ? kGapUnbounded : a + b;
}

SignatureToken AddClass(SignatureSet& set, const ByteClass& byteClass) {
  const auto found = std::find(set.classes.begin(), set.classes.end(), byteClass);
  if (found != set.classes.end()) return static_cast<SignatureToken>(kClassBase + (found - set.classes.begin()));
  set.classes.push_back(byteClass);
  return static_cast<SignatureToken>(kClassBase + set.classes.size() - 1);
}

void SetBit(ByteClass& byteClass, unsigned b) { byteClass[b >> 5] |= 1u << (b & 31); }

// "ab", "a?", "?b" or "??" at text[i]: a literal byte or a class.
bool ParseBytePosition(const std::string& text, size_t i, SignatureSet& set, SignatureToken& token) {
  if (i + 1 >= text.size()) return false;
  const char c1 = text[i], c2 = text[i + 1];
  const int high = HexValue(c1), low = HexValue(c2);
  if (high >= 0 && low >= 0) {
    token = static_cast<SignatureToken>(high << 4 | low);
    return true;
  }
  if ((c1 != '?' && high < 0) || (c2 != '?' && low < 0)) return false;
  ByteClass byteClass{};
  for (unsigned b = 0; b < 256; ++b) {
    if ((high < 0 || static_cast<int>(b >> 4) == high) && (low < 0 || static_cast<int>(b & 15) == low))
      SetBit(byteClass, b);
  }
  token = AddClass(set, byteClass);
  return true;
}

// "(aa|bb|...)" starting at text[i]; i is moved past the closing parenthesis.
bool ParseAlternatives(const std::string& text, size_t& i, SignatureSet& set, SignatureToken& token) {
  const size_t close = text.find(')', i);
  if (close == std::string::npos) return false;
  ByteClass byteClass{};
  for (const std::string& choice : Split(text.substr(i + 1, close - i - 1), '|')) {
    if (choice.size() != 2 || HexValue(choice[0]) < 0 || HexValue(choice[1]) < 0) return false;
    SetBit(byteClass, static_cast<unsigned>(HexValue(choice[0]) << 4 | HexValue(choice[1])));
  }
  token = AddClass(set, byteClass);
  i = close + 1;
  return true;
}

// "{n}", "{-n}", "{n-}", "{n-m}" starting at text[i]; i is moved past the closing brace.
bool ParseGap(const std::string& text, size_t& i, uint32_t& gapMin, uint32_t& gapMax) {
  const size_t close = text.find('}', i);
  if (close == std::string::npos) return false;
  const std::string range = text.substr(i + 1, close - i - 1);
  i = close + 1;
  const size_t dash = range.find('-');
  if (dash == std::string::npos) {
    if (!ParseNumber(range, gapMin)) return false;
    gapMax = gapMin;
    return true;
  }
  const std::string low = range.substr(0, dash), high = range.substr(dash + 1);
  gapMin = 0;
  gapMax = kGapUnbounded;
  if (!low.empty() && !ParseNumber(low, gapMin)) return false;
  if (!high.empty() && !ParseNumber(high, gapMax)) return false;
  return !(low.empty() && high.empty()) && gapMin <= gapMax;
}

bool IsLiteral(SignatureToken token) { return token < kClassBase; }

bool IsAnyByte(SignatureToken token, const SignatureSet& set) {
  if (IsLiteral(token)) return false;
  const ByteClass& byteClass = set.classes[token - kClassBase];
  return std::all_of(byteClass.begin(), byteClass.end(), [](uint32_t word) { return word == 0xFFFFFFFF; });
}

void ChooseAnchor(BodyPart& part) {
  size_t bestStart = 0, bestLength = 0;
  for (size_t i = 0; i < part.tokens.size();) {
    if (!IsLiteral(part.tokens[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < part.tokens.size() && IsLiteral(part.tokens[end])) ++end;
    if (end - i > bestLength) {
      bestStart = i;
      bestLength = end - i;
    }
    i = end;
  }
  part.anchorOffset = static_cast<uint16_t>(bestStart);
  part.anchorLength = static_cast<uint16_t>(std::min(bestLength, kMaxAnchor));
}

// Closes the part being built: a part of nothing but "??" positions becomes part of the gap
// before the next part.
bool FinishPart(BodySignature& signature, BodyPart& part, uint32_t& pendingMin, uint32_t& pendingMax,
                const SignatureSet& set) {
  if (part.tokens.empty()) return true;
  if (std::all_of(part.tokens.begin(), part.tokens.end(),
                  [&](SignatureToken t) { return IsAnyByte(t, set); }) &&
      !signature.parts.empty()) {
    const uint32_t length = static_cast<uint32_t>(part.tokens.size());
    pendingMin = AddGap(pendingMin, length);
    pendingMax = AddGap(pendingMax, length);
    part.tokens.clear();
    return true;
  }
  part.gapMin = pendingMin;
  part.gapMax = pendingMax;
  pendingMin = pendingMax = 0;
  ChooseAnchor(part);
  if (part.anchorLength == 0 || signature.parts.size() >= kMaxParts) return false;
  signature.parts.push_back(std::move(part));
  part = BodyPart();
  return true;
}

bool ParseHexSignature(const std::string& text, BodySignature& signature, SignatureSet& set) {
  BodyPart part;
  uint32_t pendingMin = 0, pendingMax = 0;
  bool gapSeen = false;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    uint32_t gapMin = 0, gapMax = 0;
    if (c == '*' || c == '{') {
      if (c == '*') {
        gapMax = kGapUnbounded;
        ++i;
      } else if (!ParseGap(text, i, gapMin, gapMax)) {
        return false;
      }
      if (signature.parts.empty() && part.tokens.empty()) return false;  // nothing before the gap
      if (!FinishPart(signature, part, pendingMin, pendingMax, set)) return false;
      pendingMin = AddGap(pendingMin, gapMin);
      pendingMax = AddGap(pendingMax, gapMax);
      gapSeen = true;
      continue;
    }
    SignatureToken token = 0;
    if (c == '(') {
      if (!ParseAlternatives(text, i, set, token)) return false;
    } else {
      if (!ParseBytePosition(text, i, set, token)) return false;
      i += 2;
    }
    if (part.tokens.size() >= kMaxPartTokens) return false;
    part.tokens.push_back(token);
    gapSeen = false;
  }
  if (gapSeen) return false;  // a signature ends with bytes, not with a gap
  return FinishPart(signature, part, pendingMin, pendingMax, set) && !signature.parts.empty() &&
         pendingMin == 0 && pendingMax == 0;
}

bool ParseBodyLine(const std::string& line, SignatureSet& set) {
  const std::vector<std::string> fields = Split(line, ':');
  if (fields.size() < 4 || fields.size() > 6) return false;  // optional functionality levels
  uint32_t target = 0;
  if (!IsValidName(fields[0]) || !ParseNumber(fields[1], target) || target > 1) return false;
  BodySignature signature;
  signature.target = static_cast<TargetKind>(target);
  if (fields[3].size() > 2 * kMaxParts * kMaxPartTokens) return false;
  if (!ParseOffset(fields[2], signature)) return false;
  if (signature.offsetKind == OffsetKind::FromEntryPoint && signature.target != TargetKind::PortableExecutable)
    return false;
  const size_t classesBefore = set.classes.size();
  if (!ParseHexSignature(fields[3], signature, set)) {
    set.classes.resize(classesBefore);
    return false;
  }
  signature.name = AddName(set, fields[0]);
  set.bodies.push_back(std::move(signature));
  return true;
}

bool ParseLine(SignatureFileKind kind, const std::string& line, SignatureSet& set) {
  switch (kind) {
    case SignatureFileKind::Md5: return ParseHashLine(line, 16, set.md5, set);
    case SignatureFileKind::Sha256: return ParseHashLine(line, 32, set.sha256, set);
    case SignatureFileKind::Body: return ParseBodyLine(line, set);
  }
  return false;
}

bool HashLess(const HashSignature& a, const HashSignature& b) {
  return a.size != b.size ? a.size < b.size : a.digest < b.digest;
}

}  // namespace

void SignatureSet::SortHashes() {
  std::sort(md5.begin(), md5.end(), HashLess);
  std::sort(sha256.begin(), sha256.end(), HashLess);
}

size_t ParseSignatureFile(SignatureFileKind kind, const std::string& content, SignatureSet& set) {
  size_t taken = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.empty() || line[0] == '#' || line.size() > kMaxLineLength) continue;
    if (ParseLine(kind, line, set)) ++taken;
  }
  return taken;
}

bool IsValidBodySignature(const BodySignature& signature, const SignatureSet& set) {
  if (signature.name >= set.names.size() || signature.parts.empty() || signature.parts.size() > kMaxParts)
    return false;
  if (signature.target > TargetKind::PortableExecutable || signature.offsetKind > OffsetKind::FromEntryPoint)
    return false;
  for (const BodyPart& part : signature.parts) {
    if (part.tokens.empty() || part.tokens.size() > kMaxPartTokens || part.gapMin > part.gapMax) return false;
    if (part.anchorLength == 0 || part.anchorLength > kMaxAnchor ||
        part.anchorOffset + part.anchorLength > part.tokens.size())
      return false;
    for (size_t i = 0; i < part.tokens.size(); ++i) {
      const SignatureToken token = part.tokens[i];
      if (!IsLiteral(token) && token - kClassBase >= set.classes.size()) return false;
      if (i >= part.anchorOffset && i < part.anchorOffset + part.anchorLength && !IsLiteral(token)) return false;
    }
  }
  return true;
}

bool SignatureFileKindOf(const std::wstring& fileName, SignatureFileKind& kind) {
  const size_t dot = fileName.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring extension = fileName.substr(dot + 1);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
  if (extension == L"hdb") kind = SignatureFileKind::Md5;
  else if (extension == L"hsb") kind = SignatureFileKind::Sha256;
  else if (extension == L"ndb") kind = SignatureFileKind::Body;
  else return false;
  return true;
}

}  // namespace scanengine
