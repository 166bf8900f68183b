// The other-antivirus detector binding: the stand-in AVCheck.dll reads an AVLib.dat of the test's
// own beside it and finds products by the uninstall keys the test puts into the registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "AVCheckEngine.h"
#include "bindings_test.h"

using namespace bindingstest;

namespace {

std::string Utf8(const std::wstring& text) {
  // With -1 as the input length the count includes the terminating null, so the buffer has room
  // for it and pop_back takes it off again.
  std::string utf8(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &utf8[0], static_cast<int>(utf8.size()), nullptr,
                      nullptr);
  utf8.pop_back();
  return utf8;
}

class AVCheckBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the key name keeps test programs running at the same time from sharing or
    // deleting each other's key.
    m_key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZynBindingTest" +
            std::to_wstring(GetCurrentProcessId());
    HKEY key = nullptr;
    // Writing under HKEY_LOCAL_MACHINE needs the rights for it; if the key can't be made, this
    // fatal failure skips the test body, while TearDown still runs.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_key.c_str(), 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &key, nullptr));
    const std::wstring command = L"uninstall-it.exe /quiet";
    // The registry takes the size in bytes, terminating null included.
    RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, m_key.c_str());
    DeleteFileW(GetAVCheckDllPath());
    DeleteFileW(GetAVLibPath());
  }

  // Copies the chosen library under the AVCheck.dll name, replacing an earlier copy, so a test can
  // put a different DLL in its place. The signature file is the header line followed by the
  // product sections, in UTF-8.
  void Install(const std::wstring& products, const wchar_t* library = L"AVCheck.dll") {
    ASSERT_TRUE(CopyFileW(BinFile(library).c_str(), GetAVCheckDllPath(), FALSE));
    zyntest::WriteBytes(std::wstring(GetAVLibPath()), Utf8(L"ZynAVLib 1\n" + products));
  }
  // One product section; an installed product names the key SetUp made, an absent one a key that
  // is not expected to exist.
  std::wstring Product(int kind, int subId, const std::wstring& name, bool installed) {
    return L"[product]\nkind = " + std::to_wstring(kind) + L"\nsubid = " + std::to_wstring(subId) +
           L"\nname = " + name + L"\nkey = " + (installed ? m_key : L"SOFTWARE\\NoSuchKey") + L"\n";
  }

  std::wstring m_key;
};

TEST_F(AVCheckBindingTest, DropsWhatIsNeverShownAndOwnEntriesWhenAsked) {
  // Of these four, kind 9 has no key and kind 15 is dropped in both calls. Kind 2 with subid 4 is
  // dropped only when the second argument is TRUE, which leaves one product, then two in file
  // order.
  Install(Product(2, 4, L"zyn杀毒 2012", true) + Product(3, 1, L"Other AV", true) +
          Product(15, 1, L"Security Tool", true) + Product(9, 1, L"Absent AV", false));
  AVCheckProductList shown;
  ASSERT_TRUE(FindOtherAntivirus(shown, TRUE));
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(3u, shown[0].dwKind);
  EXPECT_EQ(1u, shown[0].dwSubId);
  EXPECT_STREQ(L"Other AV", shown[0].szName);
  EXPECT_STREQ(L"uninstall-it.exe /quiet", shown[0].szUninstall);

  AVCheckProductList all;
  ASSERT_TRUE(FindOtherAntivirus(all, FALSE));
  ASSERT_EQ(2u, all.size());
  EXPECT_STREQ(L"zyn杀毒 2012", all[0].szName);
  EXPECT_EQ(4u, all[0].dwSubId);
  EXPECT_EQ(3u, all[1].dwKind);
}

TEST_F(AVCheckBindingTest, NoInstalledProductGivesAnEmptyListAndSuccess) {
  Install(Product(9, 1, L"Absent AV", false));
  AVCheckProductList list;
  EXPECT_TRUE(FindOtherAntivirus(list, TRUE));
  EXPECT_TRUE(list.empty());
}

TEST_F(AVCheckBindingTest, AMissingLibraryExportOrSignatureFileLeavesTheListAlone) {
  AVCheckProductList list;
  EXPECT_FALSE(FindOtherAntivirus(list, TRUE));  // no AVCheck.dll
  EXPECT_TRUE(list.empty());
  // This DLL takes the AVCheck.dll name but lacks the needed export.
  Install(Product(3, 1, L"Other AV", true), L"libgcc_s_dw2-1.dll");  // no InitAntiVirusScanEng
  EXPECT_FALSE(FindOtherAntivirus(list, TRUE));
  EXPECT_TRUE(list.empty());
  Install(Product(3, 1, L"Other AV", true));
  DeleteFileW(GetAVLibPath());
  EXPECT_FALSE(FindOtherAntivirus(list, TRUE));
  EXPECT_TRUE(list.empty());

  AVCheckEngine engine;
  EXPECT_FALSE(engine.Load(ProgramFile(L"no-such.dll").c_str()));
  EXPECT_TRUE(engine.Load(GetAVCheckDllPath()));
  // A loaded engine answers TRUE without needing the path to exist.
  EXPECT_TRUE(engine.Load(L"ignored once loaded"));
  // Windows won't delete a DLL that is still mapped, so the library must be released before
  // TearDown.
  engine.Unload();
}

}  // namespace
