// Damaged signature files and damaged zip archives: the engine starts or refuses, and scans or
// passes over, but never fails otherwise. Bounded loops over seeded mutations.
#include <gtest/gtest.h>

#include <random>

#include "EngineFixture.h"
#include "ThreatScanner.h"

using enginetest::EicarBytes;
using enginetest::EngineFolder;
using enginetest::Mutate;

namespace {

TEST(ScanRobustness, DamagedSignatureFiles) {
  // Undamaged, lines A and D match sample.bin: ABCD, a gap of 2 to 5 bytes (12), E, one free byte
  // (the dot), F, anything (xx), GH; then J, a byte 4x (K), L, at most 3 bytes (12), M.
  const std::string ndb =
      "A:0:*:41424344{2-5}45??46*4748\nB:1:EP+10,4:4d5a(90|00)\nC:0:EOF-20:5a594e\n"
      "D:0:*:4a4?4c{-3}4d\n";
  const std::string hdb = "17b31dce96b9d6c6d0a6ba95f47796fb:7:Md5.Sample\n";
  // The fixed seed makes every run of one build replay the same damage, so a failing round can be
  // reproduced.
  std::mt19937 random(20261221);
  EngineFolder folder;
  folder.Write(L"sample.bin", "ABCD12E.FxxGH hash me JKL12M");
  for (int round = 0; round < 150; ++round) {
    folder.Write(L"Plugins\\a.ndb", Mutate(ndb, random));
    folder.Write(L"Plugins\\a.hdb", Mutate(hdb, random));
    // Rounds can pass faster than file times advance; adding round + 1 seconds to the current time
    // keeps the stamps about a second or more apart.
    folder.Touch(L"Plugins\\a.ndb", round + 1);
    const int init = ThreatScanner_Initialize(folder.Path().c_str(), L"");
    ASSERT_TRUE(init == 0 || init == -2) << init;
    // A refused start (-2) ends the round here, before a scanner is created, so there is nothing
    // to destroy.
    if (init != 0) continue;
    IThreatScanner* scanner = nullptr;
    ASSERT_EQ(0, ThreatScanner_CreateInstance(&scanner));
    int verdict = 0, action = 0;
    BSTR threat = nullptr;
    scanner->Scan(kScanModeFile, (folder / L"sample.bin").c_str(), 0, &verdict, &action, &threat, 0, nullptr);
    // Either verdict passes, because a mutation may have removed or altered the very signature
    // that matches.
    EXPECT_TRUE(verdict == kVerdictClean || verdict == kVerdictInfected);
    SysFreeString(threat);
    ThreatScanner_DestroyInstance(scanner);
  }
}

TEST(ScanRobustness, DamagedZipArchives) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  // A small archive, and one that spans several of the blocks the engine reads archives in.
  const std::string noise = enginetest::NoiseBytes(100000, 7);
  ASSERT_TRUE(enginetest::WriteZip(folder / L"good.zip",
                                   {{"a.txt", std::string(3000, 'a')}, {"eicar.com", EicarBytes()}, {"b.txt", "bbb"}}));
  // Noise hardly deflates, so the two members keep this archive above 200000 bytes; repeated
  // letters would shrink to almost nothing.
  ASSERT_TRUE(enginetest::WriteZip(folder / L"large.zip",
                                   {{"noise.bin", noise}, {"eicar.com", EicarBytes()}, {"more.bin", noise}}));
  ASSERT_EQ(0, ThreatScanner_Initialize(folder.Path().c_str(), L""));
  IThreatScanner* scanner = nullptr;
  ASSERT_EQ(0, ThreatScanner_CreateInstance(&scanner));
  std::mt19937 random(7);
  for (const wchar_t* seed : {L"good.zip", L"large.zip"}) {
    const std::string zip = folder.Read(seed);
    for (int round = 0; round < 300; ++round) {
      folder.Write(L"damaged.zip", Mutate(zip, random));
      int verdict = -1, action = 0;
      BSTR threat = nullptr;
      // One scanner serves all 600 damaged archives, so anything a bad one leaves behind in it
      // meets the next scan.
      scanner->Scan(kScanModeFile, (folder / L"damaged.zip").c_str(), 0, &verdict, &action, &threat, 0, nullptr);
      EXPECT_TRUE(verdict == kVerdictClean || verdict == kVerdictInfected) << verdict;
      SysFreeString(threat);
    }
  }
  ThreatScanner_DestroyInstance(scanner);
}

}  // namespace
