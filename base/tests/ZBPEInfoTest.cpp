// The information call: record rules, request widening, the items on crafted files, and every
// item on the build's own programs and the Wine prefix's DLLs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PeFixture.h"
#include "ZBMakerSignature.h"
#include "ZBPEInfo.h"
#include "ZBTestKey.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

// Exercises the information call end to end: tests build an image in memory or pick a file on
// disk, pass it to Get with request bits, and compare the record's result flags, item states and
// values. Get returns the success value with the last error, read before another call can replace
// it. Info frees its record on destruction, so a test that fills the record with a byte pattern
// has to clear it first. PackerName and SelfExtractor reduce a single-item request to the answer
// their tests compare. The last test runs the full request over real programs and DLLs.
constexpr DWORD kCode = IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ;
constexpr DWORD kData = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE;
constexpr DWORD kEverything = 0x1FF | ZBPEI_TRUST | ZBPEI_SIGNER | ZBPEI_FILE_MD5;

// A result record that frees what it owns.
struct Info : ZBPEINFO {
  explicit Info(DWORD form = kFullSize) {
    std::memset(static_cast<ZBPEINFO*>(this), 0, sizeof(ZBPEINFO));
    size = form;
  }
  ~Info() { Free(); }
};

struct Result {
  BOOL ok;
  RecordedError error;
};

Result Get(const std::wstring& path, ZBPEINFO* info, DWORD request) {
  // The collector dies when Get returns, so a caller must not read a string the collector owns,
  // such as the packer name, from the record afterwards. PackerName keeps its own collector for
  // that reason.
  ZBPEInfo collector;
  const BOOL ok = collector.GetInfo(path.c_str(), info, request);
  return {ok, LastError()};
}

Result Get(const Bytes& image, ZBPEINFO* info, DWORD request) {
  TempFile file(image, L".exe");
  return Get(file.Path(), info, request);
}

// A code section (at RVA 0x1000, 0x4000 bytes) holding the entry point, and a data section.
Bytes Image(const std::string& entrySection = ".text", DWORD entryRva = 0x1000, DWORD characteristics = kCode) {
  PeBuilder pe;
  // The section covers RVAs 0x1000 to 0x4FFF, large enough for the entry 0x3E9C used by the
  // self-extractor test to lie inside it.
  pe.AddSection(entrySection, characteristics, Bytes(0x4000, 0xC3));
  pe.AddSection(".data", kData, Bytes(0x200, 0));
  pe.SetEntryRva(entryRva);
  return pe.Build();
}

TEST(ZBPEInfo, RecordSize) {
  Info info;
  info.size = 300;
  // The pattern starts after the 4 bytes of the size and fills the rest, so that a single byte
  // written by the refused call shows in the comparison with the copy below.
  std::memset(reinterpret_cast<BYTE*>(&info) + 4, 0xCC, sizeof(ZBPEINFO) - 4);
  const Info before = info;
  Result r = Get(Image(), &info, ZBPEI_BASIC);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(L"ZBPEINFO结构长度不合法", r.error.message);
  EXPECT_EQ(ZBAPP_WRONG_USE, r.error.code);
  EXPECT_EQ(0, std::memcmp(&info, &before, sizeof(ZBPEINFO)));
  std::memset(reinterpret_cast<BYTE*>(const_cast<Info*>(&before)) + 4, 0, sizeof(ZBPEINFO) - 4);
  // ~Info calls Free on the record, so the 0xCC pattern must not remain where Free looks for
  // pointers.
  std::memset(reinterpret_cast<BYTE*>(&info) + 4, 0, sizeof(ZBPEINFO) - 4);

  // The short form has no text fields: they are neither written nor reported.
  Info shortForm(ZBPEINFO::kShortSize);
  std::memset(&shortForm.importText, 0xCC, 16);
  r = Get(Image(), &shortForm, ZBPEI_IMPORTS | ZBPEI_EXPORTS | ZBPEI_PACKER);
  EXPECT_TRUE(r.ok) << Utf8(r.error.line);
  // The flags differ from the request in both directions: basic comes in with the parser items,
  // and the two text items drop out.
  EXPECT_EQ(DWORD(ZBPEI_BASIC | ZBPEI_PACKER), shortForm.resultFlags);
  EXPECT_EQ(0xCCCCCCCCu, shortForm.importText.state);
  shortForm.size = ZBPEINFO::kFullSize;  // nothing of the text fields to free
  std::memset(&shortForm.importText, 0, 16);
}

TEST(ZBPEInfo, NotADiskFile) {
  HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\zb_info_test", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
  Info info;
  info.format = 77;
  const Result r = Get(L"\\\\.\\pipe\\zb_info_test", &info, ZBPEI_BASIC);
  CloseHandle(pipe);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(L"指定文件不是一个磁盘文件", r.error.message);
  EXPECT_EQ(0u, info.format) << "the record is cleared";
  EXPECT_EQ(ZBPEINFO::kFullSize, info.size);
}

TEST(ZBPEInfo, OpenFailure) {
  Info info;
  const Result r = Get(L"C:\\no\\such.exe", &info, ZBPEI_BASIC);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(ZBE_SYS, r.error.kind);
  EXPECT_EQ(0u, r.error.message.find(L"打开文件 C:\\no\\such.exe 失败"));
}

TEST(ZBPEInfo, WholeFileMd5OfAnyFile) {
  const Bytes text(100000, 'a');
  Info info;
  const Result r = Get(text, &info, ZBPEI_FILE_MD5);
  ASSERT_TRUE(r.ok);
  // Hashing the whole file needs no PE format: 100,000 letters succeed, and basic is neither
  // reported nor given a state.
  EXPECT_EQ(DWORD(ZBPEI_FILE_MD5), info.resultFlags);
  EXPECT_EQ(0u, info.basic.state);
  EXPECT_EQ(ZBSTATE_DONE, info.fileMd5.state);
  EXPECT_EQ(ReferenceMd5(text), ToDigest(info.fileMd5.digest));

  // A PE file: the parser's digest, the same value.
  const Bytes pe = Image();
  Info both;
  ASSERT_TRUE(Get(pe, &both, ZBPEI_FILE_MD5 | ZBPEI_PARSER_MD5 | ZBPEI_IMAGE_DIGEST).ok);
  // With both digests requested, only the whole-file flag is reported. The parser flag appears
  // when it is requested without the other, as below; in both cases the value lands in fileMd5.
  EXPECT_EQ(DWORD(ZBPEI_BASIC | ZBPEI_IMAGE_DIGEST | ZBPEI_FILE_MD5), both.resultFlags);
  EXPECT_EQ(ReferenceMd5(pe), ToDigest(both.fileMd5.digest));
  Info parserOnly;
  ASSERT_TRUE(Get(pe, &parserOnly, ZBPEI_PARSER_MD5).ok);
  EXPECT_EQ(DWORD(ZBPEI_BASIC | ZBPEI_PARSER_MD5), parserOnly.resultFlags);
  EXPECT_EQ(ReferenceMd5(pe), ToDigest(parserOnly.fileMd5.digest));
}

TEST(ZBPEInfo, TrustRequestsAndTheMakerResource) {
  const Bytes signedImage = MakerSignedImage();
  Bytes tampered = signedImage;
  tampered[0x400 + 0x20] ^= 0xFF;  // inside the code section, before the resources
  // flags is the exact resultFlags expected, so an item too many fails as well as a missing one. A
  // trust request widens to basic and the maker resource, while signer alone adds only trust and
  // leaves the status 0 even for an image whose resource is valid.
  struct Case {
    const char* what;
    Bytes image;
    DWORD request;
    DWORD flags;
    DWORD status;
  } cases[] = {
      {"signer alone: no parser, no resource", signedImage, ZBPEI_SIGNER, ZBPEI_TRUST | ZBPEI_SIGNER, 0},
      {"trust and signer", signedImage, ZBPEI_TRUST | ZBPEI_SIGNER,
       ZBPEI_BASIC | ZBPEI_MAKER_RESOURCE | ZBPEI_TRUST | ZBPEI_SIGNER, ZBTRUST_MAKER_FOUND | ZBTRUST_MAKER_VALID},
      {"changed after signing", tampered, ZBPEI_TRUST, ZBPEI_BASIC | ZBPEI_MAKER_RESOURCE | ZBPEI_TRUST,
       ZBTRUST_MAKER_FOUND},
      {"no resource", Image(), ZBPEI_TRUST, ZBPEI_BASIC | ZBPEI_MAKER_RESOURCE | ZBPEI_TRUST, 0},
      {"resource alone", signedImage, ZBPEI_MAKER_RESOURCE, ZBPEI_BASIC | ZBPEI_MAKER_RESOURCE,
       ZBTRUST_MAKER_FOUND | ZBTRUST_MAKER_VALID},
  };
  for (const Case& c : cases) {
    Info info;
    const Result r = Get(c.image, &info, c.request);
    ASSERT_TRUE(r.ok) << c.what << " " << Utf8(r.error.line);
    EXPECT_EQ(c.flags, info.resultFlags) << c.what;
    EXPECT_EQ(c.status, info.trust.status) << c.what;
    if (c.request & ZBPEI_SIGNER) {
      EXPECT_EQ(ZBSTATE_DONE, info.signer.state) << c.what;
      EXPECT_EQ(0u, info.signer.isSigned) << c.what;
    }
  }
  Info info;
  ASSERT_TRUE(Get(signedImage, &info, ZBPEI_SIGNER).ok);
  EXPECT_EQ(0u, info.format) << "the parser does not run for the high half alone";
}

// The packer name, read while the collector that owns it still lives.
std::wstring PackerName(const Bytes& image, DWORD* kind) {
  TempFile file(image, L".exe");
  ZBPEInfo collector;
  Info info;
  EXPECT_TRUE(collector.GetInfo(file.Path().c_str(), &info, ZBPEI_PACKER)) << Utf8(LastError().line);
  *kind = info.packer.kind;
  // Copies the name while the collector is alive and turns null into a text, since a std::wstring
  // must not be built from a null pointer.
  return info.packer.name ? info.packer.name : L"(none)";
}

TEST(ZBPEInfo, Packer) {
  PeBuilder noEntry;
  noEntry.AddSection(".text", kCode, Bytes(0x200, 0));
  PeBuilder allCode;
  allCode.AddSection(".text", kCode, Bytes(0x200, 0xC3));
  allCode.AddSection("code2", kCode, Bytes(0x200, 0xC3));
  allCode.SetEntry(0, 0x10);
  PeBuilder writableMixed;
  // One section is code, initialized data and writable all at once, next to an ordinary data
  // section, so the verdict comes from the combined section traits and not from its usual name.
  writableMixed.AddSection(".text", kCode | IMAGE_SCN_MEM_WRITE | IMAGE_SCN_CNT_INITIALIZED_DATA, Bytes(0x200, 0xC3));
  writableMixed.AddSection(".data", kData, Bytes(0x200, 0));
  writableMixed.SetEntry(0, 0x10);
  const std::string stars = "\xA1\xEE\xA1\xEE\xA1\xEE";  // three U+2606 in code page 936
  struct Case {
    const char* what;
    Bytes image;
    DWORD kind;
    std::wstring name;
  } cases[] = {
      {"UPX0", Image("UPX0"), ZBPACKER_BY_SECTION_NAME, L"Upx"},
      {"vcasm", Image("vcasm_x"), ZBPACKER_BY_SECTION_NAME, L"VcasmProctector | VProctec"},
      {"seven blanks", Image("       "), ZBPACKER_BY_SECTION_NAME, L"幻影"},
      {"entry in a data section", Image(".text", 0x1000, kData), ZBPACKER_BY_ENTRY_TRAITS,
       L"未知壳(典型特征:00000004)"},
      {"only code sections", allCode.Build(), ZBPACKER_BY_SECTION_STATS, L"未知壳(全是代码段)"},
      {"writable mixed code", writableMixed.Build(), ZBPACKER_BY_SECTION_STATS, L"未知壳(有多个异常特征)"},
      {"ordinary image", Image(), ZBPACKER_NONE, L"(none)"},
      {"no entry point", noEntry.Build(), ZBPACKER_NONE, L"(none)"},
  };
  for (const Case& c : cases) {
    DWORD kind = 99;
    EXPECT_EQ(c.name, PackerName(c.image, &kind)) << c.what;
    EXPECT_EQ(c.kind, kind) << c.what;
  }
  // The name's bytes stand for the three stars in code page 936, so the check runs only where that
  // is the ANSI code page.
  if (GetACP() == 936) {
    DWORD kind = 0;
    EXPECT_EQ(L"VProctect", PackerName(Image(stars), &kind));
  }
}

DWORD SelfExtractor(const Bytes& image) {
  Info info;
  EXPECT_TRUE(Get(image, &info, ZBPEI_SELF_EXTRACTOR).ok);
  EXPECT_EQ(ZBSTATE_DONE, info.selfExtractor.state);
  return info.selfExtractor.flag;
}

TEST(ZBPEInfo, SelfExtractor) {
  PeBuilder winzip;
  winzip.AddSection(".text", kCode, Bytes(0x200, 0xC3));
  // The name fills all 8 bytes of the section name field and leaves no room for a NUL. The entry
  // stays in .text, so the name alone decides.
  winzip.AddSection("_winzip_", kData, Bytes(0x200, 0));
  winzip.SetEntry(0, 0);
  auto withOverlay = [](size_t bytes) {
    PeBuilder pe;
    pe.AddSection(".text", kCode, Bytes(0x200, 0xC3));
    pe.SetEntry(0, 0);
    pe.SetOverlay(Bytes(bytes, 0x5A));
    return pe.Build();
  };
  // Entry and section name count together: 0x3E9C in .text is recognised, while 0x3E98 in .text
  // and 0x3E9C in .code are not.
  EXPECT_EQ(1u, SelfExtractor(Image(".text", 0x3E9C)));
  EXPECT_EQ(0u, SelfExtractor(Image(".text", 0x3E98)));
  EXPECT_EQ(0u, SelfExtractor(Image()));
  EXPECT_EQ(0u, SelfExtractor(Image(".code", 0x3E9C)));
  EXPECT_EQ(1u, SelfExtractor(winzip.Build()));
  // The overlay limit is 0x50000, or 327,680 bytes, and is itself included; one byte less gives 0.
  EXPECT_EQ(1u, SelfExtractor(withOverlay(0x50000)));
  EXPECT_EQ(0u, SelfExtractor(withOverlay(0x4FFFF)));
}

TEST(ZBPEInfo, ImportAndExportTexts) {
  PeBuilder pe;
  pe.AddSection(".text", kCode, Bytes(0x200, 0xC3));
  pe.SetEntry(0, 0);
  pe.AddImport("KERNEL32.dll", {{"GetVersion", 0, 1}, {"ExitProcess", 0, 2}});
  pe.AddImport("WS2_32.dll", {{"", 23, 0}});
  PeExports exports;
  exports.dllName = "zb.dll";
  // Slot 0 has no name and is shown by its ordinal 1, slot 1 has address 0 and is left out, and
  // slot 2 takes the name Third.
  exports.functionRvas = {0x1000, 0, 0x1010};
  exports.names = {{"Third", 2}};
  pe.SetExports(exports);
  Info info;
  ASSERT_TRUE(Get(pe.Build(), &info, ZBPEI_IMPORTS | ZBPEI_EXPORTS).ok);
  EXPECT_EQ(DWORD(ZBPEI_BASIC | ZBPEI_IMPORTS | ZBPEI_EXPORTS), info.resultFlags);
  EXPECT_EQ(L"KERNEL32.dll<GetVersion/ExitProcess>\r\nWS2_32.dll<23>\r\n", std::wstring(info.importText.text));
  EXPECT_EQ(L"zb.dll<1/Third>", std::wstring(info.exportText.text));

  PeBuilder bare;
  bare.AddSection(".text", kCode, Bytes(0x200, 0xC3));
  PeExports empty;
  empty.dllName = "empty.dll";
  bare.SetExports(empty);
  Info none;
  ASSERT_TRUE(Get(bare.Build(), &none, ZBPEI_IMPORTS | ZBPEI_EXPORTS).ok);
  // A missing table and an empty one differ: without an import directory the item is absent and
  // its text null, while an export directory with no functions still yields the module name and
  // empty brackets.
  EXPECT_EQ(DWORD(ZBPEI_BASIC | ZBPEI_EXPORTS), none.resultFlags);
  EXPECT_EQ(ZBSTATE_ABSENT, none.importText.state);
  EXPECT_EQ(nullptr, none.importText.text);
  EXPECT_EQ(L"empty.dll<>", std::wstring(none.exportText.text));
}

TEST(ZBPEInfo, RecordFunctions) {
  ZBSignerInfo source = {};
  source.state = ZBSTATE_DONE;
  source.subject = ZBStrDup(L"subject");
  source.counterIssuer = ZBStrDup(L"counter issuer");
  source.notAfter.dwLowDateTime = 42;
  ZBSignerInfo copy = {};
  // An old value that the source lacks: Assign has to end with null here, not keep it.
  copy.issuer = ZBStrDup(L"old");
  ASSERT_TRUE(copy.Assign(source));
  EXPECT_NE(source.subject, copy.subject);
  EXPECT_EQ(L"subject", std::wstring(copy.subject));
  EXPECT_EQ(L"counter issuer", std::wstring(copy.counterIssuer));
  EXPECT_EQ(nullptr, copy.issuer);
  EXPECT_EQ(42u, copy.notAfter.dwLowDateTime);
  copy.Free();
  source.Free();
  EXPECT_EQ(nullptr, source.subject);

  Info info;
  info.resultFlags = ZBPEI_BASIC | ZBPEI_TRUST;
  EXPECT_TRUE(ZBPEInfoHasResult(&info, ZBPEI_BASIC | ZBPEI_TRUST));
  // Every requested bit has to be present; basic alone is not enough when signer is missing.
  EXPECT_FALSE(ZBPEInfoHasResult(&info, ZBPEI_BASIC | ZBPEI_SIGNER));
}

TEST(IsFileSignedByMaker, ByTheMakerResource) {
  struct Case {
    const char* what;
    Bytes image;
    BOOL accepted;
  } cases[] = {
      {"unsigned, valid maker resource", MakerSignedImage(), TRUE},
      {"unsigned, maker resource not signed", MakerImage(), FALSE},
      {"no resource", Image(), FALSE},
  };
  for (const Case& c : cases) {
    TempFile file(c.image, L".exe");
    DWORD byAuthenticode = 7;
    // The return value and the output are separate: a file accepted through the maker resource
    // still gives 0 for byAuthenticode. The 7 stored before shows that the call writes it.
    EXPECT_EQ(c.accepted, IsFileSignedByMaker(file.Path().c_str(), &byAuthenticode)) << c.what;
    EXPECT_EQ(0u, byAuthenticode) << c.what;
  }
  DWORD flag = 7;
  EXPECT_FALSE(IsFileSignedByMaker(L"C:\\no\\such.exe", &flag));
  EXPECT_EQ(0u, flag);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder, const wchar_t* pattern) {
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + L"\\" + found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return files;
}

// Every item on the build's programs and DLLs and on a set of the prefix's DLLs.
TEST(ZBPEInfo, EveryItemOnRealFiles) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring bin(self);
  bin.resize(bin.rfind(L'\\'));
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  std::vector<std::wstring> files = FilesIn(bin, L"*.exe");
  for (const std::wstring& dll : FilesIn(bin, L"*.dll")) files.push_back(dll);
  for (const wchar_t* name :
       {L"kernel32.dll", L"user32.dll", L"ntdll.dll", L"shell32.dll", L"wintrust.dll", L"msvcrt.dll"})
    files.push_back(std::wstring(system) + L"\\" + name);
  // Six system DLLs are always in the list, so more than 8 entries means at least three files were
  // found beside the test program.
  ASSERT_GT(files.size(), 8u);
  // Version and exports are left out because a program may have neither; the loop checks them only
  // for the system DLLs.
  const DWORD always = ZBPEI_BASIC | ZBPEI_IMAGE_DIGEST | ZBPEI_PACKER | ZBPEI_SELF_EXTRACTOR | ZBPEI_IMPORTS |
                       ZBPEI_MAKER_RESOURCE | ZBPEI_TRUST | ZBPEI_SIGNER | ZBPEI_FILE_MD5;
  for (const std::wstring& path : files) {
    Info info;
    const Result r = Get(path, &info, kEverything);
    ASSERT_TRUE(r.ok) << Utf8(path) << " " << Utf8(r.error.line);
    EXPECT_EQ(always, info.resultFlags & always) << Utf8(path);
    const Bytes content = ReadWholeFile(path);
    EXPECT_EQ(content.size(), info.basic.fileSize) << Utf8(path);
    EXPECT_EQ(ReferenceMd5(content), ToDigest(info.fileMd5.digest)) << Utf8(path);
    EXPECT_EQ(ZBSTATE_DONE, info.trust.state) << Utf8(path);
    EXPECT_EQ(ZBSTATE_DONE, info.signer.state) << Utf8(path);
    ASSERT_NE(nullptr, info.importText.text) << Utf8(path);
    if (path.find(system) == 0) {
      EXPECT_TRUE(info.resultFlags & ZBPEI_VERSION) << Utf8(path);
      EXPECT_TRUE(info.resultFlags & ZBPEI_EXPORTS) << Utf8(path);
    }
  }
  Info kernel;
  ASSERT_TRUE(Get(std::wstring(system) + L"\\kernel32.dll", &kernel, kEverything).ok);
  // The slashes on both sides match a whole name inside the list, so a longer name that merely
  // contains CreateFileW does not count.
  EXPECT_NE(nullptr, wcsstr(kernel.exportText.text, L"/CreateFileW/"));
  EXPECT_NE(nullptr, wcsstr(kernel.importText.text, L"ntdll.dll<"));
  ASSERT_NE(nullptr, kernel.version.strings[ZBVersionStrings::FileVersion]);
}

}  // namespace
