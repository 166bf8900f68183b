/*
 * Reads signature files line by line and appends their records to a SignatureSet.
 * ParseSignatureFile trims each line and hands it to the hash or body parser for the file's kind;
 * a line that does not parse is skipped and reading goes on. For a body line, HexParser writes
 * tokens straight into the shared set, closes a part at each gap and picks the anchor by which it
 * will be found. ParseBodyLine takes those tokens and parts back if the line fails, and names are
 * added only after the other fields are accepted, so a refused line can leave behind nothing but
 * byte classes.
 */
#include "SignatureSet.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string_view>

namespace scanengine {

namespace {

constexpr size_t kMaxNameLength = 200;
constexpr size_t kMaxLineLength = 64 * 1024;
constexpr size_t kMaxFields = 6;

// Splits at the separator into at most kMaxFields fields; false when there are more.
bool Split(std::string_view line, char separator, std::string_view (&fields)[kMaxFields], size_t& count) {
  count = 0;
  for (;;) {
    // Reached only when a separator followed the sixth field, so six fields pass and a seventh is
    // refused. Empty fields count: "a::b" has three.
    if (count == kMaxFields) return false;
    const size_t end = line.find(separator);
    fields[count++] = line.substr(0, end);
    if (end == std::string_view::npos) return true;
    line.remove_prefix(end + 1);
  }
}

// Gives -1 for anything else, including '?', which ParseBytePosition then checks for itself.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number of at most nine digits (no sign).
bool ParseNumber(std::string_view text, uint32_t& value) {
  // Nine digits reach 999,999,999 at most, which also fits a signed 32-bit number, so ParseOffset
  // can cast and negate the value without overflow.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

bool IsValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  // Printable ASCII without the space. This keeps NUL out of names, which the name pool relies on
  // as its terminator.
  return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool ParseDigest(std::string_view text, uint8_t* digest, size_t bytes) {
  if (text.size() != bytes * 2) return false;
  for (size_t i = 0; i < bytes; ++i) {
    const int high = HexValue(text[2 * i]), low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

template <typename Record>
bool ParseHashLine(std::string_view line, std::vector<Record>& out, SignatureSet& set) {
  std::string_view fields[kMaxFields];
  size_t count = 0;
  if (!Split(line, ':', fields, count) || count < 3 || count > 5) return false;  // optional levels
  Record record{};
  if (!ParseDigest(fields[0], record.digest, sizeof(record.digest))) return false;
  // The size must be a plain number; a wildcard is refused. The name goes into the pool after
  // these checks, so that a bad line adds no text to it.
  if (!ParseNumber(fields[1], record.size) || !IsValidName(fields[2])) return false;
  record.name = set.AddName(fields[2].data(), fields[2].size());
  out.push_back(record);
  return true;
}

// The offset field: "*", "n", "EOF-n", "EP+n", "EP-n", each but "*" optionally followed by ",shift".
bool ParseOffset(std::string_view text, BodyRecord& body) {
  // The caller passes a zeroed record, so "*" leaves offset and shift at 0. "EP-16,4" gives
  // FromEntryPoint with offset -16 and shift 4. "*,4" is refused, because "*" before a comma is
  // read as a number.
  body.offsetKind = OffsetKind::Any;
  if (text == "*") return true;
  std::string_view position = text;
  const size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    position = text.substr(0, comma);
    if (!ParseNumber(text.substr(comma + 1), body.shift)) return false;
  }
  uint32_t value = 0;
  if (position.substr(0, 4) == "EOF-") {
    body.offsetKind = OffsetKind::FromEnd;
    if (!ParseNumber(position.substr(4), value)) return false;
    // Kept positive: "EOF-100" stores 100, and the start is the object's size minus that.
    body.offset = static_cast<int32_t>(value);
  } else if (position.substr(0, 3) == "EP+" || position.substr(0, 3) == "EP-") {
    body.offsetKind = OffsetKind::FromEntryPoint;
    if (!ParseNumber(position.substr(3), value)) return false;
    body.offset = position[2] == '+' ? static_cast<int32_t>(value) : -static_cast<int32_t>(value);
  } else {
    body.offsetKind = OffsetKind::Absolute;
    if (!ParseNumber(position, value)) return false;
    body.offset = static_cast<int32_t>(value);
  }
  return true;
}

// Adds two gap bounds. An unbounded one stays unbounded, and a sum that wraps, seen by being
// smaller than a, becomes unbounded too.
uint32_t AddGap(uint32_t a, uint32_t b) {
  return (a == kGapUnbounded || b == kGapUnbounded || a + b < a) ? kGapUnbounded : a + b;
}

void SetBit(ByteClass& byteClass, unsigned b) { byteClass[b >> 5] |= 1u << (b & 31); }

bool IsLiteral(SignatureToken token) { return token < kClassBase; }

// How often a byte is met in ordinary files: anchors of such bytes are found everywhere.
int Commonness(SignatureToken b) {
  switch (b) {
    case 0x00: return 8;
    case 0xFF: return 4;
    case 0x20: case 0x90: case 0xCC: case 0x01: case 0x8B: case 0x89: case 0x0A: case 0x0D: return 2;
    default: return 0;
  }
}

// Sums the weights of the four bytes and adds 3 for each byte equal to the one before it. 4D 5A 90
// 00 costs 0 + 0 + 2 + 8 = 10, while four zero bytes cost 32 + 9 = 41. The caller must supply
// kLongAnchor literal tokens.
int AnchorCost(const SignatureToken* bytes) {
  int cost = 0;
  for (int i = 0; i < kLongAnchor; ++i) {
    cost += Commonness(bytes[i]);
    if (i && bytes[i] == bytes[i - 1]) cost += 3;
  }
  return cost;
}

// The part's anchor: its least common window of four literal bytes, else its longest literal run.
bool ChooseAnchor(PartRecord& part, const SignatureToken* tokens) {
  // Tracks two candidates in one pass: the longest literal run, and the cheapest four-byte window
  // over all runs. A longCost of -1 means that no run has had four bytes yet.
  size_t bestStart = 0, bestLength = 0, longStart = 0;
  int longCost = -1;
  for (size_t i = 0; i < part.tokenCount;) {
    if (!IsLiteral(tokens[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < part.tokenCount && IsLiteral(tokens[end])) ++end;
    if (end - i > bestLength) {
      bestStart = i;
      bestLength = end - i;
    }
    for (size_t at = i; at + kLongAnchor <= end; ++at) {
      const int cost = AnchorCost(tokens + at);
      // The strict comparison keeps the earliest of equally cheap windows.
      if (longCost < 0 || cost < longCost) {
        longCost = cost;
        longStart = at;
      }
    }
    i = end;
  }
  // A part made of classes alone has nothing to be found by, so the whole signature is refused.
  if (bestLength == 0) return false;
  part.anchorOffset = static_cast<uint16_t>(longCost >= 0 ? longStart : bestStart);
  // Offset and length agree: a longest run of four or more means that a window was found, and a
  // shorter one means that none was, so the run's own start and length are used.
  part.anchorLength = static_cast<uint16_t>(std::min<size_t>(bestLength, kLongAnchor));
  return true;
}

// Builds one body signature's parts from its hex text.
class HexParser {
 public:
  HexParser(SignatureSet& set, uint32_t signature) : m_set(set), m_signature(signature) {}

  bool Parse(std::string_view text) {
    bool gapSeen = false;
    for (size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == '*' || c == '{') {
        uint32_t gapMin = 0, gapMax = kGapUnbounded;
        if (c == '*') ++i;
        else if (!ParseGap(text, i, gapMin, gapMax)) return false;
        if (m_partCount == 0 && m_partTokens == 0) return false;  // nothing before the gap
        // The part must be closed before the new gap is added. The pending gap still belongs in
        // front of that part, and the new one comes after it.
        if (!FinishPart()) return false;
        m_pendingMin = AddGap(m_pendingMin, gapMin);
        m_pendingMax = AddGap(m_pendingMax, gapMax);
        gapSeen = true;
        continue;
      }
      SignatureToken token = 0;
      if (c == '(') {
        if (!ParseAlternatives(text, i, token)) return false;
      } else {
        if (!ParseBytePosition(text, i, token)) return false;
        // ParseBytePosition leaves the index alone, whereas ParseAlternatives and ParseGap move it
        // themselves.
        i += 2;
      }
      // This limit also keeps token counts and anchor offsets within the 16-bit fields that hold
      // them.
      if (m_partTokens >= kMaxPartTokens) return false;
      m_set.tokens.push_back(token);
      ++m_partTokens;
      gapSeen = false;
    }
    if (gapSeen) return false;  // a signature ends with bytes, not with a gap
    return FinishPart() && m_partCount > 0 && m_pendingMin == 0 && m_pendingMax == 0;
  }

  uint16_t PartCount() const { return m_partCount; }

 private:
  // "ab", "a?", "?b" or "??" at text[i]: a literal byte or a class.
  bool ParseBytePosition(std::string_view text, size_t i, SignatureToken& token) {
    if (i + 1 >= text.size()) return false;
    const char c1 = text[i], c2 = text[i + 1];
    const int high = HexValue(c1), low = HexValue(c2);
    if (high >= 0 && low >= 0) {
      token = static_cast<SignatureToken>(high << 4 | low);
      return true;
    }
    if ((c1 != '?' && high < 0) || (c2 != '?' && low < 0)) return false;
    if (high < 0 && low < 0) {
      if (!m_anyByte && !m_set.AddClass(AllBytes(), m_anyByte)) return false;
      token = m_anyByte;
      return true;
    }
    ByteClass byteClass{};
    // Collects the bytes that match the given half: "4?" takes the sixteen bytes 40 to 4F, and
    // "?A" takes 0A, 1A and so on up to FA.
    for (unsigned b = 0; b < 256; ++b) {
      if ((high < 0 || static_cast<int>(b >> 4) == high) && (low < 0 || static_cast<int>(b & 15) == low))
        SetBit(byteClass, b);
    }
    return m_set.AddClass(byteClass, token);
  }

  // "(aa|bb|...)" starting at text[i]; i is moved past the closing parenthesis.
  bool ParseAlternatives(std::string_view text, size_t& i, SignatureToken& token) {
    const size_t close = text.find(')', i);
    if (close == std::string_view::npos) return false;
    ByteClass byteClass{};
    // Each step covers two digits and a separator. In "(41|42)" the digits start at 1 and 4, and
    // the second pair ends at the parenthesis, which stops the loop. "()" fails the first check. A
    // single choice such as "(41)" still becomes a class, so it cannot serve as an anchor byte.
    for (size_t at = i + 1;; at += 3) {
      if (at + 2 > close || HexValue(text[at]) < 0 || HexValue(text[at + 1]) < 0) return false;
      SetBit(byteClass, static_cast<unsigned>(HexValue(text[at]) << 4 | HexValue(text[at + 1])));
      if (at + 2 == close) break;
      if (text[at + 2] != '|') return false;
    }
    i = close + 1;
    return m_set.AddClass(byteClass, token);
  }

  // "{n}", "{-n}", "{n-}", "{n-m}" starting at text[i]; i is moved past the closing brace.
  static bool ParseGap(std::string_view text, size_t& i, uint32_t& gapMin, uint32_t& gapMax) {
    const size_t close = text.find('}', i);
    if (close == std::string_view::npos) return false;
    const std::string_view range = text.substr(i + 1, close - i - 1);
    i = close + 1;
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos) {
      if (!ParseNumber(range, gapMin)) return false;
      gapMax = gapMin;
      return true;
    }
    const std::string_view low = range.substr(0, dash), high = range.substr(dash + 1);
    // A missing side keeps its default: "{-5}" means 0 to 5 and "{5-}" means 5 or more. "{-}" and
    // a reversed range such as "{7-3}" are refused.
    gapMin = 0;
    gapMax = kGapUnbounded;
    if (!low.empty() && !ParseNumber(low, gapMin)) return false;
    if (!high.empty() && !ParseNumber(high, gapMax)) return false;
    return !(low.empty() && high.empty()) && gapMin <= gapMax;
  }

  static ByteClass AllBytes() {
    ByteClass all;
    all.fill(0xFFFFFFFF);
    return all;
  }

  // Closes the part being built: a part of nothing but "??" positions becomes part of the gap
  // before the next part.
  bool FinishPart() {
    // Nothing to close when two gaps follow each other; their bounds simply add up.
    if (m_partTokens == 0) return true;
    const SignatureToken* tokens = m_set.tokens.data() + (m_set.tokens.size() - m_partTokens);
    const bool onlyAny = m_anyByte && std::all_of(tokens, tokens + m_partTokens,
                                                  [&](SignatureToken t) { return t == m_anyByte; });
    if (onlyAny && m_partCount > 0) {
      m_pendingMin = AddGap(m_pendingMin, m_partTokens);
      m_pendingMax = AddGap(m_pendingMax, m_partTokens);
      m_set.tokens.resize(m_set.tokens.size() - m_partTokens);
      m_partTokens = 0;
      return true;
    }
    PartRecord part{};
    part.firstToken = static_cast<uint32_t>(m_set.tokens.size() - m_partTokens);
    part.tokenCount = static_cast<uint16_t>(m_partTokens);
    part.gapMin = m_pendingMin;
    part.gapMax = m_pendingMax;
    part.signature = m_signature;
    if (!ChooseAnchor(part, tokens) || m_partCount >= kMaxParts) return false;
    m_set.parts.push_back(part);
    ++m_partCount;
    m_partTokens = 0;
    m_pendingMin = m_pendingMax = 0;
    return true;
  }

  SignatureSet& m_set;
  const uint32_t m_signature;
  SignatureToken m_anyByte = 0;  // the class of "??", once met
  size_t m_partTokens = 0;       // tokens of the part being built, at the end of m_set.tokens
  uint16_t m_partCount = 0;
  // The gap gathered since the last closed part. Both bounds are zero before the first part and
  // return to zero whenever a part is stored.
  uint32_t m_pendingMin = 0, m_pendingMax = 0;
};

// Reads name, target, offset and hex text. "Test:1:EP+0:4D5A*50" becomes a body with target
// PortableExecutable, starting at the entry point, with two parts.
bool ParseBodyLine(std::string_view line, SignatureSet& set) {
  std::string_view fields[kMaxFields];
  size_t count = 0;
  if (!Split(line, ':', fields, count) || count < 4) return false;  // optional functionality levels
  uint32_t target = 0;
  if (!IsValidName(fields[0]) || !ParseNumber(fields[1], target) || target > 1) return false;
  BodyRecord body{};
  body.target = static_cast<TargetKind>(target);
  if (fields[3].size() > 2 * kMaxParts * kMaxPartTokens) return false;
  if (!ParseOffset(fields[2], body)) return false;
  // An offset from the entry point is accepted only together with the portable executable target.
  if (body.offsetKind == OffsetKind::FromEntryPoint && body.target != TargetKind::PortableExecutable) return false;
  const size_t tokensBefore = set.tokens.size(), partsBefore = set.parts.size();
  // The parts receive the index their body will have. It holds because the body is appended below
  // before another line is read.
  HexParser parser(set, static_cast<uint32_t>(set.bodies.size()));
  if (!parser.Parse(fields[3])) {
    // Parts closed before the error are already in the set, so both lists are cut back to their
    // old lengths. Otherwise parts would remain that name a body which was not added, or the wrong
    // one later.
    set.tokens.resize(tokensBefore);
    set.parts.resize(partsBefore);
    return false;
  }
  body.firstPart = static_cast<uint32_t>(partsBefore);
  body.partCount = parser.PartCount();
  body.name = set.AddName(fields[0].data(), fields[0].size());
  set.bodies.push_back(body);
  return true;
}

bool ParseLine(SignatureFileKind kind, std::string_view line, SignatureSet& set) {
  switch (kind) {
    case SignatureFileKind::Md5: return ParseHashLine(line, set.md5, set);
    case SignatureFileKind::Sha256: return ParseHashLine(line, set.sha256, set);
    case SignatureFileKind::Body: return ParseBodyLine(line, set);
  }
  return false;
}

}  // namespace

// Reordering the records is harmless to names, because each record carries its own offset into the
// pool.
void SignatureSet::SortHashes() {
  std::sort(md5.begin(), md5.end(), HashLess<Md5Record>);
  std::sort(sha256.begin(), sha256.end(), HashLess<Sha256Record>);
}

// The offset stays valid because the name is appended and nothing before it moves. Equal names are
// stored again each time.
uint32_t SignatureSet::AddName(const char* name, size_t length) {
  const uint32_t offset = static_cast<uint32_t>(names.size());
  names.append(name, length);
  names.push_back('\0');
  return offset;
}

// Equal classes share one token, so "4?" in many signatures takes up one entry, and comparing
// tokens is enough to compare classes. The first class gets token 256, the next 257. False means
// that the class is new and the table is full.
bool SignatureSet::AddClass(const ByteClass& byteClass, SignatureToken& token) {
  const auto found = m_classIndex.find(byteClass);
  if (found != m_classIndex.end()) {
    token = found->second;
    return true;
  }
  if (classes.size() >= kMaxClasses) return false;
  token = static_cast<SignatureToken>(kClassBase + classes.size());
  classes.push_back(byteClass);
  m_classIndex.emplace(byteClass, token);
  return true;
}

// Appends to whatever the set already holds, so several files can be read into one set. The result
// counts the lines accepted from this file alone.
size_t ParseSignatureFile(SignatureFileKind kind, const std::string& content, SignatureSet& set) {
  size_t taken = 0;
  std::string_view rest(content);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // The last line may lack a newline; the rest is then emptied, which ends the loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty() || line[0] == '#' || line.size() > kMaxLineLength) continue;
    if (ParseLine(kind, line, set)) ++taken;
  }
  return taken;
}

// Decides by the text after the last dot, ignoring case, so "Main.HDB" is an MD5 file. For other
// names it returns false and leaves kind unchanged.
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
