// The machine id of Zynverify.dll: 32 hex digits, the same at every call on one machine, and
// another one when the machine's facts differ.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace {

using GetCID = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD);

// Loads the library for each test and binds GetCIDW by name. TearDown runs even after a failed
// assertion in SetUp, hence its null check.
class ZynverifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(L"Zynverify.dll");
    ASSERT_NE(library_, nullptr);
    getCid_ = reinterpret_cast<GetCID>(reinterpret_cast<void*>(GetProcAddress(library_, "GetCIDW")));
    ASSERT_NE(getCid_, nullptr);
  }
  void TearDown() override {
    if (library_)
      FreeLibrary(library_);
  }
  std::wstring Id() {
    WCHAR buffer[64] = {};
    EXPECT_TRUE(getCid_(0, buffer, 64));
    return buffer;
  }

  HMODULE library_ = nullptr;
  GetCID getCid_ = nullptr;
};

// Sets the machine GUID for the test's scope and puts the old one back.
class MachineGuidOverride {
 public:
  explicit MachineGuidOverride(const wchar_t* guid) {
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                  KEY_QUERY_VALUE | KEY_SET_VALUE, &key_);
    // Holding back one WCHAR of the zeroed buffer keeps old_ terminated even if the stored string
    // has no NUL.
    DWORD size = sizeof old_ - sizeof(WCHAR);
    had_ = RegQueryValueExW(key_, L"MachineGuid", nullptr, nullptr,
                            reinterpret_cast<BYTE*>(old_), &size) == ERROR_SUCCESS;
    Set(guid);
  }
  // A value that was absent before is deleted, not written back as an empty string.
  ~MachineGuidOverride() {
    if (had_)
      Set(old_);
    else
      RegDeleteValueW(key_, L"MachineGuid");
    RegCloseKey(key_);
  }

 private:
  void Set(const wchar_t* guid) {
    // The byte count of a REG_SZ includes the NUL: the 36-character GUIDs used below give 37 * 2 =
    // 74 bytes.
    RegSetValueExW(key_, L"MachineGuid", 0, REG_SZ, reinterpret_cast<const BYTE*>(guid),
                   static_cast<DWORD>((wcslen(guid) + 1) * sizeof(WCHAR)));
  }
  HKEY key_ = nullptr;
  WCHAR old_[64] = {};
  bool had_ = false;
};

TEST_F(ZynverifyTest, IdIsThirtyTwoHexDigitsAndStable) {
  const std::wstring id = Id();
  ASSERT_EQ(id.size(), 32u);
  for (wchar_t ch : id)
    EXPECT_TRUE(iswxdigit(ch)) << "not a hex digit: " << static_cast<int>(ch);
  EXPECT_EQ(Id(), id);
}

TEST_F(ZynverifyTest, AnotherMachineGetsAnotherId) {
  std::wstring first, second;
  {
    // The block ends this override before the next one begins, so both save and restore the value
    // that was there before the test.
    MachineGuidOverride guid(L"6f1c2a30-0000-4000-8000-000000000001");
    first = Id();
  }
  {
    MachineGuidOverride guid(L"6f1c2a30-0000-4000-8000-000000000002");
    second = Id();
  }
  // Without this check, an empty first id would also count as different from the second.
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, second);
}

TEST_F(ZynverifyTest, RefusesBufferWithoutRoomForTheId) {
  // 32 characters hold the digits but not the NUL, so this is the largest size that is refused.
  WCHAR buffer[32] = {};
  EXPECT_FALSE(getCid_(0, buffer, 32));
  EXPECT_FALSE(getCid_(0, nullptr, 64));
}

}  // namespace
