// AVCheck.dll loaded by path: products of a signature file are found by their uninstall keys and
// files in this machine's registry and file system, and come back in 6088-byte records.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AVCheckApi.h"

namespace {

// The process id in the name keeps test runs going on at the same time from overwriting each
// other's files.
std::wstring TempPath(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId());
}

void WriteUtf8(const std::wstring& path, const std::wstring& text) {
  // With a length of -1 the size includes the terminator, which pop_back removes so that it does
  // not end up in the file.
  std::string utf8(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], static_cast<int>(utf8.size()),
                      nullptr, nullptr);
  utf8.pop_back();
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << utf8;
}

class AVCheckTest : public ::testing::Test {
 protected:
  // The order matters: the table needs cbSize before init, and the engine needs the filled table.
  // A failed assertion leaves the function early, but TearDown still runs.
  void SetUp() override {
    m_module = LoadLibraryW(L"AVCheck.dll");
    ASSERT_NE(nullptr, m_module);
    auto init = reinterpret_cast<PFN_InitAntiVirusScanEng>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "InitAntiVirusScanEng")));
    ASSERT_NE(nullptr, init);
    m_table.cbSize = sizeof(m_table);
    ASSERT_TRUE(init(&m_table));
    const int version = AVCHECK_ENGINE_VERSION;
    m_engine = m_table.pfnCreate(&version);
    ASSERT_NE(0u, m_engine);

    m_key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZynTestAV" +
            std::to_wstring(GetCurrentProcessId());
    HKEY key = nullptr;
    // Creating a key here needs write access to HKEY_LOCAL_MACHINE, so without administrator
    // rights every test of the fixture fails at this point.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_key.c_str(), 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &key, nullptr));
    const std::wstring command = L"\"C:\\Program Files\\TestAV\\uninst.exe\" /S";
    RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    m_file = TempPath(L"avcheck-marker.exe");
    WriteUtf8(m_file, L"x");
    m_library = TempPath(L"AVLib.dat");
    // The three products cover one case each: the first is found by its second key after a missing
    // one, the second by its file alone, and the third has neither its key nor its file.
    WriteUtf8(m_library, L"ZynAVLib 1\n# test products\n"
                         L"[product]\nkind = 3\nsubid = 7\nname = 测试杀毒 2012\nvendor = Test\n"
                         L"key = SOFTWARE\\NoSuchKey\nkey = " + m_key + L"\n"
                         L"[product]\nkind = 5\nsubid = 2\nname = File Guard\n"
                         L"file = " + m_file + L"\nuninstall = fg-remove.exe\n"
                         L"[product]\nkind = 9\nsubid = 1\nname = Absent AV\n"
                         L"key = SOFTWARE\\NoSuchKey\nfile = C:\\no\\such\\file.exe\n");
  }

  void TearDown() override {
    // The handle is 0 when SetUp stopped before creating an engine. The engine goes before
    // FreeLibrary, because the functions in the table lie inside the DLL.
    if (m_engine != 0) m_table.pfnDestroy(m_engine);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, m_key.c_str());
    DeleteFileW(m_file.c_str());
    DeleteFileW(m_library.c_str());
    FreeLibrary(m_module);
  }

  std::vector<AVCheckProductRecord> Run(bool listAll) {
    std::vector<AVCheckProductRecord> records;
    // The option is set before detecting, since the engine filters while it builds its records.
    m_table.pfnSetOption(m_engine, listAll ? AVCHECK_OPTION_LIST_ALL : 0);
    EXPECT_TRUE(m_table.pfnLoadSignatures(m_engine, m_library.c_str()));
    const int mode = AVCHECK_DETECT_ALL;
    EXPECT_TRUE(m_table.pfnDetect(m_engine, &mode, 0, 0));
    DWORD count = 0;
    EXPECT_TRUE(m_table.pfnCount(m_engine, &count));
    for (DWORD i = 0; i < count; ++i) {
      const AVCheckProductRecord* record = nullptr;
      EXPECT_TRUE(m_table.pfnGetProduct(m_engine, i, &record));
      // Records are copied because the pointer refers to the engine's own storage, which a second
      // Run in the same test would replace.
      if (record != nullptr) records.push_back(*record);
    }
    return records;
  }

  HMODULE m_module = nullptr;
  AVCheckFunctionTable m_table{};
  DWORD m_engine = 0;
  std::wstring m_key, m_file, m_library;
};

TEST_F(AVCheckTest, FindsProductsByUninstallKeyAndByFile) {
  const std::vector<AVCheckProductRecord> found = Run(false);
  ASSERT_EQ(2u, found.size());
  EXPECT_EQ(sizeof(AVCheckProductRecord), found[0].cbSize);
  EXPECT_EQ(3u, found[0].dwKind);
  EXPECT_EQ(7u, found[0].dwSubId);
  EXPECT_EQ(1u, found[0].dwPresent);
  // The first product lists no file, so the registry flag must stand alone.
  EXPECT_EQ(AVCHECK_FOUND_REGISTRY, found[0].dwFoundBy);
  EXPECT_STREQ(L"测试杀毒 2012", found[0].szName);
  EXPECT_STREQ(L"Test", found[0].szDetail);
  EXPECT_STREQ(L"\"C:\\Program Files\\TestAV\\uninst.exe\" /S", found[0].szUninstall);

  EXPECT_EQ(5u, found[1].dwKind);
  EXPECT_EQ(AVCHECK_FOUND_FILE, found[1].dwFoundBy);
  EXPECT_STREQ(L"fg-remove.exe", found[1].szUninstall);  // no key: the library's command
}

TEST_F(AVCheckTest, ListsEveryProductWithItsPresentFlagWhenAsked) {
  const std::vector<AVCheckProductRecord> all = Run(true);
  ASSERT_EQ(3u, all.size());
  EXPECT_STREQ(L"Absent AV", all[2].szName);
  EXPECT_EQ(0u, all[2].dwPresent);
  // The uninstall text is filled in for present products only, so a listed but absent one leaves
  // it empty.
  EXPECT_STREQ(L"", all[2].szUninstall);
}

TEST_F(AVCheckTest, RefusesBrokenSignatureFilesAndForeignHandles) {
  const std::wstring bad = TempPath(L"AVLib-bad.dat");
  // Each text breaks one rule: no first line, a wrong first line, a setting before any section, a
  // missing kind, a number with a letter in it, and an unknown setting name.
  for (const wchar_t* text : {L"", L"NotAVLib\n[product]\nkind = 1\nname = x\n",
                              L"ZynAVLib 1\nkind = 1\n", L"ZynAVLib 1\n[product]\nname = no kind\n",
                              L"ZynAVLib 1\n[product]\nkind = 1x\nname = x\n",
                              L"ZynAVLib 1\n[product]\nkind = 1\nname = x\ncolour = red\n"}) {
    WriteUtf8(bad, text);
    EXPECT_FALSE(m_table.pfnLoadSignatures(m_engine, bad.c_str())) << text;
  }
  DeleteFileW(bad.c_str());
  EXPECT_FALSE(m_table.pfnLoadSignatures(m_engine, L"C:\\no\\AVLib.dat"));
  const int mode = AVCHECK_DETECT_ALL;
  EXPECT_FALSE(m_table.pfnDetect(m_engine, &mode, 0, 0));  // nothing loaded

  const AVCheckProductRecord* record = nullptr;
  DWORD count = 0;
  EXPECT_FALSE(m_table.pfnGetProduct(m_engine, 0, &record));
  // The next number is a handle that was not given out, so every call with it has to fail without
  // touching the real engine.
  EXPECT_FALSE(m_table.pfnCount(m_engine + 1, &count));
  EXPECT_FALSE(m_table.pfnLoadSignatures(m_engine + 1, m_library.c_str()));
  // These two return nothing, so the test shows only that they come back without crashing.
  m_table.pfnSetOption(m_engine + 1, 1);
  m_table.pfnDestroy(m_engine + 1);
  const int wrong = 2;
  EXPECT_EQ(0u, m_table.pfnCreate(&wrong));
  EXPECT_EQ(0u, m_table.pfnCreate(nullptr));

  AVCheckFunctionTable small{};
  small.cbSize = 100;
  auto init = reinterpret_cast<PFN_InitAntiVirusScanEng>(
      reinterpret_cast<void*>(GetProcAddress(m_module, "InitAntiVirusScanEng")));
  EXPECT_FALSE(init(&small));
  // A null pointer here shows that the refused table was left unwritten.
  EXPECT_EQ(nullptr, small.pfnCreate);
}

TEST_F(AVCheckTest, TheShippedSignatureFileLoads) {
  // The name has no folder, so the result depends on the directory the test runs in.
  EXPECT_TRUE(m_table.pfnLoadSignatures(m_engine, L"AVLib.dat"));
}

}  // namespace
