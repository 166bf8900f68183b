// Mutation fuzzing of the resource reader, the version strings, the maker signature resource
// and the whole information call with every item requested. Damage is aimed at the headers and
// the resource section; a crash ends the test, a file that takes over a second fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "PeFixture.h"
#include "PeMutator.h"
#include "ZBPEInfo.h"
#include "ZBRCFromFile.h"
#include "ZBSignature.h"
#include "ZBTestKey.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

constexpr DWORD kEverything = 0x1FF | ZBPEI_TRUST | ZBPEI_SIGNER | ZBPEI_FILE_MD5;
constexpr ULONGLONG kMaxMillisecondsPerFile = 1000;

Bytes CraftedSeed() {
  PeBuilder pe;
  pe.AddSection(".text", IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE, Bytes(0x300, 0xC3));
  pe.SetEntry(0, 0x10);
  pe.AddImport("KERNEL32.dll", {{"GetVersion", 0, 1}});
  PeVersionInfo version;
  // Each translation has a string table whose key is the same pair in hex: 0x0804 with 0x04b0
  // gives 080404b0. The resource is then added under both languages, 2052 being 0x0804 and 1033
  // being 0x0409.
  version.translations = {{0x0804, 0x04b0}, {0x0409, 0x04b0}};
  version.stringTables = {{L"080404b0", {{L"FileVersion", L"1.2.3.4"}, {L"ProductName", L"产品"}}},
                          {L"040904b0", {{L"FileVersion", L"1.2.3.4"}, {L"Comments", L"x"}}}};
  pe.AddResource(WORD{16}, 1, 2052, BuildVersionResource(version));
  pe.AddResource(WORD{16}, 1, 1033, BuildVersionResource(version));
  pe.AddResource(WORD{10}, ZB_SIGNATURE_RESOURCE_ID, 1033, MakerPlaceholder());
  pe.AddResource(L"NAMED", L"ITEM", 0, Bytes(16, 1));
  Bytes image = pe.Build();
  // Signing works on the finished image, so the resource goes in as a placeholder and is signed
  // after Build. A later change to the image would need a new signature.
  SignMakerResource(image, MakerPlaceholder());
  return image;
}

// The raw data of the resource section, else the whole file.
Region ResourceRegion(const Bytes& image) {
  const DWORD nt = Peek<DWORD>(image, 60);
  // In a PE32 header the resource entry lies at 24 + 96 + 2 * 8 = 136: signature and file header,
  // the fixed part of the optional header, then two directory entries of 8 bytes.
  const DWORD rva = Peek<DWORD>(image, nt + 136);
  // The section table follows the optional header, whose size is stored at nt + 20. Its entries
  // are 40 bytes long, with the address at 12, the raw size at 16 and the raw offset at 20.
  const DWORD table = nt + 24 + Peek<WORD>(image, nt + 20);
  for (WORD i = 0; i < Peek<WORD>(image, nt + 6); ++i) {
    const DWORD at = table + 40 * i;
    if (Peek<DWORD>(image, at + 12) == rva) {
      const size_t start = Peek<DWORD>(image, at + 20);
      // The end is cut to the file size. A start at or behind it gives length 0, for which
      // DamageRegions falls back to the headers.
      const size_t end = std::min<size_t>(image.size(), start + Peek<DWORD>(image, at + 16));
      return {start, end > start ? end - start : 0};
    }
  }
  return {0, image.size()};
}

// Damage aimed at the resource section three times as often as at the headers.
std::vector<Region> DamageRegions(const Bytes& seed) {
  const Region resources = ResourceRegion(seed);
  const Region headers = {0, std::min<size_t>(seed.size(), 0x400)};
  if (resources.length == 0) return {headers};
  return {resources, resources, resources, headers};
}

class FuzzFile {
 public:
  // The single byte is a filler that brings the file into being; Write replaces the content under
  // the same path.
  FuzzFile() : m_file(Bytes(1, 0), L".exe") {}
  const std::wstring& Path() const { return m_file.Path(); }
  void Write(const Bytes& bytes) {
    // CREATE_ALWAYS empties the file, so a shorter image leaves no tail of the previous one.
    // Sharing is refused, so a handle that the previous round left open makes this call fail.
    HANDLE h = CreateFileW(Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
  }

 private:
  TempFile m_file;
};

void Exercise(const std::wstring& path, int* filled) {
  ZBPEInfo collector;
  ZBPEINFO info = {};
  // The size has to be set before the call, since it tells GetInfo which structure it is given.
  info.size = ZBPEINFO::kFullSize;
  if (collector.GetInfo(path.c_str(), &info, kEverything) && (info.resultFlags & ZBPEI_VERSION)) ++*filled;
  // Free runs whether or not the call succeeded, because a damaged file may stop it after some
  // items were filled.
  info.Free();
  // The result is ignored: a damaged file may fail in many ways, and the test asks just that the
  // call returns.
  ZBVerifySignatureResource(path.c_str(), &TestKey::Instance().Public());
}

void Fuzz(const char* name, const Bytes& seed, int iterations, unsigned generator) {
  // A fixed start value gives the same damage in each run, so the iteration number in a failure
  // message is enough to find the file again.
  std::mt19937 random(generator);
  static const std::vector<DWORD> kValues = {0, 1, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                             0x80000010, 16, 679};
  const std::vector<Region> regions = DamageRegions(seed);
  FuzzFile file;
  int filled = 0;
  ULONGLONG slowest = 0;
  for (int i = 0; i < iterations; ++i) {
    Bytes image = seed;
    ApplyDamage(image, PlanDamage(seed, regions, kValues, 3, random));
    // About one file in fifty is also cut, to a length from 0 to one byte less than the whole, so
    // empty files occur too.
    if (random() % 50 == 0) image.resize(random() % image.size());
    file.Write(image);
    // CPU time of this thread is measured, so waiting for the disk or for other processes does not
    // count against the limit.
    const double start = ThreadCpuSeconds();
    Exercise(file.Path(), &filled);
    const ULONGLONG elapsed = static_cast<ULONGLONG>((ThreadCpuSeconds() - start) * 1000);
    slowest = std::max(slowest, elapsed);
    ASSERT_LE(elapsed, kMaxMillisecondsPerFile) << name << " iteration " << i;
  }
  printf("%s: %d files, %d with version strings, slowest %llu ms\n", name, iterations, filled, slowest);
}

TEST(ZBInfoFuzz, CraftedSeed) {
  const Bytes seed = CraftedSeed();
  FuzzFile file;
  // The undamaged seed must yield its version strings. Otherwise the rounds below might exercise
  // little more than the early exits.
  file.Write(seed);
  int filled = 0;
  Exercise(file.Path(), &filled);
  ASSERT_EQ(1, filled) << "the seed itself has its version strings";
  Fuzz("crafted", seed, 3000, 0xC0FFEE);
}

TEST(ZBInfoFuzz, RealSeeds) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  // The number beside each path is its count of rounds.
  const std::pair<std::wstring, int> seeds[] = {
      {std::wstring(system) + L"\\version.dll", 1000},
      {std::wstring(system) + L"\\wintrust.dll", 300},
  };
  for (const auto& s : seeds) {
    const Bytes bytes = ReadWholeFile(s.first);
    ASSERT_FALSE(bytes.empty()) << Utf8(s.first);
    Fuzz(Utf8(s.first).c_str(), bytes, s.second, 0xBEEF);
  }
}

}  // namespace
