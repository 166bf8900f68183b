// Entry traits, TLS directory, image digest and the signature resource.
#include <gtest/gtest.h>

#include "ParsedImage.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

// Builds small PE images in memory with PeBuilder, runs them through a parser and checks four
// results: entry traits, the TLS directory, the image digest and the signature resource. Traits()
// and ImageDigest() carry the plain cases, from bytes to a ParsedImage to one result. Tests that
// need error codes, a second call on the same parser or hashing switched off create the
// ParsedImage themselves. Offsets used to edit or re-read an image come from the builder after
// Build(), since the layout belongs to the finished bytes.
ZBEntryTraits Traits(const Bytes& bytes) {
  ParsedImage image(bytes);
  ZBEntryTraits traits;
  // The 0xAB fill exposes anything GetEntryTraits leaves unwritten: a skipped counter would come
  // back as garbage instead of zero.
  memset(&traits, 0xAB, sizeof(traits));
  EXPECT_TRUE(image.parser.GetEntryTraits(&traits));
  return traits;
}

Digest ImageDigest(const Bytes& bytes) {
  ParsedImage image(bytes);
  BYTE digest[16] = {};
  EXPECT_TRUE(image.parser.ComputeImageMd5(digest));
  return ToDigest(digest);
}

}  // namespace

TEST(ZBPEParserTraits, ResourceOnlyImageHasOnlyItsSectionCount) {
  PeBuilder builder;
  builder.AddResource(16, 1, 1033, Bytes(64, 1));
  builder.characteristics |= IMAGE_FILE_DLL;
  const ZBEntryTraits traits = Traits(builder.Build());
  ZBEntryTraits expected = {};
  expected.sectionCount = 1;
  // memcmp compares the whole record, padding included, so this passes only if the parser clears
  // the structure before it fills in the section count. An image without an entry point must also
  // leave flags and hasEntry at zero.
  EXPECT_EQ(memcmp(&traits, &expected, sizeof(traits)), 0);
}

TEST(ZBPEParserTraits, EntryInADisguisedDataSection) {
  // The three spellings cover the exact name, mixed case with trailing blanks, and a leading
  // blank. They have to be recognised as the same resource name, here on a section with code
  // characteristics.
  for (const char* name : {".rsrc", ".RsRc  ", " .rsrc"}) {
    PeBuilder builder;
    builder.AddSection(name, kCodeSection, Bytes(0x100, 0xCC));
    builder.SetEntry(0, 0);
    const ZBEntryTraits traits = Traits(builder.Build());
    EXPECT_EQ(traits.flags, static_cast<DWORD>(ZBTRAIT_ENTRY_DISGUISED)) << name;
    EXPECT_EQ(traits.disguisedSections, 1) << name;
    EXPECT_EQ(traits.hasEntry, 1u);
  }
  // CheckSectionName is true when name and characteristics agree: ".rsrc" as data passes, while
  // ".reloc" behind a tab and marked as code does not. ".relocations" passes as code, so the whole
  // name is compared and not just its beginning.
  EXPECT_TRUE(ZBPEParser::CheckSectionName(L".rsrc", IMAGE_SCN_CNT_INITIALIZED_DATA));
  EXPECT_TRUE(ZBPEParser::CheckSectionName(L".text", kCodeSection));
  EXPECT_FALSE(ZBPEParser::CheckSectionName(L"\t.reloc", kCodeSection));
  EXPECT_TRUE(ZBPEParser::CheckSectionName(L".relocations", kCodeSection));
}

TEST(ZBPEParserTraits, SectionStatistics) {
  PeBuilder builder;
  // The last argument is VirtualSize: 0x3000 in memory against 0x200 bytes in the file is what
  // makes this section count as big.
  builder.AddSection(".text", kCodeSection | IMAGE_SCN_MEM_WRITE, Bytes(0x200, 0xCC), 0x3000);  // big, writable
  // Having both content flags, it counts as code and as mixed but not as data, which is why
  // dataSections stays at 1 below.
  builder.AddSection("CODE2", IMAGE_SCN_CNT_CODE | IMAGE_SCN_CNT_INITIALIZED_DATA, Bytes(0x200, 1));  // no exec, mixed
  builder.AddSection(".data", kDataSection | IMAGE_SCN_MEM_EXECUTE, Bytes(0x200, 2));
  builder.AddSection("  ", IMAGE_SCN_MEM_READ, Bytes(0x200, 3));  // other, blank
  builder.SetEntryRva(0x10);                                      // in the headers
  // The poke below edits the fourth section header: 3 * 40 + 20 = 140 bytes into the table. The
  // new start lies 0x100 into the third section's 0x200 bytes, so the two share the remaining
  // 0x100 and one overlap is counted.
  Bytes bytes = builder.Build();
  // Let the last section's raw data start inside the one before it.
  Poke<DWORD>(bytes, builder.Offsets().sectionTable + 3 * 40 + offsetof(IMAGE_SECTION_HEADER, PointerToRawData),
              builder.Offsets().sectionRaw[2] + 0x100);
  const ZBEntryTraits t = Traits(bytes);
  // Flags are compared exactly: writable, mixed or overlapping sections show up in the counters
  // and add no flag of their own.
  EXPECT_EQ(t.flags, static_cast<DWORD>(ZBTRAIT_ENTRY_OUTSIDE | ZBTRAIT_BIG_CODE));
  EXPECT_EQ(t.codeSections, 2);
  EXPECT_EQ(t.bigCodeSections, 1);
  EXPECT_EQ(t.writableCodeSections, 1);
  EXPECT_EQ(t.nonExecutableCodeSections, 1);
  EXPECT_EQ(t.mixedCodeSections, 1);
  EXPECT_EQ(t.dataSections, 1);
  EXPECT_EQ(t.executableDataSections, 1);
  EXPECT_EQ(t.otherSections, 1);
  EXPECT_EQ(t.blankNames, 1);
  EXPECT_EQ(t.overlappingSections, 1);
  EXPECT_EQ(t.disguisedSections, 0);
  EXPECT_EQ(t.sectionCount, 4);
}

TEST(ZBPEParserTraits, TlsCallbacksAndHeaderOverlap) {
  // Callbacks in the ".tls" data section: mapped, but not code.
  PeBuilder data = CodeImage();
  data.SetTls({0x401000});
  Bytes bytes = data.Build();
  ParsedImage image(bytes);
  IMAGE_TLS_DIRECTORY64 tls = {};
  ASSERT_TRUE(image.parser.GetTlsInfo(&tls));
  // The 32-bit directory takes 24 bytes, the index follows it at 24 and the callback array at 32.
  // GetTlsInfo reports both as virtual addresses, widened into the 64-bit structure.
  EXPECT_EQ(tls.AddressOfCallBacks, 0x400000 + data.SectionRva(1) + 32);
  EXPECT_EQ(tls.AddressOfIndex, 0x400000 + data.SectionRva(1) + 24);
  EXPECT_EQ(Traits(bytes).flags, static_cast<DWORD>(ZBTRAIT_TLS_NOT_CODE));

  PeBuilder wide = CodeImage(true);
  wide.imageBase = 0x140000000ULL;
  wide.SetTls({0x140001000ULL});
  ParsedImage wideImage(wide.Build());
  ASSERT_TRUE(wideImage.parser.GetTlsInfo(&tls));
  // The 64-bit directory takes 40 bytes, so the array sits at 48 instead of 32.
  EXPECT_EQ(tls.AddressOfCallBacks, 0x140000000ULL + wide.SectionRva(1) + 48);

  PeBuilder unmapped = CodeImage();
  unmapped.SetTls({}, 0x400010);  // the array in the headers, before the code section
  EXPECT_EQ(Traits(unmapped.Build()).flags, static_cast<DWORD>(ZBTRAIT_TLS_UNMAPPED));

  ParsedImage none(CodeImage().Build());
  // A missing TLS directory is an error for GetTlsInfo but a normal case for GetEntryTraits, which
  // still succeeds with no flags.
  EXPECT_FALSE(none.parser.GetTlsInfo(&tls));
  EXPECT_EQ(LastError().code, ZBAPP_NOT_FOUND);
  ZBEntryTraits traits;
  EXPECT_TRUE(none.parser.GetEntryTraits(&traits));
  EXPECT_EQ(traits.flags, 0u);

  // The PE header inside the DOS header.
  PeBuilder overlap = CodeImage();
  overlap.peOffset = 0x10;
  Bytes overlapping = overlap.Build();
  // With the PE header at 0x10, offset 60 is both e_lfanew and byte 20 of the optional header (60
  // - 16 - 4 - 20), which is BaseOfCode. The pointer is written last so that it wins and still
  // leads to 0x10.
  Poke<LONG>(overlapping, 60, 0x10);
  EXPECT_EQ(Traits(overlapping).flags, static_cast<DWORD>(ZBTRAIT_HEADER_OVERLAP));
}

TEST(ZBPEParserTraits, RefusedWithoutAValidFile) {
  ZBPEParser closed;
  ZBEntryTraits traits;
  EXPECT_FALSE(closed.GetEntryTraits(&traits));
  EXPECT_EQ(LastError().code, ZBAPP_WRONG_USE);
  // Two bytes are enough for a DOS signature but hold no PE header: the file opens, yet both
  // queries must refuse it, each with its own message.
  ParsedImage dos(Bytes{'M', 'Z'});
  EXPECT_FALSE(dos.parser.GetEntryTraits(&traits));
  EXPECT_EQ(Utf8(LastError().message), Utf8(L"文件没有打开或者不是PE文件"));
  BYTE digest[16];
  EXPECT_FALSE(dos.parser.ComputeImageMd5(digest));
  EXPECT_EQ(Utf8(LastError().message), Utf8(L"损坏的PE文件, 无法执行本操作"));
}

TEST(ZBPEParserImageDigest, CoversHeadersTablesAndSectionData) {
  PeBuilder builder = CodeImage();
  Bytes big(150000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 13);
  builder.AddSection(".big", kDataSection, big, 140000);  // raw data beyond VirtualSize
  builder.AddImport("A.dll", {{"f", 0, 0}});
  const Bytes bytes = builder.Build();
  const PeOffsets& at = builder.Offsets();

  // The digest computed independently from its definition.
  Bytes input;
  // Appends a range of the file to the hash input. The order of the calls below is part of the
  // definition, because MD5 depends on it.
  auto add = [&](size_t offset, size_t length) { input.insert(input.end(), &bytes[offset], &bytes[offset] + length); };
  // The picked fields are NumberOfSections, TimeDateStamp, SizeOfOptionalHeader,
  // AddressOfEntryPoint and NumberOfRvaAndSizes. Hashing chosen fields rather than whole headers
  // is what leaves CheckSum out.
  add(at.fileHeader + 2, 2);
  add(at.fileHeader + 4, 4);
  add(at.fileHeader + 16, 2);
  add(at.optionalHeader + 16, 4);
  add(at.dataDirectories - 4, 4);
  add(at.dataDirectories, 16 * 8);
  add(at.sectionTable, 3 * 40);
  for (size_t i = 0; i < 3; ++i) {
    const auto s = Peek<IMAGE_SECTION_HEADER>(bytes, at.sectionTable + 40 * i);
    // The smaller size counts: for ".big" that is min(140000, 150000), so its last 10000 raw bytes
    // stay outside the digest.
    add(s.PointerToRawData, std::min(s.Misc.VirtualSize, s.SizeOfRawData));
  }
  const Digest digest = ImageDigest(bytes);
  EXPECT_EQ(digest, ReferenceMd5(input));

  struct Change {
    const char* name;
    size_t offset;
    bool changesDigest;
  } changes[] = {
      {"checksum", at.optionalHeader + offsetof(IMAGE_OPTIONAL_HEADER32, CheckSum), false},
      {"raw data beyond VirtualSize", at.sectionRaw[1] + 140000 + 5, false},
      {"first byte of a section", at.sectionRaw[1], true},
      {"last hashed byte of a section", at.sectionRaw[1] + 139999, true},
      {"a data-directory entry", at.dataDirectories + 8 * 5, true},
      {"a section name", at.sectionTable + 40 + 1, true},
  };
  for (const Change& c : changes) {
    Bytes changed = bytes;
    // XOR with a non-zero value is certain to alter the byte, so an unchanged digest means that
    // the byte is not covered.
    changed[c.offset] ^= 0x5A;
    EXPECT_EQ(ImageDigest(changed) != digest, c.changesDigest) << c.name;
  }
  Bytes withOverlay = bytes;
  withOverlay.resize(bytes.size() + 777, 0x42);
  EXPECT_EQ(ImageDigest(withOverlay), digest);
}

TEST(ZBPEParserImageDigest, ImageReadsFeedTheFileDigest) {
  PeBuilder builder = CodeImage();
  builder.SetOverlay(Bytes(70000, 9));
  const Bytes bytes = builder.Build();
  ParsedImage image(bytes);
  BYTE digest[16];
  // The image digest comes first on purpose: its scattered reads must not disturb the file digest,
  // which still has to include the 70000 overlay bytes.
  ASSERT_TRUE(image.parser.ComputeImageMd5(digest));
  ASSERT_TRUE(image.parser.GetFileMd5(digest));
  EXPECT_EQ(ToDigest(digest), ReferenceMd5(bytes));
}

TEST(ZBPEParserResources, SignatureResourceSizeAndData) {
  ParsedImage none(CodeImage().Build());
  DWORD size = 99;
  // Having no signature is a success with size 0. The preset 99 proves that the size is really
  // written.
  EXPECT_TRUE(none.parser.GetSignatureResource(nullptr, &size));
  EXPECT_EQ(size, 0u);

  PeBuilder builder = CodeImage();
  Bytes signature(300);
  for (size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<BYTE>(i);
  builder.AddResource(10, 679, 1033, signature);
  builder.AddResource(10, 680, 2052, Bytes(8, 1));
  ParsedImage image(builder.Build());
  ASSERT_TRUE(image.parser.GetSignatureResource(nullptr, &size)) << Utf8(LastError().line);
  ASSERT_EQ(size, signature.size());
  Bytes read(size);
  ASSERT_TRUE(image.parser.GetSignatureResource(read.data(), &size));
  EXPECT_EQ(read, signature);
  // On input the size is the buffer's capacity, so 10 for 300 bytes has to fail rather than report
  // size 0, which would read as "no signature".
  size = 10;
  EXPECT_FALSE(image.parser.GetSignatureResource(read.data(), &size));  // too small is no absence
  EXPECT_EQ(LastError().code, ZBAPP_BUFFER_SMALL);

  PeBuilder other = CodeImage();
  other.AddResource(10, 679, 2052, signature);  // another language only
  ParsedImage otherImage(other.Build());
  size = 99;
  EXPECT_TRUE(otherImage.parser.GetSignatureResource(nullptr, &size));
  EXPECT_EQ(size, 0u);
}

// With hashing on, the image digest is taken from the reads of the file digest: the same digest
// as a parser that reads each section for it, whatever was read before, and the file digest
// stays the whole file's; sections whose bytes overlap are read for it on their own.
TEST(ZBPEParserImageDigest, FromTheFileDigestsReadsWhateverCameBefore) {
  PeBuilder builder;
  builder.AddSection(".text", kCodeSection, Bytes(100000, 0xC3));
  builder.AddSection(".data", kDataSection, Bytes(150000, 0x5A), 140000);
  builder.AddSection(".rdata", kDataSection, Bytes(0x300, 0x11));
  builder.SetEntry(0, 0x10);
  builder.SetOverlay(Bytes(70000, 9));
  Bytes inOrder = builder.Build();
  Bytes overlapping = inOrder;
  const PeOffsets& offsets = builder.Offsets();
  const DWORD secondRaw = offsets.sectionTable + 40 + 20;  // PointerToRawData of section 1
  // Moves the start of ".data" onto that of ".text", so the 100000 bytes of ".text" belong to both
  // sections and enter the digest twice.
  memcpy(&overlapping[secondRaw], &offsets.sectionRaw[0], sizeof(DWORD));
  for (const Bytes& bytes : {inOrder, overlapping}) {
    const Digest expected = ImageDigest(bytes);
    {
      ParsedImage unhashed(bytes, FALSE);
      BYTE digest[16];
      ASSERT_TRUE(unhashed.parser.ComputeImageMd5(digest));
      EXPECT_EQ(ToDigest(digest), expected);
    }
    // One early read at the start, one beyond the 100000 bytes of ".text" and one at the very end,
    // so hashing starts from different read histories.
    for (const ULONGLONG before : {ULONGLONG{0}, ULONGLONG{120000}, ULONGLONG{bytes.size() - 8}}) {
      ParsedImage image(bytes);
      BYTE digest[16], scratch[8];
      ASSERT_TRUE(image.parser.ReadCached(scratch, before, sizeof(scratch)));
      ASSERT_TRUE(image.parser.ComputeImageMd5(digest));
      EXPECT_EQ(ToDigest(digest), expected) << before;
      ASSERT_TRUE(image.parser.GetFileMd5(digest));
      EXPECT_EQ(ToDigest(digest), ReferenceMd5(bytes)) << before;
    }
    // The reverse order: the file digest is already finished when the image digest is requested.
    ParsedImage digestFirst(bytes);
    BYTE digest[16];
    ASSERT_TRUE(digestFirst.parser.GetFileMd5(digest));
    ASSERT_TRUE(digestFirst.parser.ComputeImageMd5(digest));
    EXPECT_EQ(ToDigest(digest), expected);
  }
}
