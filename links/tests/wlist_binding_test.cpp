// The wlist.dll binding and the main program's scan output, against the stand-in library in the
// program folder, against a library without the exports and against none.
#include "LoopbackHttpServer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "BoundedText.h"
#include "VGOutImpl.h"
#include "WListDll.h"
#include "bindings_test.h"

using namespace bindingstest;

namespace {

// Each char becomes one wchar_t without any code page, so this suits ASCII text only.
std::wstring Widen(const char* text) { return std::wstring(text, text + strlen(text)); }

// Two hex digits make one byte, the first pair going to key[0]: "0f" gives 15. hex must hold at
// least 32 digits, and std::stoi throws on a pair that does not start as a number.
void KeyFromHex(const char* hex, BYTE (&key)[16]) {
  for (int i = 0; i < 16; ++i)
    key[i] = static_cast<BYTE>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
}

class WListBindingTest : public ::testing::Test {
 protected:
  // The database and the settings of an earlier test would carry its verdicts and cloud address
  // into this one. A file that is not there makes DeleteFileW fail, which is ignored.
  void SetUp() override {
    DeleteFileW(ProgramFile(L"wlistdb.db").c_str());
    DeleteFileW(ProgramFile(L"wlist.ini").c_str());
    clean = ProgramFile(L"clean-file.exe");
    // This content belongs to kCleanMd5: the tests list that key, locally or through the cloud, to
    // turn this file white.
    zyntest::WriteBytes(clean, kCleanContent);
    song = ProgramFile(L"unknown song.MP3");
    zyntest::WriteBytes(song, "not a song at all");
  }
  // The round without a library in the first test needs a folder without wlist.dll. Windows does
  // not delete a DLL that is still loaded, so the bindings must have let go of it by now.
  void TearDown() override { DeleteFileW(ProgramFile(L"wlist.dll").c_str()); }

  void InstallLibrary(const wchar_t* from = L"wlist.dll") {
    // FALSE lets the copy replace a library that is already there. A failed ASSERT leaves this
    // helper only, not the calling test.
    ASSERT_TRUE(CopyFileW(BinFile(from).c_str(), ProgramFile(L"wlist.dll").c_str(), FALSE));
  }
  void ConfigureCloud(const std::wstring& url) {
    // The full path matters: with a bare file name Windows would use its own folder. The file is
    // created when missing.
    WritePrivateProfileStringW(L"Cloud", L"Url", url.c_str(), ProgramFile(L"wlist.ini").c_str());
  }

  std::wstring clean, song;
};

TEST_F(WListBindingTest, WithoutTheLibraryEveryCallAnswersNothing) {
  // The cast gives both elements the type const wchar_t*, which the braced list needs. The first
  // round has no library at all, the second one that is a DLL but offers nothing to bind.
  for (const wchar_t* library : {static_cast<const wchar_t*>(nullptr), L"libgcc_s_dw2-1.dll"}) {
    if (library != nullptr)
      InstallLibrary(library);  // a DLL without any of the exports
    CWListDll binding(GetWListDllPath());
    EXPECT_EQ(0u, binding.CacheCreate(L"ZynVG", L"ZynVG", GetWListDbPath(), L"", L"", L"", 1, 1, 1, 1));
    WListQueryRecord record = {};
    WListQueryRecord* records[] = {&record};
    BYTE key[16] = {};
    // No cache exists, so 5 is just a made-up handle; each call has to answer its failure value
    // instead of reaching for an absent function.
    EXPECT_FALSE(binding.CacheQuery(5, &record));
    EXPECT_FALSE(binding.NetQuery(5, records, 1));
    EXPECT_FALSE(binding.NetQueryCancel(5));
    EXPECT_FALSE(binding.CacheClose(5));
    EXPECT_EQ(0u, binding.InsertWhite(5, key, 1));
    EXPECT_EQ(0u, binding.DeleteWhite(5, key, 1));
    EXPECT_FALSE(binding.JudgeWhite(clean.c_str()));

    CVGOutImpl out;
    // Init succeeds even without the library; the lack shows only when a cache is asked for.
    EXPECT_TRUE(out.Init());
    EXPECT_EQ(nullptr, out.CreateAVCache());
    // CreateAVCache gave no cell, so one is built by hand to get past the checks for a null cell.
    AVCacheCell cell = {5};
    DWORD verdict = 9;
    EXPECT_EQ(nullptr, out.QueryLocalWList(&cell, clean.c_str(), nullptr, &verdict, nullptr, nullptr));
    EXPECT_FALSE(out.QueryNetWList(&cell, records, 1, &verdict));
    EXPECT_EQ(0u, out.InsertWhite(&cell, key, 1));
    // There is no answer to check here: the call only has to return.
    out.RestartAVCache(&cell);
  }
}

TEST_F(WListBindingTest, OnlyAKnownVerdictIsWhite) {
  InstallLibrary();
  CVGOutImpl out;
  ASSERT_TRUE(out.Init());
  AVCacheCell* cell = out.CreateAVCache();
  ASSERT_NE(nullptr, cell);

  // An unknown file is not white because of its name.
  DWORD verdict = 9, cloud = 9, size = 0;
  // verdict starts at 9, so the 0 expected below must have been written by this call.
  WListQueryRecord* record = out.QueryLocalWList(cell, song.c_str(), nullptr, &verdict, &cloud, &size);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(0u, verdict);
  EXPECT_EQ(592u, size);
  EXPECT_EQ(nullptr, record->hFile);  // the handle opened for the query is closed again
  out.FreeBuffer(record);

  BYTE key[16];
  KeyFromHex(kCleanMd5, key);
  EXPECT_EQ(1u, out.InsertWhite(cell, key, 1));
  // INVALID_HANDLE_VALUE is accepted for "no open file" just as nullptr was above, and the size
  // may be left out. With its key listed, the file now gets verdict 1 and no longer needs the
  // cloud.
  record = out.QueryLocalWList(cell, clean.c_str(), INVALID_HANDLE_VALUE, &verdict, &cloud, nullptr);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(1u, verdict);
  EXPECT_EQ(0u, cloud);
  DWORD again = 0;
  // again starts at 0, so the 1 can only come out of the record.
  EXPECT_TRUE(out.GetQueryResult(record, &again, nullptr, nullptr));
  EXPECT_EQ(1u, again);
  EXPECT_FALSE(out.GetQueryResult(nullptr, &again, nullptr, nullptr));
  out.FreeBuffer(record);

  // A file that cannot be found and a null cell both give no record, so there is nothing to free.
  EXPECT_EQ(nullptr, out.QueryLocalWList(cell, ProgramFile(L"missing.exe").c_str(),
                                         INVALID_HANDLE_VALUE, &verdict, &cloud, &size));
  EXPECT_EQ(nullptr, out.QueryLocalWList(nullptr, clean.c_str(), nullptr, &verdict, &cloud, &size));
  out.CloseAVCache(cell);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(GetWListDbPath()));  // kept at its path
}

TEST_F(WListBindingTest, TheCloudCheckClearsTheCloudFlagsAndCopiesTheVerdicts) {
  InstallLibrary();
  // Every request gets the same answer, which names the clean file's key only. The song is not in
  // it and so must end with verdict 0.
  LoopbackHttpServer server([](const std::string&) { return std::string(kCleanMd5) + " 1\n"; });
  ConfigureCloud(server.Url());
  CVGOutImpl out;
  out.Init();
  AVCacheCell* cell = out.CreateAVCache();
  ASSERT_NE(nullptr, cell);
  DWORD verdict = 0, cloud = 0;
  // A braced list is evaluated from left to right, and the second query overwrites verdict and
  // cloud. The flags are therefore checked in the records themselves.
  WListQueryRecord* records[2] = {
      out.QueryLocalWList(cell, clean.c_str(), nullptr, &verdict, &cloud, nullptr),
      out.QueryLocalWList(cell, song.c_str(), nullptr, &verdict, &cloud, nullptr)};
  ASSERT_TRUE(records[0] && records[1]);
  EXPECT_EQ(1u, records[0]->dwCloud);
  // 7 is neither verdict, so both entries must be written, also the one for the file that the
  // cloud did not name.
  DWORD verdicts[2] = {7, 7};
  ASSERT_TRUE(out.QueryNetWList(cell, records, 2, verdicts));
  EXPECT_EQ(1u, verdicts[0]);
  EXPECT_EQ(0u, verdicts[1]);
  EXPECT_EQ(0u, records[0]->dwCloud);
  EXPECT_EQ(0u, records[1]->dwCloud);
  // An empty batch counts as a failure, not as a success with nothing to do.
  EXPECT_FALSE(out.QueryNetWList(cell, records, 0, verdicts));

  // A restart replaces the handle; the old one is closed.
  const DWORD old = cell->hCache;
  // The cell stays where it is and only its hCache changes, so the old value has to be saved
  // before this call.
  out.RestartAVCache(cell);
  EXPECT_NE(0u, cell->hCache);
  EXPECT_NE(old, cell->hCache);
  CWListDll binding(GetWListDllPath());
  // A second close of the same handle fails, which shows that the restart has closed it.
  EXPECT_FALSE(binding.CacheClose(old));
  // The records were made before the restart and are still freed one by one after it.
  for (WListQueryRecord* record : records)
    out.FreeBuffer(record);
  out.CloseAVCache(cell);
}

// A cache entry that asks for the cloud goes to the false-alarm judge first: a signed program is
// taken for clean, an unsigned one keeps its record.
TEST_F(WListBindingTest, AnEntryThatAsksTheCloudIsJudgedFirst) {
  InstallLibrary();
  // With an empty cloud answer, a verdict of 1 can come only from the judge.
  LoopbackHttpServer server([](const std::string&) { return std::string(); });  // nothing white
  ConfigureCloud(server.Url());
  const std::wstring signedCopy = ProgramFile(L"signed.exe"), unsignedCopy = ProgramFile(L"unsigned.exe");
  ASSERT_TRUE(CopyFileW(Widen(ZYN_WLIST_FIXTURES "\\signed.exe").c_str(), signedCopy.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(Widen(ZYN_WLIST_FIXTURES "\\unsigned.exe").c_str(), unsignedCopy.c_str(), FALSE));
  // The binding is used directly because the test picks the arguments of CacheCreate itself.
  CWListDll binding(GetWListDllPath());
  // Cloud answers that outlive their time at once: the cache then knows the file and asks again.
  const DWORD cache = binding.CacheCreate(L"ZynVG", L"ZynVG", GetWListDbPath(), L"", L"", L"",
                                          0x6400000, 0, 60000, 1);
  ASSERT_NE(0u, cache);
  // The loop runs over addresses, so that the comparison with &signedCopy below tells the two
  // files apart.
  for (const std::wstring* path : {&signedCopy, &unsignedCopy}) {
    WListQueryRecord record = {};
    record.cbSize = sizeof(record);
    CopyBoundedText(record.szPath, path->c_str());
    // The first query fills the record for a file the cache has not met, and NetQuery then stores
    // the cloud's answer. The second query finds that entry already out of date, which is the case
    // where the judge is asked: the signed file ends with verdict 1 and cloud 0, the unsigned one
    // with 0 and 1.
    ASSERT_TRUE(binding.CacheQuery(cache, &record));
    WListQueryRecord* batch[] = {&record};
    ASSERT_TRUE(binding.NetQuery(cache, batch, 1));
    ASSERT_TRUE(binding.CacheQuery(cache, &record));
    EXPECT_EQ(1u, record.dwFound);
    const bool isSigned = path == &signedCopy;
    EXPECT_EQ(isSigned ? 1u : 0u, record.dwVerdict);
    EXPECT_EQ(isSigned ? 0u : 1u, record.dwCloud);
  }
  EXPECT_TRUE(binding.JudgeWhite(signedCopy.c_str()));
  binding.CacheClose(cache);
  binding.Unload();
  // The same file was white a moment ago; after Unload the binding answers as if there were no
  // library.
  EXPECT_FALSE(binding.JudgeWhite(signedCopy.c_str()));
}

}  // namespace
