// The resource reader: path searches, language choice by code page, resource data and the
// version strings, on crafted files and on the Wine prefix's own DLLs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PeFixture.h"
#include "ZBPEParser.h"
#include "ZBPEPublic.h"
#include "ZBRCFromFile.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

// Feeds crafted PE files and system DLLs to the resource reader and checks which version resource,
// string table or data block it picks. Version() and ImageWith() produce the file bytes, Opened
// writes them to disk and binds a reader to a chosen code page, and Description() reduces the
// outcome to one string. The choice has two stages: first a language variant of the resource, then
// a string table inside it. Strings returned in a ZBVersionStrings belong to the caller, who
// releases them with FreeAll() after the last use.
constexpr WORD kVersion = 16;

// The table key is eight hex digits, language then code page: "040904b0" is language 0x0409 with
// code page 0x04b0. Without translations the resource lists no pairs, and the reader has to go by
// the tables themselves.
PeVersionInfo Version(const std::wstring& table, const std::wstring& description,
                      std::vector<std::pair<WORD, WORD>> translations = {}) {
  PeVersionInfo info;
  info.fixed.dwFileVersionMS = 0x00020003;
  info.translations = std::move(translations);
  info.stringTables.push_back({table, {{L"FileDescription", description}, {L"CompanyName", L"Zyn"}}});
  return info;
}

Bytes ImageWith(const std::vector<std::pair<WORD, Bytes>>& versions) {
  PeBuilder pe;
  pe.AddSection(".text", IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE, Bytes(0x200, 0xC3));
  // The versions share type 16 and name 1 and differ just in language, so a lookup has to choose
  // among variants of one resource.
  for (const auto& v : versions) pe.AddResource(kVersion, 1, v.first, v.second);
  return pe.Build();
}

// A file opened by a parser, with a resource reader bound for a given code page.
class Opened {
 public:
  explicit Opened(const Bytes& image) : m_file(image, L".exe"), m_handle(ZBOpenForRead(m_file.Path().c_str())) {
    EXPECT_TRUE(m_parser.Open(m_handle.Get(), FALSE));
  }
  ZBPEParser& Parser() { return m_parser; }
  // The reader works through this object's parser, so it must not be used after the Opened it came
  // from is gone.
  ZBRCFromFile Reader(UINT codePage) {
    ZBRCFromFile reader;
    reader.Attach(&m_parser, &m_parser, m_parser.GetDirectoryOffset(IMAGE_DIRECTORY_ENTRY_RESOURCE), codePage);
    return reader;
  }

 private:
  // The order of these members matters: they are initialised from top to bottom, and the handle
  // needs the path of a file that already exists. Destruction runs backwards, so the parser goes
  // before the handle and the handle before the file.
  TempFile m_file;
  ZynKernelHandle m_handle;
  ZBPEParser m_parser;
};

// The description the reader picks, or the error message.
std::wstring Description(const Bytes& image, UINT codePage) {
  Opened pe(image);
  ZBVersionStrings version = {};
  // A failure becomes part of the returned text, so a comparison that fails shows the reader's own
  // message.
  if (!pe.Reader(codePage).GetVersionInfo(&version)) return L"error: " + LastError().message;
  const wchar_t* text = version.strings[ZBVersionStrings::FileDescription];
  // The text is copied before FreeAll() releases the string it points to.
  std::wstring result = text ? text : L"(null)";
  version.FreeAll();
  return result;
}

TEST(ZBRCFromFile, VariantByCodePage) {
  const Bytes image = ImageWith({{1033, BuildVersionResource(Version(L"040904b0", L"english"))},
                                 {2052, BuildVersionResource(Version(L"080404b0", L"chinese"))}});
  EXPECT_EQ(L"chinese", Description(image, 936));
  // 54936 is GB18030, another code page for simplified Chinese, so it leads to 2052 just as 936
  // does.
  EXPECT_EQ(L"chinese", Description(image, 54936));
  EXPECT_EQ(L"english", Description(image, 1252));
  // The primary language is the low ten bits: 1028 (0x404) and 2052 (0x804) both give 4, so the
  // simplified variant stands in for the missing traditional one.
  EXPECT_EQ(L"chinese", Description(image, 950)) << "no 1028: language 4 matches every Chinese variant";
  const Bytes german = ImageWith({{1031, BuildVersionResource(Version(L"040704b0", L"german"))}});
  EXPECT_EQ(L"german", Description(german, 936)) << "no preference matches: the only variant";
}

TEST(ZBRCFromFile, StringTableChoice) {
  // The only listed pair is 0409, but the tables are 0407 and 0804. A pair without a table must
  // not end the lookup.
  PeVersionInfo info = Version(L"040704b0", L"german", {{0x0409, 0x04b0}});
  info.stringTables.push_back({L"080404b0", {{L"FileDescription", L"chinese"}}});
  EXPECT_EQ(L"chinese", Description(ImageWith({{0, BuildVersionResource(info)}}), 936))
      << "the translation names a missing table: chosen among the tables present";

  PeVersionInfo both = Version(L"040704b0", L"german", {{0x0407, 0x04b0}, {0x0804, 0x04b0}});
  both.stringTables.push_back({L"080404b0", {{L"FileDescription", L"chinese"}}});
  EXPECT_EQ(L"chinese", Description(ImageWith({{0, BuildVersionResource(both)}}), 936));
  // Neither pair is English here, and the result is the German one, which comes first in both
  // lists. The resource itself has language 0 and no rival, so only the choice of table is tested.
  EXPECT_EQ(L"german", Description(ImageWith({{0, BuildVersionResource(both)}}), 1252));
}

TEST(ZBRCFromFile, VersionFields) {
  PeVersionInfo info;
  info.fixed.dwFileVersionMS = 0x00010002;
  info.fixed.dwFileVersionLS = 0x00030004;
  info.translations = {{0x0804, 0x04b0}};
  std::vector<std::pair<std::wstring, std::wstring>> strings;
  // Only even indexes get a string, so the odd ones must come back null and not empty. Each value
  // contains its own name, which would reveal two swapped fields, and starts with a non-ASCII
  // character.
  for (int i = 0; i < ZBVersionStrings::kCount; i += 2)
    strings.push_back({ZBVersionStrings::kNames[i], std::wstring(L"值") + ZBVersionStrings::kNames[i]});
  strings.push_back({L"Empty", L""});
  info.stringTables.push_back({L"080404b0", strings});
  Opened pe(ImageWith({{2052, BuildVersionResource(info)}}));
  ZBVersionStrings version = {};
  ASSERT_TRUE(pe.Reader(936).GetVersionInfo(&version)) << Utf8(LastError().line);
  EXPECT_EQ(ZBSTATE_DONE, version.state);
  // The test never sets the signature. It is the standard marker of VS_FIXEDFILEINFO and shows
  // that the fixed part was read from the right place.
  EXPECT_EQ(0xFEEF04BDu, version.fixed.dwSignature);
  EXPECT_EQ(0x00030004u, version.fixed.dwFileVersionLS);
  for (int i = 0; i < ZBVersionStrings::kCount; ++i) {
    if (i % 2) {
      EXPECT_EQ(nullptr, version.strings[i]) << i;
    } else {
      ASSERT_NE(nullptr, version.strings[i]) << i;
      EXPECT_EQ(std::wstring(L"值") + ZBVersionStrings::kNames[i], version.strings[i]);
    }
  }
  version.FreeAll();
}

TEST(ZBRCFromFile, VersionFailures) {
  PeVersionInfo wrongRoot = Version(L"040904b0", L"x");
  wrongRoot.rootKey = L"VS_VERSION_INFX";
  // The state separates a file without version information (absent) from one whose information
  // can't be used (damaged). The oversized case is one byte above 64 KiB and holds only zeros, so
  // its message also shows that the size is checked before the content.
  struct Case {
    const char* what;
    Bytes image;
    DWORD state;
    const wchar_t* message;
  } cases[] = {
      {"root key", ImageWith({{1033, BuildVersionResource(wrongRoot)}}), ZBSTATE_DAMAGED, L"版本信息格式不正确"},
      {"no type 16",
       [] {
         PeBuilder pe;
         pe.AddSection(".text", IMAGE_SCN_CNT_CODE, Bytes(0x200, 0xC3));
         pe.AddResource(WORD{10}, 1, 1033, Bytes(8, 1));
         return pe.Build();
       }(),
       ZBSTATE_ABSENT, L"没有找到版本资源"},
      {"too large", ImageWith({{1033, Bytes(0x10001, 0)}}), ZBSTATE_DAMAGED, L"版本信息太大, 缓冲区不足"},
  };
  for (Case& c : cases) {
    Opened pe(c.image);
    ZBVersionStrings version = {};
    EXPECT_FALSE(pe.Reader(936).GetVersionInfo(&version)) << c.what;
    // The state has to be set on failure too, since callers can't tell the two kinds apart from
    // the FALSE result.
    EXPECT_EQ(c.state, version.state) << c.what;
    EXPECT_EQ(c.message, LastError().message) << c.what;
    EXPECT_EQ(ZBE_APP, LastError().kind) << c.what;
  }
}

TEST(ZBRCFromFile, PathSearch) {
  PeBuilder pe;
  pe.AddSection(".text", IMAGE_SCN_CNT_CODE, Bytes(0x200, 0xC3));
  pe.AddResource(kVersion, 1, 1033, BuildVersionResource(Version(L"040904b0", L"a")));
  pe.AddResource(kVersion, 1, 2052, BuildVersionResource(Version(L"080404b0", L"b")));
  // A name that itself begins with '%' needs the doubled form "/%%TYPE" in a path, because a
  // single '%' introduces a number.
  pe.AddResource(L"%TYPE", L"NAME", 2052, Bytes(30, 7));
  Opened file(pe.Build());
  ZBRCFromFile reader = file.Reader(936);
  ZBResourceHit hits[4];
  // Numbers follow C notation: %16, %0x10 and %020 (octal) all mean 16. A shorter path matches
  // everything below it, so "/%16" finds both languages. Language 0 accepts any, while another
  // value filters even a path that names a language, which is why %1033 with 2052 finds nothing.
  // Two hits with room for one is an error, not a shortened list.
  struct Case {
    const wchar_t* path;
    WORD language;
    DWORD capacity;
    int hits;
    LONG code;
    const wchar_t* message;
  } cases[] = {
      {L"/%16", 0, 4, 2, 0, nullptr},
      {L"/%0x10", 0, 4, 2, 0, nullptr},
      {L"/%020", 0, 4, 2, 0, nullptr},
      {L"/%16", 2052, 4, 1, 0, nullptr},
      {L"/%16/%1/%1033", 0, 4, 1, 0, nullptr},
      {L"/%%TYPE/NAME", 0, 4, 1, 0, nullptr},
      {L"/%16/%1/%1033", 2052, 4, -1, ZBAPP_NOT_FOUND, L"没有找到指定的资源"},
      {L"/%17", 0, 4, -1, ZBAPP_NOT_FOUND, L"没有找到指定的资源"},
      {L"/%TYPE", 0, 4, -1, ZBAPP_WRONG_USE, L"资源搜索路径包含了无效的ID"},
      {L"%16", 0, 4, -1, ZBAPP_WRONG_USE, L"资源搜索路径必须以'/'开始"},
      {L"/%16", 0, 0, -1, ZBAPP_BUFFER_SMALL, L"输出缓冲区不足"},
      {L"/%16", 0, 1, -1, ZBAPP_BUFFER_SMALL, L"输出缓冲区不足"},
  };
  for (const Case& c : cases) {
    const int n = reader.FindResources(c.path, TRUE, 5, c.language, hits, c.capacity);
    EXPECT_EQ(c.hits, n) << Utf8(c.path);
    if (n < 0) {
      EXPECT_EQ(c.code, LastError().code) << Utf8(c.path);
      EXPECT_EQ(c.message, LastError().message) << Utf8(c.path);
    } else {
      // Hits are leaves at type, name and language level, so the depth is 3 however short the path
      // was.
      for (int i = 0; i < n; ++i) EXPECT_EQ(3, hits[i].depth) << Utf8(c.path);
    }
    // This also runs after a failed search, with n at -1, so FreeHits has to accept that value.
    ZBRCFromFile::FreeHits(hits, n);
  }
}

TEST(ZBRCFromFile, ResourceData) {
  PeBuilder pe;
  pe.AddSection(".text", IMAGE_SCN_CNT_CODE, Bytes(0x200, 0xC3));
  pe.AddResource(WORD{10}, 679, 2052, Bytes(100, 0x42));
  pe.AddResource(WORD{10}, 680, 1033, Bytes(10, 0x43));
  pe.AddResource(WORD{10}, 680, 2052, Bytes(20, 0x44));
  Opened file(pe.Build());
  ZBRCFromFile reader = file.Reader(936);
  DWORD size = 0;
  // A language that is named must match exactly: 679 exists only as 2052, so asking for 1033 fails
  // instead of falling back.
  EXPECT_FALSE(reader.GetResourceData(MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(679), 1033, nullptr, &size));
  EXPECT_EQ(L"没有找到Zyn签名资源", LastError().message);
  ASSERT_TRUE(reader.GetResourceData(MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(680), 0, nullptr, &size));
  EXPECT_EQ(20u, size) << "the code page prefers 2052";
  BYTE buffer[20];
  // One byte less than the 20 needed, to test the exact limit.
  size = 19;
  EXPECT_FALSE(reader.GetResourceData(MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(680), 2052, buffer, &size));
  EXPECT_EQ(ZBAPP_BUFFER_SMALL, LastError().code);
  size = sizeof buffer;
  // The size goes in as the capacity, 20, and comes out as the 10 bytes written.
  ASSERT_TRUE(reader.GetResourceData(MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(680), 1033, buffer, &size));
  EXPECT_EQ(10u, size);
  EXPECT_EQ(0x43, buffer[9]);

  ZBRCFromFile unbound;
  EXPECT_FALSE(unbound.GetResourceData(MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(680), 0, nullptr, &size));
  EXPECT_EQ(ZBAPP_NOT_INIT, LastError().code);
}

// A name directory whose entries all lead back to itself: a search must end, with an error.
TEST(ZBRCFromFile, SelfReferencingDirectoryEnds) {
  PeBuilder pe;
  pe.AddSection(".text", IMAGE_SCN_CNT_CODE, Bytes(0x200, 0xC3));
  for (WORD name = 1; name <= 200; ++name) pe.AddResource(kVersion, name, 1033, Bytes(4, 0));
  Bytes image = pe.Build();
  const PeOffsets& at = pe.Offsets();
  const DWORD rsrcRva = Peek<DWORD>(image, at.dataDirectories + 8 * IMAGE_DIRECTORY_ENTRY_RESOURCE);
  DWORD root = 0;
  // Turns the RVA of the resource directory into a file offset by finding the section that starts
  // there.
  for (size_t i = 0; i < at.sectionRvas.size(); ++i)
    if (at.sectionRvas[i] == rsrcRva) root = at.sectionRaw[i];
  ASSERT_NE(0u, root);
  // A directory has a 16-byte header followed by 8-byte entries, whose second DWORD is an offset
  // from the root. Its top bit marks a subdirectory and is masked off to get the offset.
  const DWORD nameDir = Peek<DWORD>(image, root + 16 + 4) & 0x7FFFFFFF;  // the only type entry
  // All 200 entries now lead back to their own directory. Each further level multiplies the paths
  // by 200, so three levels already give 8,000,000, and a depth limit alone would not end the
  // search in reasonable time.
  for (DWORD i = 0; i < 200; ++i) Poke<DWORD>(image, root + nameDir + 16 + 8 * i + 4, 0x80000000u | nameDir);
  Opened file(image);
  ZBVersionStrings version = {};
  EXPECT_FALSE(file.Reader(936).GetVersionInfo(&version));
  EXPECT_EQ(ZBAPP_BAD_DATA, LastError().code);
}

// The information the system's own version functions give for the prefix's files.
std::wstring SystemVersionString(const std::wstring& path, const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<BYTE> data(size);
  if (!size || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return L"(none)";
  WORD* pairs = nullptr;
  UINT length = 0;
  // For the translation list the length is in bytes, and one language and code page pair takes 4.
  // Only the first pair is used.
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pairs), &length) ||
      length < 4)
    return L"(no translation)";
  wchar_t key[128];
  swprintf(key, 128, L"\\StringFileInfo\\%04x%04x\\%ls", pairs[0], pairs[1], name);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&value), &length)) return L"(null)";
  // For a string the length is in characters and may count the terminator, so the copy stops at
  // the first null or at the length.
  return std::wstring(value, wcsnlen(value, length));
}

TEST(ZBRCFromFile, PrefixFilesMatchTheSystem) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  for (const wchar_t* name : {L"kernel32.dll", L"user32.dll", L"shell32.dll", L"crypt32.dll", L"ole32.dll"}) {
    const std::wstring path = std::wstring(system) + L"\\" + name;
    const ZynKernelHandle handle(ZBOpenForRead(path.c_str()));
    ZBPEParser parser;
    ASSERT_TRUE(parser.Open(handle.Get(), FALSE));
    ZBVersionStrings version = {};
    ASSERT_TRUE(parser.GetVersionInfo(&version)) << Utf8(name) << " " << Utf8(LastError().line);
    for (int i = 0; i < ZBVersionStrings::kCount; ++i) {
      const wchar_t* ours = version.strings[i];
      // Both sides write a missing string as "(null)", so a string absent in one and present in
      // the other counts as a difference.
      EXPECT_EQ(SystemVersionString(path, ZBVersionStrings::kNames[i]), ours ? ours : L"(null)")
          << Utf8(name) << " " << Utf8(ZBVersionStrings::kNames[i]);
    }
    version.FreeAll();
  }
}

// Through the parser the language follows the process's ANSI code page; the host test runs
// this under a Chinese and a Western locale (ZYN_EXPECT_ACP tells which it set up).
TEST(ZBRCFromFile, SystemCodePage) {
  // Without the variable the test runs under whatever code page is active. With it, a locale that
  // was not set up as intended stops the test here.
  if (const char* expected = std::getenv("ZYN_EXPECT_ACP")) {
    ASSERT_EQ(std::atoi(expected), static_cast<int>(GetACP()));
  }
  Opened pe(ImageWith({{1033, BuildVersionResource(Version(L"040904b0", L"english"))},
                       {2052, BuildVersionResource(Version(L"080404b0", L"chinese"))}}));
  ZBVersionStrings version = {};
  ASSERT_TRUE(pe.Parser().GetVersionInfo(&version));
  // The expected text follows the code page actually in force, so the same test serves both
  // locales.
  EXPECT_EQ(GetACP() == 936 ? L"chinese" : L"english",
            std::wstring(version.strings[ZBVersionStrings::FileDescription]));
  version.FreeAll();
}

}  // namespace
