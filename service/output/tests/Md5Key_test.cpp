// MD5 keys, the arfp list file and the predefined program list.
#include "Md5Key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Md5ListFile.h"
#include "PreDefList.h"
#include "StagedFolder.h"
#include "TestFiles.h"

namespace {

// The high nibble is written first, so byte 0x1f becomes "1f", the digit order HexToMd5Key reads
// back.
std::string Hex(const Md5Key& key) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (BYTE b : key.bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

Md5Key KeyOf(const wchar_t* hex) {
  Md5Key key;
  HexToMd5Key(hex, &key);
  return key;
}

TEST(Md5Key, DigestsAreStandardMd5) {
  Md5Key key;
  // The digest of zero bytes of input: a terminator hashed along with the text would change it.
  Md5OfText("", &key);
  EXPECT_EQ(Hex(key), "d41d8cd98f00b204e9800998ecf8427e");
  Md5OfText("a.exeT", &key);
  EXPECT_EQ(Hex(key), "260869c7f2559cd5688b558a2db183b0");
  Md5OfWideText(L"abc", &key);  // the UTF-16LE bytes 61 00 62 00 63 00
  EXPECT_EQ(Hex(key), "ce1473cf80c6b3fda8e3dfc006adc315");
}

TEST(Md5Key, HexDigitsInEitherCaseAndOthersAsZero) {
  EXPECT_EQ(Hex(KeyOf(L"000102030405060708090A0B0C0D0E0F")), "000102030405060708090a0b0c0d0e0f");
  // Only six characters are given. The two z's count as zero digits and bytes 3 to 15, for which
  // there is no text, come out zero as well.
  EXPECT_EQ(Hex(KeyOf(L"ffFFzz")), "ffff0000000000000000000000000000");
}

TEST(Md5Key, OrderedFromByteFifteenDown) {
  // Byte 15 is 1 here and 0 in highFirst, so highFirst sorts lower although its byte 0 is ff. A
  // plain memcmp order would put the two the other way round.
  const Md5Key highLast = KeyOf(L"00000000000000000000000000000001");
  const Md5Key highFirst = KeyOf(L"ff000000000000000000000000000000");
  EXPECT_TRUE(Md5KeyLess()(highFirst, highLast));  // byte 15 decides before byte 0
  EXPECT_FALSE(Md5KeyLess()(highLast, highFirst));
  // A key must not be less than itself, or sorted containers and binary searches would break.
  EXPECT_FALSE(Md5KeyLess()(highLast, highLast));
}

class Md5ListFileTest : public ::testing::Test {
 protected:
  std::wstring Write(const std::string& content) {
    const std::wstring path = folder_ / L"arfp.db";
    zyntest::WriteBytes(path, content);
    return path;
  }
  zyntest::StagedFolder folder_;
};

TEST_F(Md5ListFileTest, PairKeyIsTheInnerNameFollowedByTheThreat) {
  Md5Key expected;
  Md5OfText("a.exeT", &expected);
  // The blanks around the digits and the CR before the line end have to be trimmed off before the
  // length of 32 is checked.
  const std::wstring path = Write("  " + Hex(expected) + " \r\n");
  CMd5ListFile list(path.c_str());
  EXPECT_TRUE(list.Contains(L"x.zip=>a.exe", L"T"));
  EXPECT_FALSE(list.Contains(L"x.zip=>a.exe", L"U"));
  EXPECT_FALSE(list.Contains(L"a.exe", L"T"));  // no container
  Md5Key key;
  // Nothing follows the "=>", so there is no inner name to hash and no key is made.
  EXPECT_FALSE(CMd5ListFile::MakePairKey(L"x.zip=>", L"T", &key));
  EXPECT_TRUE(CMd5ListFile::MakePairKey(L"x.zip=>a.exe=>b", L"T", &key));  // after the first "=>"
}

TEST_F(Md5ListFileTest, SkipsLinesOfAnotherLength) {
  const std::string good = "0123456789abcdef0123456789ABCDEF";
  // The lines have 31 digits, 33 digits, and a tab followed by 32 digits. Only the last has the
  // right length once trimmed, so the count is 1.
  const std::wstring path = Write(good.substr(1) + "\n" + good + "0\n\t" + good + "\n");
  CMd5ListFile list(path.c_str());
  EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(Md5ListFileTest, ListOfThirtyThreeTimesNMinusOneBytesGivesNKeys) {
  std::string content;
  // Each line is 31 zeros, a digit from 1 to 3 and a line end, 33 bytes in all. The last digit
  // keeps the keys distinct, so the count doesn't depend on how duplicates are treated.
  for (int i = 0; i < 3; ++i) content += std::string(31, '0') + static_cast<char>('1' + i) + "\n";
  content.pop_back();  // no line end after the last key
  // The size is 98 bytes, and 98 / 33 is 2 in whole numbers: a count taken that way would lose the
  // last key.
  ASSERT_EQ(content.size(), 33u * 3 - 1);
  // The temporary path string ends with this statement, so whatever the list needs from it later
  // has to be copied by then.
  CMd5ListFile list(Write(content).c_str());
  EXPECT_EQ(list.GetCount(), 3u);
}

TEST_F(Md5ListFileTest, MissingFileGivesAnEmptyList) {
  CMd5ListFile list((folder_ / L"none.db").c_str());
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_FALSE(list.Load());
}

}  // namespace

namespace {

// One record before it is packed: `names` holds program names separated by '|', and `marker` is a
// path relative to the program's folder or its base folder.
struct PreDefEntry {
  DWORD kind;
  std::wstring names;
  std::wstring marker;
};

// Little-endian and in place: 0x01020304 is stored as 04 03 02 01. The string must already reach
// past offset + 3.
void PutU32(std::string& bytes, size_t offset, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Writes UTF-16LE without a terminator. The record is filled with zeros beforehand, so a text
// shorter than its field ends in zeros by itself.
void PutText(std::string& bytes, size_t offset, const std::wstring& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[offset + 2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[offset + 2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
}

// A ListPreDef.dat as the product ships it: plain header, scrambled records.
std::string PreDefFile(const std::vector<PreDefEntry>& entries) {
  std::string file(CPreDefList::kHeaderSize, '\0');
  PutU32(file, 0, CPreDefList::kMagic);
  PutU32(file, 4, PreDefRecord::kSize);
  // The count has to agree with the records that follow, as a file whose length doesn't fit is
  // refused whole.
  PutU32(file, 8, static_cast<DWORD>(entries.size()));
  PutU32(file, 12, 1);
  PutU32(file, 16, 1);
  for (const PreDefEntry& entry : entries) {
    std::string record(PreDefRecord::kSize, '\0');
    PutU32(record, PreDefRecord::kKindOffset, entry.kind);
    PutText(record, PreDefRecord::kNamesOffset, entry.names);
    PutText(record, PreDefRecord::kMarkerOffset, entry.marker);
    // XOR undoes itself, so the reader gets the record back with the same byte. It covers the zero
    // padding too and must come after the last field is written.
    for (char& c : record) c = static_cast<char>(c ^ CPreDefList::kScrambleByte);
    file += record;
  }
  return file;
}

class PreDefListTest : public ::testing::Test {
 protected:
  // CreateDirectoryW makes one level at a time, so parents come first. The tests make "prog"
  // themselves.
  void SetUp() override {
    CreateDirectoryW((folder_ / L"Games").c_str(), nullptr);
    CreateDirectoryW((folder_ / L"Games\\X").c_str(), nullptr);
    CreateDirectoryW((folder_ / L"Games\\X\\bin").c_str(), nullptr);
    CreateDirectoryW((folder_ / L"Games\\X\\data").c_str(), nullptr);
    CreateDirectoryW((folder_ / L"list").c_str(), nullptr);
  }
  void WriteList(const std::wstring& folder, const std::string& bytes) {
    zyntest::WriteBytes(folder_ / (folder + L"\\ListPreDef.dat"), bytes);
  }
  // This path ends in a backslash, while the tests pass the registry folder without one.
  CString Program() const { return CString(folder_.Path().c_str()) + L"prog\\"; }
  zyntest::StagedFolder folder_;
};

TEST_F(PreDefListTest, NamesAreSplitTrimmedAndMatchedCaseSensitively) {
  CreateDirectoryW((folder_ / L"prog").c_str(), nullptr);
  // The first text splits into "  a.exe", an empty part, "b.exe" and a blank. Trimming leaves two
  // names and two empty parts, and ContainsName(L"") shows that the empty ones are not kept.
  WriteList(L"prog",
            PreDefFile({{1, L"  a.exe||b.exe| ", L"m"}, {1, L"Game.exe", L"m"}, {2, L"other.exe", L"m"}}));
  CPreDefList list(CString(), Program());
  EXPECT_TRUE(list.ContainsName(L"a.exe"));
  EXPECT_TRUE(list.ContainsName(L"b.exe"));
  EXPECT_TRUE(list.ContainsName(L"Game.exe"));
  EXPECT_FALSE(list.ContainsName(L"game.exe"));
  EXPECT_FALSE(list.ContainsName(L""));
  EXPECT_FALSE(list.ContainsName(L"other.exe"));  // only records of kind 1
  EXPECT_TRUE(list.GetListFolder().IsEmpty());
}

TEST_F(PreDefListTest, AFileOfAnotherLengthIsIgnoredAsAWhole) {
  CreateDirectoryW((folder_ / L"prog").c_str(), nullptr);
  const std::string good = PreDefFile({{1, L"a.exe", L"m"}});
  // One byte too many and one too few. The longer file still holds the complete record, so only a
  // check of the exact length can refuse it.
  for (const std::string& bad : {good + '\0', good.substr(0, good.size() - 1)}) {
    WriteList(L"prog", bad);
    CPreDefList list(CString(), Program());
    EXPECT_FALSE(list.ContainsName(L"a.exe"));
  }
}

TEST_F(PreDefListTest, RegistryFolderWinsAndFallsBackToTheProgramFolder) {
  CreateDirectoryW((folder_ / L"prog").c_str(), nullptr);
  WriteList(L"prog", PreDefFile({{1, L"fromprogram.exe", L"m"}}));
  WriteList(L"list", PreDefFile({{1, L"fromregistry.exe", L"m"}}));
  const CString registryFolder = CString(folder_.Path().c_str()) + L"list";
  CPreDefList fromRegistry(registryFolder, Program());
  EXPECT_TRUE(fromRegistry.ContainsName(L"fromregistry.exe"));
  EXPECT_FALSE(fromRegistry.ContainsName(L"fromprogram.exe"));
  EXPECT_EQ(fromRegistry.GetListFolder(), registryFolder);

  // This folder exists but holds no list. GetListFolder then stays empty, as it names the registry
  // folder only when the list came from there.
  CPreDefList fallback(CString(folder_.Path().c_str()) + L"Games", Program());  // no list there
  EXPECT_TRUE(fallback.ContainsName(L"fromprogram.exe"));
  EXPECT_TRUE(fallback.GetListFolder().IsEmpty());
}

TEST_F(PreDefListTest, ProcessMatchesWhenItsMarkerLiesBesideItOrBesideItsBaseFolder) {
  CreateDirectoryW((folder_ / L"prog").c_str(), nullptr);
  // The slash in the name has to match the backslash in the process path. Taking "bin/game.exe"
  // off that path leaves Games\X as the base folder, where data\main.pak is then looked for.
  WriteList(L"prog", PreDefFile({{1, L"bin/game.exe", L"data\\main.pak"}}));
  CPreDefList list(CString(), Program());
  const CString process = CString(folder_.Path().c_str()) + L"Games\\X\\bin\\game.exe";
  // The name matches already, but the marker file doesn't exist yet, so the name alone is not
  // enough.
  EXPECT_FALSE(list.MatchProcess(process));
  zyntest::WriteBytes(folder_ / L"Games\\X\\data\\main.pak", "pak");
  EXPECT_TRUE(list.MatchProcess(process));  // the base folder's data\main.pak
  EXPECT_FALSE(list.MatchProcess(CString(folder_.Path().c_str()) + L"Games\\X\\bin\\Game.exe"));
  EXPECT_FALSE(list.MatchProcess(L""));

  // The first marker has to go, or the last check would pass on it and prove nothing about the
  // program's own folder.
  DeleteFileW((folder_ / L"Games\\X\\data\\main.pak").c_str());
  CreateDirectoryW((folder_ / L"Games\\X\\bin\\data").c_str(), nullptr);
  zyntest::WriteBytes(folder_ / L"Games\\X\\bin\\data\\main.pak", "pak");
  EXPECT_TRUE(list.MatchProcess(process));  // beside the program
}

}  // namespace
