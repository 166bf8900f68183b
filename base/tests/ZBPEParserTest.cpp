// Opening and validation of PE files, address mapping and the header summary.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ParsedImage.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

// Feeds crafted files to the parser and checks the format code, the error left behind, the address
// mapping and the header summary. Each OpenCase pairs a function that makes the bytes with the
// format and message expected. Image runs a change on the builder, then Build, then a patch on the
// finished bytes, whose field positions come from Offsets. Open also returns true for a file it
// finds damaged, so the format code and the last error carry the verdict. The mapping tests query
// parsers whose image was accepted, and end with the failures of a file that was not.
struct OpenCase {
  const char* name;
  std::function<Bytes()> make;
  DWORD format;
  const wchar_t* message;  // null: no failure
};

// An image built by `change` on the builder and then `patch` on the bytes.
std::function<Bytes()> Image(std::function<void(PeBuilder&)> change, std::function<void(PeBuilder&, Bytes&)> patch = nullptr) {
  // Captures by value, because the returned function runs long after the arguments of this call
  // are gone. Each call starts from a fresh CodeImage, so no case sees the changes of another.
  return [=] {
    PeBuilder builder = CodeImage();
    if (change) change(builder);
    Bytes image = builder.Build();
    if (patch) patch(builder, image);
    return image;
  };
}

// Writes a full DWORD, so it fits 32-bit fields only. The position is looked up when the patch
// runs, after Build.
std::function<void(PeBuilder&, Bytes&)> PokeOptional(DWORD field, DWORD value) {
  return [=](PeBuilder& b, Bytes& image) { Poke<DWORD>(image, b.Offsets().optionalHeader + field, value); };
}

// A section header is 40 bytes long, so with index 1 the field is at 40 + field from the start of
// the table.
std::function<void(PeBuilder&, Bytes&)> PokeSection(size_t index, DWORD field, DWORD value) {
  return [=](PeBuilder& b, Bytes& image) { Poke<DWORD>(image, b.Offsets().sectionTable + 40 * index + field, value); };
}

Bytes DosStub(LONG peOffset, size_t size) {
  Bytes bytes(size, 0);
  Poke<WORD>(bytes, 0, IMAGE_DOS_SIGNATURE);
  // Offset 60 is e_lfanew, the last field of the 64-byte DOS header. Cases also pass values that
  // point outside the buffer.
  Poke<LONG>(bytes, 60, peOffset);
  return bytes;
}

Bytes WithSignature(DWORD signature) {
  Bytes bytes = DosStub(0x80, 0x200);
  Poke<DWORD>(bytes, 0x80, signature);
  return bytes;
}

constexpr DWORD kSizeOfImage = offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage);
constexpr DWORD kSizeOfHeaders = offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders);
constexpr DWORD kSectionAlignment = offsetof(IMAGE_OPTIONAL_HEADER32, SectionAlignment);
constexpr DWORD kFileAlignment = offsetof(IMAGE_OPTIONAL_HEADER32, FileAlignment);
constexpr DWORD kVirtualSize = offsetof(IMAGE_SECTION_HEADER, Misc);
constexpr DWORD kVirtualAddress = offsetof(IMAGE_SECTION_HEADER, VirtualAddress);
constexpr DWORD kSizeOfRaw = offsetof(IMAGE_SECTION_HEADER, SizeOfRawData);
constexpr DWORD kPointerToRaw = offsetof(IMAGE_SECTION_HEADER, PointerToRawData);

// Counts from 1 because CodeImage already holds one section: a count of 60 adds 59.
void AddSections(PeBuilder& b, int count) {
  for (int i = 1; i < count; ++i) b.AddSection(".d" + std::to_string(i), kDataSection, Bytes(0x10, 1));
}

// Some limits are tested on both sides: 60 sections pass and 61 fail, and with a correct image
// size of 0x2000, 0x1000 is too small and 0x3000 too large. Signatures are stored low byte first,
// so 0x01004550 is P, E, 0, 1, which starts like a PE file but is not one. A patch has to leave
// the checks before it satisfied, or another message comes first.
const OpenCase kOpenCases[] = {
    {"empty file", [] { return Bytes(); }, ZBPE_NONE, L"DOS头缺失"},
    {"MZ only", [] { return Bytes{'M', 'Z'}; }, ZBPE_NONE, L"文件缺失"},
    {"no MZ", [] { return Bytes(0x200, 'x'); }, ZBPE_NONE, L"DOS头缺失"},
    {"e_lfanew 3 bytes before the end", [] { return DosStub(0x200 - 3, 0x200); }, ZBPE_DOS, L"DOS格式的可执行程序"},
    {"negative e_lfanew", [] { return DosStub(-8, 0x200); }, ZBPE_DOS, L"DOS格式的可执行程序"},
    {"e_lfanew of -2", [] { return DosStub(-2, 0x200); }, ZBPE_NONE, L"文件缺失"},
    {"PE followed by 00 01", [] { return WithSignature(0x01004550); }, ZBPE_NONE, L"PE标志缺失"},
    {"NE", [] { return WithSignature(0x454E); }, ZBPE_NE, L"NE格式的可执行程序"},
    {"LE", [] { return WithSignature(0x454C); }, ZBPE_LE, L"LE格式的可执行程序"},
    {"unknown signature", [] { return WithSignature(0x5A5A); }, ZBPE_DOS, L"DOS格式的可执行程序"},
    {"valid PE32", Image(nullptr), ZBPE_VALID, nullptr},
    {"valid PE32+", [] { return CodeImage(true).Build(); }, ZBPE_VALID, nullptr},
    {"ARM machine", Image([](PeBuilder& b) { b.machine = 0x01C0; }), ZBPE_MACHINE, L"不支持非i386格式的可执行程序"},
    {"bad magic", Image(nullptr, [](PeBuilder& b, Bytes& i) { Poke<WORD>(i, b.Offsets().optionalHeader, 0x107); }),
     ZBPE_DAMAGED, L"PE标志字不是可执行程序"},
    {"PE32 optional header of 240 bytes", Image([](PeBuilder& b) { b.sizeOfOptionalHeader = 240; }), ZBPE_VALID, nullptr},
    {"e_lfanew not a multiple of 4", Image([](PeBuilder& b) { b.peOffset = 0x82; }), ZBPE_DAMAGED, L"PE头偏移不合法"},
    {"header beyond the first page", Image([](PeBuilder& b) { b.peOffset = 0xF10; }), ZBPE_DAMAGED, L"PE头超过页大小"},
    {"not executable", Image([](PeBuilder& b) { b.characteristics = 0; }), ZBPE_DAMAGED, L"文件属性不可执行"},
    {"61 sections", Image([](PeBuilder& b) { AddSections(b, 61); }), ZBPE_DAMAGED, L"节数量太多"},
    {"60 sections", Image([](PeBuilder& b) { AddSections(b, 60); }), ZBPE_VALID, nullptr},
    {"file alignment 0", Image(nullptr, PokeOptional(kFileAlignment, 0)), ZBPE_DAMAGED, L"文件对齐为不合法的0"},
    {"section alignment 0x1800", Image(nullptr, PokeOptional(kSectionAlignment, 0x1800)), ZBPE_DAMAGED, L"节对齐不合法"},
    {"file alignment 0x300", Image(nullptr, PokeOptional(kFileAlignment, 0x300)), ZBPE_DAMAGED, L"文件对齐不合法"},
    {"section alignment 0", Image(nullptr, PokeOptional(kSectionAlignment, 0)), ZBPE_DAMAGED, L"节对齐小于文件对齐不合法"},
    {"image too large", Image(nullptr, PokeOptional(kSizeOfImage, 0x77001000)), ZBPE_DAMAGED, L"映像长度超过允许的最大范围"},
    {"unaligned image base", Image([](PeBuilder& b) { b.imageBase = 0x400100; }), ZBPE_DAMAGED, L"无效的基地址"},
    {"headers as large as the image", Image(nullptr, PokeOptional(kSizeOfHeaders, 0x2000)), ZBPE_DAMAGED, L"文件头超过了映像尺寸"},
    {"no sections", Image(nullptr, [](PeBuilder& b, Bytes& i) { Poke<WORD>(i, b.Offsets().fileHeader + 2, 0); }),
     ZBPE_DAMAGED, L"映像总尺寸过大"},
    {"first section far away", Image(nullptr, PokeSection(0, kVirtualAddress, 0x11000)), ZBPE_DAMAGED, L"首节地址无效"},
    {"raw data wraps", Image(nullptr, PokeSection(0, kPointerToRaw, 0xFFFFFF00)), ZBPE_DAMAGED, L"节的文件偏移头溢出"},
    {"raw data beyond the file", Image(nullptr, PokeSection(0, kSizeOfRaw, 0x10000)), ZBPE_DAMAGED, L"节的文件块溢出"},
    {"gap between sections",
     Image([](PeBuilder& b) { AddSections(b, 2); }, PokeSection(1, kVirtualAddress, 0x3000)), ZBPE_DAMAGED, L"节的虚拟地址非法"},
    {"section without size",
     Image(nullptr, [](PeBuilder& b, Bytes& i) {
       Poke<DWORD>(i, b.Offsets().sectionTable + kVirtualSize, 0);
       Poke<DWORD>(i, b.Offsets().sectionTable + kSizeOfRaw, 0);
     }),
     ZBPE_DAMAGED, L"节的大小无效"},
    {"section alignment 1",
     Image([](PeBuilder& b) {
       // Both alignments change together, because a section alignment below the file alignment
       // fails with a message of its own.
       b.sectionAlignment = 1;
       b.fileAlignment = 1;
     }),
     ZBPE_DAMAGED, L"节的大小溢出"},
    {"image smaller than its sections", Image(nullptr, PokeOptional(kSizeOfImage, 0x1000)), ZBPE_DAMAGED, L"映像总尺寸不正确"},
    {"image one page too large", Image(nullptr, PokeOptional(kSizeOfImage, 0x3000)), ZBPE_DAMAGED, L"映像总尺寸过大"},
};

}  // namespace

TEST(ZBPEParserOpen, FormatCodesAndMessages) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.name);
    ParsedImage image(c.make());
    // Open succeeds for each row, even the empty file: true means that the file was examined, not
    // that it is a PE file.
    EXPECT_TRUE(image.opened);
    EXPECT_EQ(image.parser.GetFormat(), c.format);
    if (c.message) {
      const auto error = LastError();
      EXPECT_EQ(error.kind, ZBE_APP);
      EXPECT_EQ(error.code, ZBAPP_BAD_DATA);
      EXPECT_EQ(Utf8(error.message), Utf8(c.message));
    }
  }
}

TEST(ZBPEParserOpen, LongOptionalHeaderMovesTheSectionTable) {
  PeBuilder builder = CodeImage();
  // 240 is 16 more than the 224 bytes of a PE32 optional header. The section table follows the
  // stated size, so a parser that assumed 224 would read the first section header 16 bytes too
  // early.
  builder.sizeOfOptionalHeader = 240;
  ParsedImage image(builder.Build());
  ASSERT_EQ(image.parser.GetFormat(), ZBPE_VALID);
  const IMAGE_SECTION_HEADER* sections = nullptr;
  const wchar_t* const* names = nullptr;
  ASSERT_EQ(image.parser.GetSections(&sections, &names), 1u);
  EXPECT_STREQ(names[0], L".text");
  EXPECT_EQ(sections[0].VirtualAddress, builder.SectionRva(0));
}

TEST(ZBPEParserOpen, ClosedAndFailedParsersHoldNoFile) {
  ZBPEParser parser;
  EXPECT_EQ(parser.GetFormat(), ZBPE_NONE);
  BYTE digest[16];
  EXPECT_FALSE(parser.GetFileMd5(digest));
  EXPECT_EQ(LastError().code, ZBAPP_WRONG_USE);

  // A pipe is no disk file: an APP stop that keeps the handle but has no window.
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  EXPECT_TRUE(parser.Open(readEnd, TRUE));
  EXPECT_EQ(Utf8(LastError().message), Utf8(L"指定文件不是一个磁盘文件"));
  char byte;
  EXPECT_FALSE(parser.Read(&byte, 1, 0, nullptr));
  EXPECT_EQ(LastError().code, ZBAPP_WRONG_USE);
  // The parser is closed before the handles, which the test owns. The same parser object is then
  // opened again below.
  parser.Close();
  CloseHandle(readEnd);
  CloseHandle(writeEnd);

  // A handle without read access fails with SYS and leaves the parser closed.
  TempFile file(CodeImage().Build());
  // Opens the file for writing only, so the parser's attempt to read fails with a system error
  // rather than a finding about the content.
  HANDLE writeOnly = CreateFileW(file.Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(parser.Open(writeOnly, TRUE));
  EXPECT_EQ(LastError().kind, ZBE_SYS);
  EXPECT_EQ(parser.GetFormat(), ZBPE_NONE);
  CloseHandle(writeOnly);
}

TEST(ZBPEParserMapping, RvasMapInsideSectionsOnly) {
  PeBuilder builder = CodeImage();
  builder.AddSection(".data", kDataSection, Bytes(0x200, 1), 0x100);
  builder.AddSection(".last", kDataSection, Bytes(0x200, 2));
  ParsedImage image(builder.Build());
  ASSERT_EQ(image.parser.GetFormat(), ZBPE_VALID);
  const PeOffsets& at = builder.Offsets();
  // section is the index of the section that holds the address or, if outside is 1, of the next
  // one. Past the last section there is no next, so the index stays at 2, also for 0xFFFFFFFF.
  // Offset 0 stands for unmapped.
  struct Case {
    DWORD rva;
    DWORD offset;
    WORD section;
    WORD outside;
  } cases[] = {
      {0x10, 0, 0, 1},                                      // in the headers, before the first section
      {at.sectionRvas[0], at.sectionRaw[0], 0, 0},
      {at.sectionRvas[0] + 0x2FF, at.sectionRaw[0] + 0x2FF, 0, 0},
      {at.sectionRvas[0] + 0x300, 0, 1, 1},                 // after VirtualSize: names the next section
      {at.sectionRvas[1] + 0xFF, at.sectionRaw[1] + 0xFF, 1, 0},
      {at.sectionRvas[1] + 0x100, 0, 2, 1},                 // raw data beyond VirtualSize stays unmapped
      {at.sectionRvas[2] + 0x1FF, at.sectionRaw[2] + 0x1FF, 2, 0},
      {at.sectionRvas[2] + 0x200, 0, 2, 1},                 // past the last section
      {0xFFFFFFFF, 0, 2, 1},
  };
  for (const Case& c : cases) {
    WORD section = 0xAAAA, outside = 0xAAAA;
    EXPECT_EQ(image.parser.MapRva(c.rva, &section, &outside), c.offset) << std::hex << c.rva;
    EXPECT_EQ(section, c.section) << std::hex << c.rva;
    EXPECT_EQ(outside, c.outside) << std::hex << c.rva;
    EXPECT_EQ(image.parser.RvaToOffset(c.rva), static_cast<LONGLONG>(c.offset));
  }
  // 0x400000 is the image base, which MapVa takes off before mapping. Both outputs may be null.
  EXPECT_EQ(image.parser.MapVa(0x400000 + at.sectionRvas[1], nullptr, nullptr), at.sectionRaw[1]);
}

TEST(ZBPEParserMapping, EntrySectionAndSummary) {
  PeBuilder builder = CodeImage();
  builder.SetOverlay(Bytes(1000, 0xEE));
  ParsedImage image(builder.Build());
  const wchar_t* name = L"unchanged";
  DWORD entry = 0;
  EXPECT_EQ(image.parser.GetEntrySection(&name, &entry), 0);
  EXPECT_STREQ(name, L".text");
  EXPECT_EQ(entry, builder.SectionRva(0) + 0x10);
  ZBBasicInfo summary = {};
  ASSERT_TRUE(image.parser.GetHeaderSummary(&summary));
  EXPECT_EQ(summary.overlaySize, 1000u);
  // The overlay is what lies behind the end of the image: 1,000 bytes here, counted in the file
  // size as well.
  EXPECT_EQ(summary.fileSize, builder.Offsets().imageEnd + 1000u);
  EXPECT_EQ(summary.timeDateStamp, builder.timeDateStamp);

  PeBuilder plain = CodeImage();
  plain.SetEntryRva(0x10);  // in the headers
  ParsedImage noOverlay(plain.Build());
  ASSERT_TRUE(noOverlay.parser.GetHeaderSummary(&summary));
  EXPECT_EQ(summary.overlaySize, 0u);
  // The earlier call changed the name, so it is set again. With no section for the entry, the call
  // returns -1 and leaves the name alone but still reports the RVA.
  name = L"unchanged";
  EXPECT_EQ(noOverlay.parser.GetEntrySection(&name, &entry), -1);
  EXPECT_STREQ(name, L"unchanged");
  EXPECT_EQ(entry, 0x10u);
}

TEST(ZBPEParserMapping, DirectoryLookupFailures) {
  PeBuilder builder = CodeImage();
  builder.AddResource(10, 679, 1033, Bytes(16, 7));
  // Three directories leave indexes 0 to 2. Resources, index 2, are the last one still reachable;
  // imports, index 1, are present but empty, and TLS, index 9, lies beyond.
  builder.numberOfRvaAndSizes = 3;
  Bytes bytes = builder.Build();
  ParsedImage image(bytes);
  EXPECT_NE(image.parser.GetDirectoryOffset(IMAGE_DIRECTORY_ENTRY_RESOURCE), 0u);
  struct Case {
    DWORD index;
    LONG code;
    const wchar_t* message;
  } cases[] = {
      {IMAGE_DIRECTORY_ENTRY_IMPORT, ZBAPP_NOT_FOUND, L"没有找到指定的数据项"},  // empty
      {IMAGE_DIRECTORY_ENTRY_TLS, ZBAPP_NOT_FOUND, L"没有找到指定的数据项"},     // beyond NumberOfRvaAndSizes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image.parser.GetDirectoryOffset(c.index), 0u);
    const auto error = LastError();
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(Utf8(error.message), Utf8(c.message));
  }
  // A directory outside every section.
  Poke<DWORD>(bytes, builder.Offsets().dataDirectories + 8 * IMAGE_DIRECTORY_ENTRY_RESOURCE, 0x10);
  ParsedImage outside(bytes);
  EXPECT_EQ(outside.parser.GetDirectoryOffset(IMAGE_DIRECTORY_ENTRY_RESOURCE), 0u);
  EXPECT_EQ(Utf8(LastError().message), Utf8(L"入口位置无效"));
  // Any query of a file that is not a valid PE.
  ParsedImage dos(Bytes{'M', 'Z'});
  EXPECT_EQ(dos.parser.GetDirectoryOffset(0), 0u);
  EXPECT_EQ(Utf8(LastError().message), Utf8(L"损坏的PE文件, 无法执行本操作"));
}
