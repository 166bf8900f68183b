// Mutation fuzzing of the PE parser: crafted and real PE files, damaged in place with a
// deterministic generator, each run through open, validation, the import and export lists,
// the traits, TLS, the resources and both digests. A crash ends the test executable; a file
// that takes more than a second fails the test.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ParsedImage.h"
#include "PeMutator.h"
#include "ZBPEPublic.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

constexpr double kMaxSecondsPerFile = 1.0;

struct Seed {
  std::string name;
  Bytes bytes;
  int iterations;
};

// How deep the damaged files got.
struct Reach {
  int valid = 0;
  int imports = 0;
  int exports = 0;
};

// Everything the parser offers on one open file; the results only need to be sane.
void Exercise(HANDLE file, BOOL hash, std::mt19937& random, Reach& reach) {
  ZBPEParser parser;
  // A refused file is an acceptable result. The parser is new for each file, so nothing carries
  // over from the round before.
  if (!parser.Open(file, hash)) return;
  if (parser.GetFormat() == ZBPE_VALID) {
    ++reach.valid;
    if (std::unique_ptr<ZBImportList> imports{parser.GetImports()}) {
      ++reach.imports;
      size_t capacity = 0;
      // Rendering takes two calls: without a buffer it reports the capacity in characters, then it
      // fills a buffer of that size. The second call fails the test if the two disagree on a
      // damaged list.
      imports->Render(nullptr, &capacity, L"<", L">", L"/", L"\r\n");
      std::wstring text(capacity, 0);
      EXPECT_TRUE(imports->Render(text.data(), &capacity, L"<", L">", L"/", L"\r\n"));
    }
    if (std::unique_ptr<ZBFunctionList> exports{parser.GetExports()}) {
      ++reach.exports;
      size_t capacity = 0;
      exports->Render(nullptr, &capacity, L"<", L">", L"/");
      std::wstring text(capacity, 0);
      EXPECT_TRUE(exports->Render(text.data(), &capacity, L"<", L">", L"/"));
    }
    ZBEntryTraits traits;
    parser.GetEntryTraits(&traits);
    IMAGE_TLS_DIRECTORY64 tls;
    parser.GetTlsInfo(&tls);
    const wchar_t* name = nullptr;
    DWORD entry = 0;
    parser.GetEntrySection(&name, &entry);
    ZBBasicInfo summary;
    parser.GetHeaderSummary(&summary);
    // These addresses come from the generator that also plans the damage, and they are drawn for
    // valid files alone. A parser change that accepts or refuses other files therefore shifts the
    // damage of the later rounds of that seed.
    for (int i = 0; i < 4; ++i) parser.MapRva(random(), nullptr, nullptr);
    BYTE digest[16];
    parser.ComputeImageMd5(digest);
    DWORD size = 0;
    // The first call asks for the size. A damaged header may claim a huge resource, so the buffer
    // is limited to 0x10000 bytes.
    if (parser.GetSignatureResource(nullptr, &size) && size && size <= 0x10000) {
      Bytes resource(size);
      parser.GetSignatureResource(resource.data(), &size);
    }
    ZBVersionStrings version = {};
    parser.GetVersionInfo(&version);
    // The strings are freed whatever GetVersionInfo returned; the zeroed structure makes that
    // possible when nothing was filled.
    version.FreeAll();
  }
  // The file digest does not depend on a valid format, so it is asked for on any file that opened,
  // with or without hashing.
  BYTE digest[16];
  parser.GetFileMd5(digest);
}

// A read-write copy of a seed that is damaged in place and restored after each round.
class WorkFile {
 public:
  // The seed's bytes are kept by reference and must outlive this object. One handle stays open for
  // all rounds, which saves writing a large file anew each time.
  explicit WorkFile(const Bytes& original) : m_original(original), m_file(original) {
    m_handle.Reset(CreateFileW(m_file.Path().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  HANDLE Handle() const { return m_handle.Get(); }

  void Write(ULONGLONG offset, const void* data, DWORD length) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD written = 0;
    ASSERT_TRUE(SetFilePointerEx(m_handle.Get(), at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(m_handle.Get(), data, length, &written, nullptr));
  }
  void Patch(const Damage& damage) {
    const DWORD length = static_cast<DWORD>(damage.bytes.size());
    // Offset and length are enough to undo the damage, because the old bytes are read from the
    // original.
    m_patches.push_back({damage.offset, length});
    Write(damage.offset, damage.bytes.data(), length);
  }
  void Truncate(ULONGLONG length) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    ASSERT_TRUE(SetFilePointerEx(m_handle.Get(), at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(m_handle.Get()));
    // The smallest length counts: everything from there on has to be written again.
    m_truncatedAt = std::min(m_truncatedAt, length);
  }
  // The patches go first and the cut tail last. With 1000 bytes cut to 600 and a patch at 800,
  // undoing the patch makes the file longer again but leaves a gap; writing 600 to 999 afterwards
  // fills it. Overlapping patches do no harm, since the bytes come from the original.
  void Restore() {
    for (const Region& p : m_patches) Write(p.start, &m_original[p.start], static_cast<DWORD>(p.length));
    m_patches.clear();
    if (m_truncatedAt < m_original.size()) {
      Write(m_truncatedAt, &m_original[m_truncatedAt], static_cast<DWORD>(m_original.size() - m_truncatedAt));
      m_truncatedAt = ~0ULL;
    }
  }

 private:
  const Bytes& m_original;
  // Declared before the handle, so on destruction the handle is closed first and the temporary
  // file goes after it.
  TempFile m_file;
  ZynKernelHandle m_handle;
  std::vector<Region> m_patches;
  // The highest value stands for a file that was not cut; it is never below the original's size,
  // so Restore then skips the tail.
  ULONGLONG m_truncatedAt = ~0ULL;
};

// Where damage finds the most code: the headers and the tables the directories point at.
std::vector<Region> InterestingRegions(const Bytes& bytes) {
  std::vector<Region> regions{{0, std::min<ULONGLONG>(bytes.size(), 0x400)}};
  ParsedImage image(bytes, FALSE);
  // Export, import, resource and TLS directories, in this order.
  for (DWORD directory : {0, 1, 2, 9}) {
    const DWORD offset = image.parser.GetDirectoryOffset(directory);
    // An offset of 0 means that the image has no such directory. The region is cut at the end of
    // the file, so a table near the end gets fewer than 1024 bytes.
    if (offset) regions.push_back({offset, std::min<ULONGLONG>(1024, bytes.size() - offset)});
  }
  return regions;
}

void Mutate(WorkFile& work, const Bytes& bytes, const std::vector<Region>& regions, std::mt19937& random) {
  // Edge values for counts, sizes and offsets: the limits of signed and unsigned 8, 16 and 32-bit
  // numbers and their neighbours, plus small values and round powers of two.
  static const std::vector<DWORD> kValues = {0,          1,          2,          0x7F,       0x80,
                                             0xFF,       0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000,
                                             0xFFFFFFFF, 0xFFFFFFFE, 0x1000,     0x400000};
  for (const Damage& damage : PlanDamage(bytes, regions, kValues, 4, random)) work.Patch(damage);
  // About one round in a hundred also cuts the file. This follows the patches, so the cut may
  // remove some of them again.
  if (random() % 100 == 0) work.Truncate(random() % bytes.size());
}

Bytes FullImage(bool pe32Plus) {
  PeBuilder builder = CodeImage(pe32Plus);
  builder.AddSection(".data", kDataSection, Bytes(0x400, 3));
  builder.AddImport("KERNEL32.dll", {{"GetVersion", 0, 1}, {"ExitProcess", 0, 2}, {"", 7}});
  builder.AddImport("USER32.dll", {{"MessageBoxW", 0, 3}});
  // The second function slot is zero and no name refers to it: the names use the indexes 0, 2 and
  // 3. The export list thus has a gap even before any damage.
  builder.SetExports({"fuzz.dll", 1, {0x1010, 0, 0x1020, 0x1030}, {{"Alpha", 0}, {"Gamma", 2}, {"Delta", 3}}});
  PeVersionInfo version;
  // The same pairs as in the table keys, in decimal: 2052 is 0x0804 and 1200 is 0x04b0.
  version.translations = {{2052, 1200}, {1033, 1200}};
  version.stringTables = {{L"080404b0", {{L"FileVersion", L"1.0.0.1"}, {L"ProductName", L"测试"}}},
                          {L"040904b0", {{L"FileVersion", L"1.0.0.1"}}}};
  builder.AddResource(16, 1, 2052, BuildVersionResource(version));
  builder.AddResource(16, 1, 1033, BuildVersionResource(version));
  builder.AddResource(10, 679, 1033, Bytes(128, 0x42));
  builder.AddResource(L"NAMED", L"ITEM", 0, Bytes(16, 1));
  builder.SetTls({0x401010});
  builder.SetOverlay(Bytes(300, 0x99));
  return builder.Build();
}

std::vector<Seed> CraftedSeeds() {
  // This image has resources but no code section or imports, and the test still expects it to be
  // valid.
  PeBuilder resourceOnly;
  resourceOnly.AddResource(16, 1, 1033, BuildVersionResource(PeVersionInfo{}));
  PeBuilder ordinalsOnly = CodeImage();
  ordinalsOnly.firstThunkOnly = true;
  ordinalsOnly.AddImport("WS2_32.dll", {{"", 23}, {"", 115}});
  return {{"full PE32", FullImage(false), 16000},
          {"full PE32+", FullImage(true), 12000},
          {"resource only", resourceOnly.Build(), 6000},
          {"first thunks only", ordinalsOnly.Build(), 6000}};
}

std::vector<Seed> RealSeeds() {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring folder = system;
  // The round counts fall towards the end of the list, down to 60 for shell32.dll.
  const std::pair<std::wstring, int> files[] = {
      {L"zb_errtest.dll", 4000},  // the build's own DLL, beside the test
      {folder + L"\\notepad.exe", 3000},
      {folder + L"\\kernel32.dll", 800},
      {folder + L"\\shell32.dll", 60},
  };
  std::vector<Seed> seeds;
  for (const auto& f : files) {
    Bytes bytes = ReadWholeFile(f.first);
    // A file that can't be read is left out here; the test decides whether enough seeds remain.
    if (!bytes.empty()) seeds.push_back({Utf8(f.first), std::move(bytes), f.second});
  }
  return seeds;
}

void Fuzz(const std::vector<Seed>& seeds, unsigned generator) {
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    // Each seed gets a generator of its own, numbered upwards from the given start. Changing the
    // rounds of one seed leaves the damage of the others as it was, but adding or dropping a seed
    // shifts those after it.
    std::mt19937 random(generator++);
    const std::vector<Region> regions = InterestingRegions(seed.bytes);
    WorkFile work(seed.bytes);
    ASSERT_NE(work.Handle(), INVALID_HANDLE_VALUE);
    double slowest = 0;
    Reach reach;
    for (int i = 0; i < seed.iterations; ++i) {
      Mutate(work, seed.bytes, regions, random);
      // The clock covers the parser calls alone; damaging and restoring the file lie outside it.
      const double start = ThreadCpuSeconds();
      // Even rounds open the file without hashing and odd rounds with it, so both ways of opening
      // meet damaged files.
      Exercise(work.Handle(), i % 2, random, reach);
      const double seconds = ThreadCpuSeconds() - start;
      slowest = std::max(slowest, seconds);
      ASSERT_LE(seconds, kMaxSecondsPerFile) << "iteration " << i;
      // Every round has to start from the intact seed, since Mutate plans its damage on the
      // original bytes.
      work.Restore();
    }
    printf("%s: %d files (%d valid, %d import and %d export lists), slowest %.1f ms\n", seed.name.c_str(),
           seed.iterations, reach.valid, reach.imports, reach.exports, slowest * 1000);
  }
}

}  // namespace

TEST(ZBPEParserFuzz, CraftedSeeds) {
  const std::vector<Seed> seeds = CraftedSeeds();
  for (const Seed& seed : seeds) {  // the seeds themselves parse
    ParsedImage image(seed.bytes);
    EXPECT_EQ(image.parser.GetFormat(), ZBPE_VALID) << seed.name;
  }
  Fuzz(seeds, 0x5EED);
}

TEST(ZBPEParserFuzz, RealSeeds) {
  const std::vector<Seed> seeds = RealSeeds();
  // One of the four files may be missing; with fewer than three the test fails instead of passing
  // on little input.
  ASSERT_GE(seeds.size(), 3u);
  for (const Seed& seed : seeds) {
    ParsedImage image(seed.bytes);
    EXPECT_EQ(image.parser.GetFormat(), ZBPE_VALID) << seed.name;
    // The undamaged system files must have a readable import list, and the caller owns the list it
    // gets.
    std::unique_ptr<ZBImportList> imports(image.parser.GetImports());
    EXPECT_TRUE(imports) << seed.name;
  }
  Fuzz(seeds, 0xF00D);
}
