// Import and export lists read from built images.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ParsedImage.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

// Checks the import and export lists that the parser reads from images made by PeBuilder, some of
// them patched afterwards with Poke. ImportText and ExportText turn a list into one string by
// calling Render twice, first without a buffer to learn the capacity and then to write the text;
// the capacity counts the closing NUL, which is removed again. A null list becomes "(null)". Lists
// returned by GetImports and GetExports belong to the caller. ExpectFailure reads the last error,
// so it has to come before any other parser call.
std::wstring ImportText(ZBPEParser& parser) {
  std::unique_ptr<ZBImportList> list(parser.GetImports());
  if (!list) return L"(null)";
  size_t capacity = 0;
  list->Render(nullptr, &capacity, L"<", L">", L"/", L"\r\n");
  std::wstring text(capacity, 0);
  list->Render(text.data(), &capacity, L"<", L">", L"/", L"\r\n");
  text.pop_back();
  return text;
}

std::wstring ExportText(ZBPEParser& parser) {
  std::unique_ptr<ZBFunctionList> list(parser.GetExports());
  if (!list) return L"(null)";
  size_t capacity = 0;
  list->Render(nullptr, &capacity, L"<", L">", L"/");
  std::wstring text(capacity, 0);
  list->Render(text.data(), &capacity, L"<", L">", L"/");
  text.pop_back();
  return text;
}

void ExpectFailure(LONG code, const wchar_t* message) {
  const auto error = LastError();
  EXPECT_EQ(error.kind, ZBE_APP);
  EXPECT_EQ(error.code, code);
  EXPECT_EQ(Utf8(error.message), Utf8(message));
}

}  // namespace

TEST(ZBPEParserImports, ListsModulesAndFunctions) {
  for (bool firstThunkOnly : {false, true}) {
    PeBuilder builder = CodeImage();
    builder.firstThunkOnly = firstThunkOnly;
    builder.AddImport("KERNEL32.dll", {{"GetVersion", 0, 0x1D2}, {"ExitProcess", 0, 0x0100}});
    builder.AddImport("WS2_32.dll", {{"", 23}});
    ParsedImage image(builder.Build());
    EXPECT_EQ(Utf8(ImportText(image.parser)), "KERNEL32.dll<GetVersion/ExitProcess>\r\nWS2_32.dll<23>\r\n");
    std::unique_ptr<ZBImportList> list(image.parser.GetImports());
    ASSERT_TRUE(list);
    const ZBFunctionItem* second = list->First()->Next(list->First()->First());
    EXPECT_EQ(second->hint, 0x0100);  // a hint whose first byte is 0
    EXPECT_EQ(second->ordinal, 0);
  }
}

TEST(ZBPEParserImports, Pe32PlusOrdinalImport) {
  PeBuilder builder = CodeImage(true);
  // In PE32+ a thunk is 64 bits wide with the ordinal flag in its top bit. The low bits 0x0010
  // have to come back as ordinal 16, with a null name.
  builder.AddImport("WS2_32.dll", {{"", 0x0010}, {"connect", 0, 4}});
  ParsedImage image(builder.Build());
  std::unique_ptr<ZBImportList> list(image.parser.GetImports());
  ASSERT_TRUE(list);
  const ZBFunctionItem* item = list->First()->First();
  EXPECT_EQ(item->ordinal, 16);
  EXPECT_EQ(item->name.c_str(), nullptr);
  EXPECT_STREQ(list->First()->Next(item)->name.c_str(), L"connect");
}

TEST(ZBPEParserImports, NameLengthLimits) {
  // A string and its NUL have to fit in 256 bytes. A module name of 255 characters just fits; a
  // function name shares the space with its 2-byte hint, so 2 + 253 + 1 = 256 fits and 254
  // characters do not.
  struct Case {
    size_t moduleLength;
    size_t functionLength;
    bool ok;
  } cases[] = {{255, 10, true}, {256, 10, false}, {10, 253, true}, {10, 254, false}};
  for (const Case& c : cases) {
    PeBuilder builder = CodeImage();
    builder.AddImport(std::string(c.moduleLength, 'm'), {{std::string(c.functionLength, 'f'), 0, 1}});
    ParsedImage image(builder.Build());
    std::unique_ptr<ZBImportList> list(image.parser.GetImports());
    EXPECT_EQ(list != nullptr, c.ok) << c.moduleLength << " " << c.functionLength;
    if (!c.ok) ExpectFailure(ZBAPP_BAD_DATA, L"字符串没有结束标志");
  }
}

TEST(ZBPEParserImports, NameAtTheEndOfTheFileIsReadFromWhatRemains) {
  Bytes data(0x200, 0);
  const char tail[] = "\x01\x00" "ABCDEF";  // hint, name and NUL: the file's last 9 bytes... plus one
  memcpy(&data[0x200 - 10], tail, 9);
  data[0x1FF] = 0;
  PeBuilder builder = CodeImage();
  builder.AddSection(".last", kDataSection, data);
  Bytes bytes = builder.Build();
  ParsedImage image(bytes);
  const DWORD rva = builder.SectionRva(1) + 0x200 - 10;
  char name[ZBPEParser::kNameBufferSize] = {};
  // Only 10 bytes follow this address in the file, fewer than the buffer holds, so the read has to
  // be shortened. The hint takes the first 2 bytes and the name starts at name + 2.
  ASSERT_TRUE(image.parser.ReadName(name, sizeof(name), rva, TRUE));
  EXPECT_STREQ(name + 2, "ABCDEF");
  // These two writes replace both zero bytes at the end of the file, which leaves the name without
  // a terminator.
  bytes.back() = 'G';
  bytes[bytes.size() - 2] = 'H';
  ParsedImage unterminated(bytes);
  EXPECT_FALSE(unterminated.parser.ReadName(name, sizeof(name), rva, TRUE));
  ExpectFailure(ZBAPP_BAD_DATA, L"字符串没有结束标志");
  EXPECT_FALSE(unterminated.parser.ReadName(name, sizeof(name), 0x10, FALSE));  // in no section
  ExpectFailure(ZBAPP_BAD_DATA, L"输入表格式错误");
}

TEST(ZBPEParserImports, MissingAndDamagedTables) {
  ParsedImage none(CodeImage().Build());
  EXPECT_EQ(none.parser.GetImports(), nullptr);
  ExpectFailure(ZBAPP_NOT_FOUND, L"输入表数据地址无效");
  EXPECT_EQ(none.parser.GetExports(), nullptr);
  ExpectFailure(ZBAPP_NOT_FOUND, L"输入表数据地址无效");

  // Thunk list at an address in no section.
  PeBuilder builder = CodeImage();
  builder.AddImport("A.dll", {{"f", 0, 0}});
  Bytes bytes = builder.Build();
  const DWORD descriptors = builder.Offsets().sectionRaw[1];
  // 0x10 lies in the headers, before the first section, so the descriptor is readable but its
  // thunk list cannot be mapped.
  Poke<DWORD>(bytes, descriptors + offsetof(IMAGE_IMPORT_DESCRIPTOR, OriginalFirstThunk), 0x10);
  ParsedImage badThunks(bytes);
  EXPECT_EQ(badThunks.parser.GetImports(), nullptr);
  ExpectFailure(ZBAPP_BAD_DATA, L"输入表格式错误");
}

TEST(ZBPEParserImports, OverlappingThunkListsCannotMultiplyTheWork) {
  // 200 descriptors share one list of 200 ordinal thunks: 40,000 thunks from a file of 10 KB.
  PeBuilder builder = CodeImage();
  const DWORD rva = builder.SectionRva(1);
  // The offsets keep the parts apart: 200 descriptors and a zero one end at 4,020, and the list of
  // 200 thunks and its zero end at 4,900, before the name at 5,000.
  constexpr DWORD kList = 4096, kName = 5000;
  Bytes table(0x2000, 0);
  for (DWORD i = 0; i < 200; ++i) {
    IMAGE_IMPORT_DESCRIPTOR d = {};
    d.OriginalFirstThunk = rva + kList;
    d.FirstThunk = rva + kList;
    d.Name = rva + kName;
    Poke(table, 20 * i, d);
    Poke<DWORD>(table, kList + 4 * i, IMAGE_ORDINAL_FLAG32 | (i + 1));
  }
  memcpy(&table[kName], "A.dll", 6);
  builder.AddSection(".idata", kDataSection, table);
  Bytes bytes = builder.Build();
  Poke<DWORD>(bytes, builder.Offsets().dataDirectories + 8, rva);
  Poke<DWORD>(bytes, builder.Offsets().dataDirectories + 12, 201 * 20);
  ParsedImage image(bytes);
  EXPECT_EQ(image.parser.GetImports(), nullptr);
  ExpectFailure(ZBAPP_BAD_DATA, L"输入表格式错误");
}

TEST(ZBPEParserExports, SlotsInOrderWithTheirNames) {
  PeBuilder builder = CodeImage();
  PeExports exports;
  exports.dllName = "test.dll";
  exports.base = 1;
  exports.functionRvas = {0x1010, 0, 0x1020};
  exports.names = {{"Third", 2}};
  builder.SetExports(exports);
  ParsedImage image(builder.Build());
  EXPECT_EQ(ExportText(image.parser), L"test.dll<1/Third>");
  std::unique_ptr<ZBFunctionList> list(image.parser.GetExports());
  ASSERT_TRUE(list);
  // The empty slot 1 is skipped but still counts for numbering, so the second item is slot 2 with
  // ordinal 1 + 2 = 3.
  EXPECT_EQ(list->Next(list->First())->ordinal, 3);
  EXPECT_EQ(list->Next(list->First())->hint, 0);
}

TEST(ZBPEParserExports, AliasesKeepLaterNames) {
  PeBuilder builder = CodeImage();
  PeExports exports;
  exports.dllName = "alias.dll";
  exports.base = 10;
  exports.functionRvas = {0x1010, 0x1020, 0x1030, 0x1040};
  // Slot 0 has two names and keeps the first, A1. The extra name must not shift the later slots: B
  // stays on slot 1 and C on slot 3, while unnamed slot 2 shows its ordinal 10 + 2 = 12.
  exports.names = {{"A1", 0}, {"A2", 0}, {"B", 1}, {"C", 3}};
  builder.SetExports(exports);
  ParsedImage image(builder.Build());
  EXPECT_EQ(ExportText(image.parser), L"alias.dll<A1/B/12/C>");
}

TEST(ZBPEParserExports, EmptyAndDamagedTables) {
  PeBuilder empty = CodeImage();
  empty.SetExports({"none.dll", 1, {}, {}});
  ParsedImage image(empty.Build());
  EXPECT_EQ(ExportText(image.parser), L"none.dll<>");

  PeBuilder builder = CodeImage();
  // Two names for one function are refused, although both point to the valid slot 0.
  builder.SetExports({"bad.dll", 1, {0x1010}, {{"a", 0}, {"b", 0}}});
  ParsedImage tooManyNames(builder.Build());
  EXPECT_EQ(tooManyNames.parser.GetExports(), nullptr);
  ExpectFailure(ZBAPP_BAD_DATA, L"输出表格式错误");

  PeBuilder huge = CodeImage();
  huge.SetExports({"huge.dll", 1, {0x1010}, {}});
  Bytes bytes = huge.Build();
  Poke<DWORD>(bytes, huge.Offsets().sectionRaw[1] + offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfFunctions), 65536);
  ParsedImage tooMany(bytes);
  EXPECT_EQ(tooMany.parser.GetExports(), nullptr);
  ExpectFailure(ZBAPP_BAD_DATA, L"输出表格式错误");
  // 65,535 passes the count check that stopped 65,536, and fails later: the address table would
  // need 262,140 bytes, more than the file has.
  Poke<DWORD>(bytes, huge.Offsets().sectionRaw[1] + offsetof(IMAGE_EXPORT_DIRECTORY, NumberOfFunctions), 65535);
  ParsedImage beyondFile(bytes);
  EXPECT_EQ(beyondFile.parser.GetExports(), nullptr);
  ExpectFailure(ZBAPP_BAD_DATA, L"文件缺失");
}
