// The settings store against a real setting.ini in this test's own program folder, and the MSN
// Messenger values in the registry.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ProtectSettings.h"

namespace {

// Checks how CProtectSettings carries its members to and from setting.ini, and what Save writes
// for Messenger. Constructing a record loads the file and Save stores it; Put and Get reach the
// same section through the Windows profile functions, so a test can plant raw text or see exactly
// what was stored. All tests share one file path, so the fixture deletes the file before and after
// each. MessengerTest adds a redirected registry root to that, which must be in place before Save
// runs.
const wchar_t kMessengerKey[] = L"Software\\Microsoft\\MSNMessenger";
const wchar_t kTestUsers[] = L"Software\\ZynTestMessengerUsers";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteFileW(GetSettingIniPath()); }
  void TearDown() override { DeleteFileW(GetSettingIniPath()); }

  static void Put(const wchar_t* key, const wchar_t* text) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"app", key, text, GetSettingIniPath()));
  }
  static std::wstring Get(const wchar_t* key) {
    WCHAR text[8192] = {};
    // The default text tells a missing key from one stored with an empty value, and the buffer has
    // room for the 4000 characters of the round trip.
    GetPrivateProfileStringW(L"app", key, L"<absent>", text, 8192, GetSettingIniPath());
    return text;
  }
};

TEST_F(SettingsTest, ProgramFolderIsTheRunningProgramsFolderWithBackslash) {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const CString folder = GetModuleFolder();
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(std::wstring(folder.Right(1)), L"\\");
  // Only the leading part of the program's path is compared, and without regard to case, as
  // Windows paths may differ in that alone.
  EXPECT_EQ(CString(path).Left(folder.GetLength()).CompareNoCase(folder), 0);
  EXPECT_EQ(std::wstring(GetSettingIniPath()), std::wstring(folder + L"setting.ini"));
}

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
  const CProtectSettings s;
  const std::vector<std::pair<int, int>> expected = {
      {s.m_nProtectionOn, 0},       {s.m_nGuardOption1, 1},         {s.m_nGuardOption2, 1},
      {s.m_nGuardOption3, 1},       {s.m_tLastFullScan, 0},         {s.m_nUpdateMode, 0},
      {s.m_nListedExtensionsOnly, 1}, {s.m_nManualHandling, 0},     {s.m_nKeepUncleaned, 1},
      {s.m_nNoShutdownAfterScan, 1}, {s.m_nScanMemory, 1},          {s.m_nOption14, 1},
      {s.m_nScanBootSector, 1},     {s.m_nScanRootkits, 0},         {s.m_nScanHeuristics, 1},
      {s.m_nProgramFilesOnly, 0},   {s.m_nScanArchives, 0},         {s.m_nScheduleOn, 0},
      {s.m_nScheduleKind, 0},       {s.m_nDailyTime, 12},           {s.m_nWeekday, 5},
      {s.m_nWeeklyTime, 12},        {s.m_nMonthDay, 0},             {s.m_nMonthlyTime, 12},
      {s.m_nLibraryUpToDate, 1},    {s.m_tLastUpdate, 0},           {s.m_nValue33, 0},
      {s.m_nValue34, 0},            {s.m_nValue35, 0},              {s.m_nValue36, 0},
      {s.m_nLevel, 2},              {s.m_nFirstStart, 1},           {s.m_nScanMessengerFiles, 1},
      {s.m_nScanRemovableDrives, 1}, {s.m_nAutoGameMode, 1},        {s.m_nStartupMarker, 1},
      {s.m_nKeep30Days, 1},         {s.m_nScheduleQuick, 1},        {s.m_nStartAtLogon, 1},
      {s.m_nUserSwitchedOn, 0},     {s.m_nGameMode, 0},             {s.m_nOtherAntivirus, 0},
      {s.m_nUacStepDone, 0},        {s.m_bGameModeByHand, 0},       {s.m_nScanFrame, 0},
      {s.m_nUpdateFrame, 0}};
  // The index counts from 0 through the list above, read row by row, and leads to the member that
  // failed.
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(expected[i].first, expected[i].second) << "entry " << i;
  EXPECT_TRUE(s.m_strText20.IsEmpty() && s.m_strText23.IsEmpty());
  EXPECT_EQ(s.m_nSOSequence, 0u);
  // The time is packed into one number, hour in the low 16 bits and minute above them: 9:30 is 30
  // * 65536 + 9 = 1966089. The default is not a fixed time, so only its range is checked.
  const int hour = s.m_nUpdateTime & 0xFFFF, minute = s.m_nUpdateTime >> 16;
  EXPECT_TRUE(hour >= 8 && hour <= 23) << hour;
  EXPECT_TRUE(minute >= 0 && minute <= 59) << minute;
}

TEST_F(SettingsTest, NumericTextsFollowTheParseRules) {
  struct Case {
    const wchar_t* text;
    int expected;
  };
  // Digits are read up to the first other character, and no digits give 0. Larger numbers keep
  // their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, while 2147483648 is 2^31, which as a
  // signed number is INT_MIN.
  const Case cases[] = {{L"", 0},           {L"4294967297", 1}, {L"-1", -1},  {L"letters", 0},
                        {L"12abc", 12},     {L"+7", 7},         {L"  9", 9}, {L"2147483648", INT_MIN}};
  for (const Case& c : cases) {
    Put(L"37", c.text);
    // The default of this member is 2, which no case expects, so a default cannot pass for a
    // parsed value.
    EXPECT_EQ(CProtectSettings().m_nLevel, c.expected) << "text \"" << c.text << "\"";
    LONGLONG value = 99;
    // The result tells only that the key exists: it is true even for an empty text or for letters.
    // For a missing key it is false and the output stays untouched.
    EXPECT_TRUE(ReadSettingInt(GetSettingIniPath(), L"37", &value));
  }
  LONGLONG untouched = 99;
  EXPECT_FALSE(ReadSettingInt(GetSettingIniPath(), L"nokey", &untouched));
  EXPECT_EQ(untouched, 99);
}

// Every stored numeric member but the unsigned keys "33" to "36".
std::vector<int*> SignedMembers(CProtectSettings& s) {
  // The pointers are valid only as long as the record lives. The fixed order lets two records be
  // compared index by index.
  return {&s.m_nProtectionOn, &s.m_nGuardOption1, &s.m_nGuardOption2, &s.m_nGuardOption3,
          &s.m_tLastFullScan, &s.m_nUpdateMode, &s.m_nListedExtensionsOnly,
          &s.m_nManualHandling, &s.m_nKeepUncleaned, &s.m_nNoShutdownAfterScan, &s.m_nScanMemory,
          &s.m_nOption14, &s.m_nScanBootSector, &s.m_nScanRootkits, &s.m_nScanHeuristics,
          &s.m_nProgramFilesOnly, &s.m_nScanArchives, &s.m_nScheduleOn, &s.m_nScheduleKind,
          &s.m_nDailyTime, &s.m_nWeekday, &s.m_nWeeklyTime, &s.m_nMonthDay, &s.m_nMonthlyTime,
          &s.m_nLibraryUpToDate, &s.m_tLastUpdate, &s.m_nLevel, &s.m_nFirstStart,
          &s.m_nScanMessengerFiles, &s.m_nScanRemovableDrives, &s.m_nAutoGameMode,
          &s.m_nStartupMarker, &s.m_nKeep30Days, &s.m_nUpdateTime, &s.m_nScheduleQuick,
          &s.m_nStartAtLogon, &s.m_nUserSwitchedOn, &s.m_nGameMode, &s.m_nOtherAntivirus,
          &s.m_nUacStepDone};
}

TEST_F(SettingsTest, EveryKeySurvivesARoundTrip) {
  CProtectSettings s;
  int value = 100;
  // Each member gets a different number, so one loaded from another's key shows up.
  for (int* member : SignedMembers(s))
    *member = value++;
  // All 32 bits set shows the difference in storing: these four keys are written unsigned as
  // 4294967295, while the signed key "32" is written as -1.
  s.m_nValue33 = s.m_nValue34 = s.m_nValue35 = s.m_nValue36 = -1;
  s.m_tLastUpdate = -1;
  s.m_strText20 = L"free text";
  s.m_strText21 = L"中文 text";
  s.m_strText22 = L"";
  // 4000 characters stay below the 4095 that a load keeps, so this text must come back whole.
  s.m_strText23 = CString(L'x', 4000);
  // This member and the two after it are not stored; they get other values here so that the
  // defaults found in the second record prove it.
  s.m_bGameModeByHand = 1;
  s.m_nScanFrame = 3;
  s.m_nSOSequence = 77;
  s.Save();

  EXPECT_EQ(Get(L"33"), L"4294967295");
  EXPECT_EQ(Get(L"36"), L"4294967295");
  EXPECT_EQ(Get(L"32"), L"-1");
  for (const wchar_t* never : {L"3", L"6", L"8", L"51"})
    EXPECT_EQ(Get(never), L"<absent>") << never;

  // Built after Save, this record takes its values from the file just written.
  CProtectSettings r;
  const std::vector<int*> saved = SignedMembers(s), loaded = SignedMembers(r);
  for (size_t i = 0; i < saved.size(); ++i)
    EXPECT_EQ(*loaded[i], *saved[i]) << "member " << i;
  EXPECT_EQ(r.m_tLastUpdate, -1);
  EXPECT_EQ(r.m_nValue33, -1) << "4294967295 reads back as the same 32 bits";
  EXPECT_EQ(std::wstring(r.m_strText20), L"free text");
  EXPECT_EQ(std::wstring(r.m_strText21), L"中文 text");
  EXPECT_TRUE(r.m_strText22.IsEmpty());
  EXPECT_EQ(std::wstring(r.m_strText23), std::wstring(4000, L'x'));
  EXPECT_EQ(r.m_bGameModeByHand, 0) << "never stored";
  EXPECT_EQ(r.m_nScanFrame, 0);
  EXPECT_EQ(r.m_nSOSequence, 0u);
}

TEST_F(SettingsTest, LongTextsAreReadAgainWithTheLargerBuffer) {
  struct Case {
    int length;
    int kept;
  };
  // Put bypasses Save, so the limit seen here is that of loading: 4095 characters still come back
  // whole, and of 5000 only 4095 remain.
  for (const Case c : {Case{504, 504}, Case{505, 505}, Case{4095, 4095}, Case{5000, 4095}}) {
    Put(L"20", CString(L'a', c.length));
    EXPECT_EQ(CProtectSettings().m_strText20.GetLength(), c.kept) << c.length;
  }
}

TEST_F(SettingsTest, LightRecordLeavesTheFullOnlyKeysAlone) {
  const wchar_t* fullOnly[] = {L"5", L"7", L"12", L"13", L"14", L"15", L"16", L"17", L"18", L"19"};
  // 55 is neither a default nor a value set below, so a key that Save overwrites or removes is
  // noticed.
  for (const wchar_t* key : fullOnly)
    Put(key, L"55");
  Put(L"0", L"1");
  // TRUE asks for the light record, which skips the listed keys both when loading and when saving.
  CProtectSettings light(TRUE);
  EXPECT_EQ(light.m_nProtectionOn, 1);
  EXPECT_EQ(light.m_tLastFullScan, 0) << "not loaded: the default";
  EXPECT_EQ(light.m_nScanMemory, 1);
  light.m_nProtectionOn = 0;
  // The key of this member is among the listed ones, so the 3 must not reach the file; the full
  // record at the end still loads 55.
  light.m_nScanMemory = 3;
  light.Save();
  for (const wchar_t* key : fullOnly)
    EXPECT_EQ(Get(key), L"55") << key;
  EXPECT_EQ(Get(L"0"), L"0");
  EXPECT_EQ(CProtectSettings().m_nScanMemory, 55);
}

// The user's key is machine-wide, and the service saves its settings (and so these values) in
// other tests: here HKEY_CURRENT_USER stands for a key of this process alone.
class MessengerTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, OwnUserKey().c_str(), &user_), ERROR_SUCCESS);
    // From here on HKEY_CURRENT_USER means the key just created, so that key has to be opened
    // under the real root first.
    ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, user_), ERROR_SUCCESS);
  }
  void TearDown() override {
    // The override must be lifted before the deletions: their paths start at the real root and
    // would otherwise be looked up inside the test's own key.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(user_);
    RegDeleteTreeW(HKEY_CURRENT_USER, OwnUserKey().c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestUsers);  // only once it is empty
    SettingsTest::TearDown();
  }
  // Each process has its own subkey below a common parent, so parallel runs do not disturb each
  // other.
  static std::wstring OwnUserKey() {
    return std::wstring(kTestUsers) + L"\\User" + std::to_wstring(GetCurrentProcessId());
  }
  static std::vector<BYTE> Value(const wchar_t* name, DWORD* type) {
    HKEY key = nullptr;
    // Values of up to 2048 bytes can be read. An empty result stands for a missing key, a missing
    // value and a failed read alike.
    std::vector<BYTE> data(2048);
    DWORD size = static_cast<DWORD>(data.size());
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kMessengerKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return {};
    const bool read = RegQueryValueExW(key, name, nullptr, type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    data.resize(read ? size : 0);
    return data;
  }

  HKEY user_ = nullptr;
};

TEST_F(MessengerTest, SaveWithoutMessengerCreatesNothing) {
  // Without Messenger's key Save must write nothing for it, although scanning its files is on by
  // default.
  CProtectSettings().Save();
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kMessengerKey, 0, KEY_QUERY_VALUE, &key),
            ERROR_SUCCESS);
}

TEST_F(MessengerTest, ScanningMessengerFilesRegistersTheQuotedProgramPath) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kMessengerKey, &key), ERROR_SUCCESS);
  // The empty key is all Save needs to find; it is closed again and Save opens it for itself.
  RegCloseKey(key);
  CProtectSettings().Save();  // key "39" defaults to 1
  DWORD type = 0;
  const std::vector<BYTE> enabled = Value(L"AVEnbl", &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  ASSERT_EQ(enabled.size(), 4u);
  // A REG_DWORD is stored with its lowest byte first, so the 1 is in the first of the four bytes.
  EXPECT_EQ(enabled[0], 1);
  WCHAR path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring quoted = L"\"" + std::wstring(path) + L"\"";
  const std::vector<BYTE> program = Value(L"AntiVirus", &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // The length excludes the terminator. Two quotes and a NUL add three characters of two bytes: a
  // path of 20 characters gives 2 * 20 + 6 = 46 bytes.
  ASSERT_EQ(program.size(), 2 * length + 6);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(program.data())), quoted);
  // The last two bytes are the UTF-16 terminator, which is stored as part of the binary value.
  EXPECT_EQ(program[program.size() - 1], 0);
  EXPECT_EQ(program[program.size() - 2], 0);
}

TEST_F(MessengerTest, NotScanningMessengerFilesClearsTheFlagAndKeepsTheProgram) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kMessengerKey, &key), ERROR_SUCCESS);
  // This is "old" in UTF-16 with its terminator, 8 bytes, playing a program registered earlier
  // that Save must not replace.
  const BYTE earlier[] = {'o', 0, 'l', 0, 'd', 0, 0, 0};
  RegSetValueExW(key, L"AntiVirus", 0, REG_BINARY, earlier, sizeof earlier);
  RegCloseKey(key);
  CProtectSettings s;
  s.m_nScanMessengerFiles = 0;
  s.Save();
  DWORD type = 0;
  // Four zero bytes mean that the flag was written as 0; had it been deleted, Value would return
  // an empty vector.
  EXPECT_EQ(Value(L"AVEnbl", &type), (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(Value(L"AntiVirus", &type), std::vector<BYTE>(earlier, earlier + sizeof earlier));
}

}  // namespace
