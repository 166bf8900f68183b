// The body matcher against a naive reference that tries every signature at every place, on the
// generated signature set (its files that must be found, mutated copies of them and random
// files) and on a table of anchors and wildcards; and the compiled image's checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BodyMatcher.h"
#include "EngineFixture.h"
#include "PeEntryPoint.h"
#include "SignatureDatabase.h"
#include "SignatureImage.h"
#include "TestFiles.h"

using namespace scanengine;

namespace {

std::shared_ptr<const SignatureDatabase> Compile(const std::string& ndb) {
  SignatureSet set;
  ParseSignatureFile(SignatureFileKind::Body, ndb, set);
  return SignatureDatabase::Open(ImageBytes::Copy(BuildImage(set, {})), nullptr);
}

// The reference: for each signature, the ends of every chain of its parts, part by part.
class NaiveMatcher {
 public:
  explicit NaiveMatcher(const SignatureDatabase& database) : m_database(database) {}

  std::set<uint32_t> Match(const std::string& data) const {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const int64_t entry = PeEntryPointOffset(bytes, std::min<size_t>(data.size(), 256 * 1024));
    std::set<uint32_t> found;
    for (uint32_t s = 0; s < m_database.Count(); ++s) {
      if (Matches(m_database.Body(s), bytes, data.size(), entry)) found.insert(s);
    }
    return found;
  }

 private:
  bool Matches(const BodyRecord& body, const uint8_t* bytes, size_t size, int64_t entry) const {
    if (body.target == TargetKind::PortableExecutable && entry < 0) return false;
    std::vector<uint64_t> ends;  // sorted ends of the chains of the parts so far
    for (uint32_t k = 0; k < body.partCount; ++k) {
      const PartRecord& part = m_database.Part(body.firstPart + k);
      std::vector<uint64_t> next;
      for (uint64_t start = 0; start + part.tokenCount <= size; ++start) {
        if (k == 0 ? !Allowed(body, start, size, entry) : !Linked(part, ends, start)) continue;
        if (PartAt(part, bytes + start)) next.push_back(start + part.tokenCount);
      }
      if (next.empty()) return false;
      ends.swap(next);
    }
    return true;
  }

  static bool Allowed(const BodyRecord& body, uint64_t start, size_t size, int64_t entry) {
    int64_t base = 0;
    switch (body.offsetKind) {
      case OffsetKind::Any: return true;
      case OffsetKind::Absolute: base = body.offset; break;
      case OffsetKind::FromEnd: base = static_cast<int64_t>(size) - body.offset; break;
      case OffsetKind::FromEntryPoint: base = entry + body.offset; break;
    }
    return static_cast<int64_t>(start) >= base && static_cast<int64_t>(start) - base <= body.shift;
  }

  static bool Linked(const PartRecord& part, const std::vector<uint64_t>& ends, uint64_t start) {
    return std::any_of(ends.begin(), ends.end(), [&](uint64_t end) {
      return end <= start && start - end >= part.gapMin && (part.gapMax == kGapUnbounded || start - end <= part.gapMax);
    });
  }

  bool PartAt(const PartRecord& part, const uint8_t* at) const {
    const SignatureToken* tokens = m_database.Tokens(part);
    for (uint32_t i = 0; i < part.tokenCount; ++i) {
      if (tokens[i] < kClassBase ? at[i] != tokens[i] : !ClassHas(m_database.Class(tokens[i]), at[i])) return false;
    }
    return true;
  }

  const SignatureDatabase& m_database;
};

class AllMatches : public BodyMatchSink {
 public:
  bool OnMatch(const BodyMatch& match) override {
    found.insert(match.signature);
    return false;
  }
  std::set<uint32_t> found;
};

// Every signature the matcher finds, the data fed in pieces of random sizes (one to a few
// thousand bytes), so that anchors and parts cross the pieces' ends.
std::set<uint32_t> MatcherFinds(const SignatureDatabase& database, const std::string& data, std::mt19937& random) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  BodyScan scan(database);
  AllMatches sink;
  scan.Reset(data.size(), PeEntryPointOffset(bytes, std::min<size_t>(data.size(), 256 * 1024)), sink);
  for (size_t at = 0; at < data.size();) {
    const size_t piece = std::min<size_t>(data.size() - at, random() % 4 == 0 ? 1 + random() % 7 : 1 + random() % 5000);
    std::vector<uint8_t> copy(bytes + at, bytes + at + piece);  // nothing may be read past the piece
    scan.Feed(copy.data(), copy.size());
    at += piece;
  }
  scan.Finish();
  return sink.found;
}

TEST(BodyMatcher, FindsWhatTheNaiveMatcherFindsOnTheGeneratedSet) {
  const std::wstring folder = enginetest::GeneratedSet(L"small");
  const std::shared_ptr<const SignatureDatabase> database = Compile(zyntest::ReadBytes(folder + L"gen.ndb"));
  ASSERT_TRUE(database);
  ASSERT_GT(database->Count(), 400u);
  const NaiveMatcher naive(*database);
  std::mt19937 random(16);
  size_t files = 0, infected = 0;
  for (const auto& planted : enginetest::PlantedFiles(folder)) {
    if (planted.first.compare(0, 4, L"body") != 0) continue;
    const std::string original = zyntest::ReadBytes(folder + L"found\\" + planted.first);
    for (const std::string& data : {original, enginetest::Mutate(original, random), enginetest::Mutate(original, random)}) {
      const std::set<uint32_t> expected = naive.Match(data);
      EXPECT_EQ(expected, MatcherFinds(*database, data, random)) << enginetest::Narrow(planted.first);
      ++files;
      infected += !expected.empty();
    }
    EXPECT_FALSE(naive.Match(original).empty()) << enginetest::Narrow(planted.first);
  }
  for (unsigned seed = 0; seed < 10; ++seed) {
    const std::string noise = enginetest::NoiseBytes(1000 + seed * 3000, seed);
    EXPECT_EQ(naive.Match(noise), MatcherFinds(*database, noise, random));
  }
  EXPECT_GE(files, 150u);
  EXPECT_GE(infected, 50u);
}

// Anchors at the start, inside and at the end of parts, every kind of wildcard around them, gaps
// of each form and each offset rule, each on data that holds it, data one byte off, and data
// that holds it twice or in pieces.
TEST(BodyMatcher, TableOfAnchorsAndWildcardsAgreesWithTheNaiveMatcher) {
  const char* const kSignatures[] = {
      "Start:0:*:41424344??????",        "Middle:0:*:??1?51525354(60|61)",  "End:0:*:7a??6a6b6c6d",
      "Short2:0:*:c3c4??d4",               "Short3:0:*:e1e2e3?4",             "Byte:0:*:f0?" "?(01|02)??f1",
      "Gap:0:*:a1a2a3a4{2-4}b1b2b3b4",   "Exact:0:*:a5a6a7a8{3}b5b6",       "Upto:0:*:c1c2c3c4{-2}d1d2d3",
      "Atleast:0:*:c5c6c7c8{5-}d5",      "Star:0:*:e5e6e7e8*f5f6f7f8",      "Three:0:*:1a1b1c1d*2a2b{1-2}3a3b3c",
      "Abs:0:16:4d4e4f50",               "Shift:0:8,4:55565758",            "Eof:0:EOF-6:595a5b5c",
      "Nibbles:0:*:8?9?a?b?c1c2c3c4",    "Any:0:*:0102??????0304050607",
  };
  std::string ndb;
  for (const char* line : kSignatures) ndb += std::string(line) + "\n";
  const std::shared_ptr<const SignatureDatabase> database = Compile(ndb);
  ASSERT_TRUE(database);
  ASSERT_EQ(std::size(kSignatures), database->Count());
  const std::string pieces[] = {"ABCD\x01\x02\x03", "\x11QRST\x61", "z\x55jklm", "\xc3\xc4\x09\xd4", "\xe1\xe2\xe3\x14",
                                "\xf0\x00\x02\x00\xf1", "\xa1\xa2\xa3\xa4..\xb1\xb2\xb3\xb4",
                                "\xa5\xa6\xa7\xa8...\xb5\xb6", "\xc1\xc2\xc3\xc4\xd1\xd2\xd3",
                                "\xc5\xc6\xc7\xc8.....\xd5", "\xe5\xe6\xe7\xe8 any bytes \xf5\xf6\xf7\xf8",
                                std::string("\x1a\x1b\x1c\x1d......\x2a\x2b.\x3a\x3b\x3c"), "\x81\x92\xa3\xb4\xc1\xc2\xc3\xc4",
                                std::string("\x01\x02...\x03\x04\x05\x06\x07", 10)};
  std::vector<std::string> cases;
  const std::string pad = enginetest::NoiseBytes(24, 3);
  for (const std::string& piece : pieces) {
    cases.push_back(pad + piece + pad);
    cases.push_back(piece);                            // at the very start and end of the data
    cases.push_back(pad + piece + piece.substr(1));    // twice, the second without its first byte
    std::string off = pad + piece + pad;
    off[pad.size() + piece.size() / 2] ^= 0x40;        // one byte off
    cases.push_back(off);
  }
  std::string anchored(40, '.');
  anchored.replace(16, 4, "MNOP");  // Abs at 16
  anchored.replace(10, 4, "UVWX");  // Shift: 8 + 2
  cases.push_back(anchored);
  cases.push_back(anchored + "YZ[\\..");  // Eof: six bytes before the end
  cases.push_back(anchored.substr(1) + "YZ[\\...");
  const NaiveMatcher naive(*database);
  std::mt19937 random(7);
  size_t matched = 0;
  for (const std::string& data : cases) {
    const std::set<uint32_t> expected = naive.Match(data);
    for (int round = 0; round < 4; ++round) EXPECT_EQ(expected, MatcherFinds(*database, data, random));
    matched += expected.size();
  }
  EXPECT_GE(matched, 30u);
}

// The image's checks: any byte changed, any length cut, or an index out of range behind a correct
// CRC is refused.
TEST(BodyMatcher, DamagedImagesAreRefused) {
  SignatureSet set;
  ParseSignatureFile(SignatureFileKind::Body, "A:0:*:41424344{2-5}45??46*4748\nB:0:*:c3??d4\nC:1:EP+0:4d5a\n", set);
  ParseSignatureFile(SignatureFileKind::Md5, "17b31dce96b9d6c6d0a6ba95f47796fb:7:Md5.Sample\n", set);
  const std::string image = BuildImage(set, {{L"a.ndb", 10, 20}});
  std::vector<SignatureSource> sources;
  ASSERT_TRUE(SignatureDatabase::Open(ImageBytes::Copy(image), &sources));
  ASSERT_EQ(1u, sources.size());
  for (size_t cut : {size_t{0}, size_t{7}, sizeof(ImageHeader) - 1, sizeof(ImageHeader), image.size() / 2, image.size() - 1})
    EXPECT_FALSE(SignatureDatabase::Open(ImageBytes::Copy(image.substr(0, cut)), nullptr)) << cut;
  for (size_t at = 0; at < image.size(); at += at < sizeof(ImageHeader) ? 1 : 509) {
    std::string damaged = image;
    damaged[at] ^= 0x5a;
    EXPECT_FALSE(SignatureDatabase::Open(ImageBytes::Copy(damaged), nullptr)) << at;
  }
  // Fields out of range, written behind a CRC that fits them.
  const ImageHeader& header = *reinterpret_cast<const ImageHeader*>(image.data());
  auto patched = [&](Section section, size_t offset, uint32_t value) {
    std::string bytes = image;
    memcpy(&bytes[header.sections[section].offset + offset], &value, sizeof(value));
    const uint32_t crc = ImageCrc(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    memcpy(&bytes[offsetof(ImageHeader, crc)], &crc, sizeof(crc));
    return bytes;
  };
  const struct {
    Section section;
    size_t offset;
    uint32_t value;
  } kFields[] = {
      {kSectionBodies, offsetof(BodyRecord, firstPart), 1000},   {kSectionBodies, offsetof(BodyRecord, name), 1u << 30},
      {kSectionParts, offsetof(PartRecord, firstToken), 1u << 30}, {kSectionParts, offsetof(PartRecord, signature), 99},
      {kSectionTokens, 0, 256 + 1000},                            {kSectionEntries, offsetof(AnchorEntry, part), 1000},
      {kSectionLongSlots, 0, 1000},                               {kSectionMd5, offsetof(Md5Record, name), 1u << 30},
  };
  for (const auto& field : kFields)
    EXPECT_FALSE(SignatureDatabase::Open(ImageBytes::Copy(patched(field.section, field.offset, field.value)), nullptr))
        << field.section;
  // Table sizes in the header that the tables do not have, or that no shift can index.
  for (const auto& field : {std::make_pair(offsetof(ImageHeader, slotBits), 0u), std::make_pair(offsetof(ImageHeader, slotBits), 30u),
                            std::make_pair(offsetof(ImageHeader, filterBits), 9u), std::make_pair(offsetof(ImageHeader, filterBits), 40u)}) {
    std::string bytes = image;
    memcpy(&bytes[field.first], &field.second, sizeof(field.second));
    const uint32_t crc = ImageCrc(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    memcpy(&bytes[offsetof(ImageHeader, crc)], &crc, sizeof(crc));
    EXPECT_FALSE(SignatureDatabase::Open(ImageBytes::Copy(bytes), nullptr)) << field.first << " " << field.second;
  }
}

}  // namespace
