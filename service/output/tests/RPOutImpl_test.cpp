// The service's output object in a program folder of its own (the test program is staged with
// the white-list, store and forced-delete stand-ins and the service's settings): the real
// trusted list sl.db, the real quarantine store, the real-time protection day log and the white
// cache.
#include "RPOutImpl.h"

#include <RealtimeLog.h>
#include <SectionMgr.h>
#include <TrustList.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileLinks.h"
#include "Md5Key.h"
#include "StagedFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

// The parts are joined without a separator, so BinFolder has to end in one.
CString InProgramFolder(const wchar_t* name) { return CString(zyntest::BinFolder().c_str()) + name; }

// A file of `size` bytes (zeros) without writing them one by one.
void WriteSizedFile(const CString& path, LONGLONG size) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = size;
  // Moving the end of the file gives it its size without any data being written, so a file of 100
  // MB costs next to no time.
  SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
}

// The tests use this to replace the whole list, and a call without entries clears it. The kind of
// an entry is worked out from its text.
void SetTrustedList(std::initializer_list<const wchar_t*> entries) {
  CTrustList list(FALSE);
  for (const wchar_t* entry : entries) list.Add(entry, TrustListKindOf(entry));
  list.Save();
}

class RPOutImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is cleared before the object is built, so that entries left by an earlier run can't
    // reach Init.
    SetTrustedList({});
    out_.reset(new CRPOutImpl);
    out_->Init();
  }
  void TearDown() override {
    // The object goes before the list is rewritten, so none is alive to see sl.db change.
    out_.reset();
    SetTrustedList({});
  }
  std::unique_ptr<CRPOutImpl> out_;
};

TEST_F(RPOutImplTest, UserWhiteListMatchesByExtensionFolderAndPath) {
  struct Case {
    const wchar_t* entry;
    const wchar_t* path;
    BOOL white;
  } cases[] = {
      {L".zip", L"d:/x/y.zip=>inner.exe", TRUE},
      {L".zip", L"d:\\x\\y.rar", FALSE},
      {L"d:\\x\\", L"d:/x/y.zip=>inner.exe", TRUE},
      {L"D:\\X\\", L"d:\\x\\z\\deep\\f.exe", TRUE},
      {L"d:\\x\\", L"d:\\xy\\f.exe", FALSE},
      {L"d:\\", L"D:\\any\\where.exe", TRUE},
      {L"d:\\x\\y.zip", L"d:/x/y.zip=>inner.exe", TRUE},
      {L"d:\\x\\y.zip", L"d:\\x\\y.zip.exe", FALSE},
      {L"inner.exe", L"d:/x/y.zip=>inner.exe", FALSE},
  };
  EXPECT_FALSE(out_->IsPathInUserWhiteList(L"d:\\x\\y.zip"));  // an empty list trusts nothing
  for (const Case& c : cases) {
    // Emptying the list between cases gives the next reload a change to find even when two
    // neighbouring cases have the same entry, as the two ".zip" ones do.
    SetTrustedList({});
    // The answer isn't checked, because in the first round the list was empty before and nothing
    // has changed.
    out_->ReloadUserWList();
    SetTrustedList({c.entry});
    EXPECT_TRUE(out_->ReloadUserWList()) << c.entry;
    EXPECT_FALSE(out_->ReloadUserWList()) << c.entry;  // sl.db did not change since
    EXPECT_EQ(out_->IsPathInUserWhiteList(c.path), c.white) << c.entry << " / " << c.path;
  }
  EXPECT_FALSE(out_->IsPathInUserWhiteList(L""));
  EXPECT_FALSE(out_->IsPathInUserWhiteList(nullptr));
}

TEST_F(RPOutImplTest, AddLogWritesOnlyOnAccessRecords) {
  const CString today = RealtimeLog::TodayPath();
  // Records already in today's file would spoil the counts of 0 and 1 below.
  DeleteFileW(today);
  EXPECT_FALSE(out_->AddLog(2, L"C:\\v.exe", L"Win32.Test", L"已清除"));
  EXPECT_FALSE(out_->AddLog(LOGTYPE_ONACCESS, nullptr, L"Win32.Test", L"已清除"));
  EXPECT_FALSE(out_->AddLog(LOGTYPE_ONACCESS, L"C:\\v.exe", nullptr, L"已清除"));
  EXPECT_FALSE(out_->AddLog(LOGTYPE_ONACCESS, L"C:\\v.exe", L"Win32.Test", nullptr));
  RealtimeLogMap records;
  // The return value is left unchecked, since the refused calls need not have made a file at all.
  RealtimeLog::ReadDayFile(today, records);
  EXPECT_TRUE(records.empty());

  EXPECT_TRUE(out_->AddLog(LOGTYPE_ONACCESS, L"C:\\病毒\\v.exe", L"Win32.Test", L"文件已删除"));
  records.clear();
  ASSERT_TRUE(RealtimeLog::ReadDayFile(today, records));
  ASSERT_EQ(records.size(), 1u);
  const RealtimeLogRecord& record = records.begin()->second;
  EXPECT_EQ(record.path, CString(L"C:\\病毒\\v.exe"));
  EXPECT_EQ(record.threat, CString(L"Win32.Test"));
  EXPECT_EQ(record.outcome, CString(L"文件已删除"));
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(record.time.wYear, now.wYear);
  EXPECT_EQ(record.time.wDay, now.wDay);
}

TEST_F(RPOutImplTest, QuarantineFailureCodesFollowTheAdapterResults) {
  EXPECT_EQ(CRPOutImpl::QuarantineFailureCode(CServiceSectionMgr::kTooLarge), 0u);
  EXPECT_EQ(CRPOutImpl::QuarantineFailureCode(CServiceSectionMgr::kDiskFull), 1u);
  EXPECT_EQ(CRPOutImpl::QuarantineFailureCode(CServiceSectionMgr::kStoreRefused), 2u);
  // A result outside the known ones is reported as a refusal by the store.
  EXPECT_EQ(CRPOutImpl::QuarantineFailureCode(-7), 2u);
  EXPECT_EQ(CRPOutImpl::QuarantineFailureCode(CServiceSectionMgr::kStoreUnavailable), 3u);
  EXPECT_EQ(CRPOutImpl::QuarantineFailureCode(CServiceSectionMgr::kFileMissing), 4u);

  // No failure code is 77, so the value shows whether the call wrote to `code`.
  DWORD code = 77;
  EXPECT_EQ(out_->AddQuarantine(InProgramFolder(L"absent.exe"), nullptr, 0, L"Zyn杀毒", L"T", &code),
            nullptr);
  EXPECT_EQ(code, 4u);

  const CString locked = InProgramFolder(L"locked.exe");  // the store cannot read it
  zyntest::WriteBytes(std::wstring(locked), "MZ");
  // A share mode of 0 makes other attempts to open the file fail until `held` is closed. The file
  // exists, so the code is 2 and not 4, and the handle has to be closed before the file can be
  // deleted.
  HANDLE held = CreateFileW(locked, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  code = 77;
  EXPECT_EQ(out_->AddQuarantine(locked, nullptr, 0, L"Zyn杀毒", L"T", &code), nullptr);
  EXPECT_EQ(code, 2u);
  CloseHandle(held);
  DeleteFileW(locked);

  const CString large = InProgramFolder(L"large.bin");
  // One byte above 100 * 1024 * 1024 = 104857600, the largest size that is accepted.
  WriteSizedFile(large, 104857601);
  code = 77;
  EXPECT_EQ(out_->AddQuarantine(large, nullptr, 0, L"Zyn杀毒", L"T", &code), nullptr);
  // Code 0 is a failure too, so a caller has to go by the null pointer and not by the code.
  EXPECT_EQ(code, 0u);
  DeleteFileW(large);
}

TEST_F(RPOutImplTest, QuarantinedFilesGoToTheStoreAndComeOutAgain) {
  const CString victim = InProgramFolder(L"victim.exe");
  zyntest::WriteBytes(std::wstring(victim), "MZ infected");
  DWORD code = 77;
  CString* item = out_->AddQuarantine(victim, victim, 0, L"Zyn杀毒", L"Win32.Test", &code);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(code, 77u);  // untouched on success
  EXPECT_FALSE(item->IsEmpty());
  // This removes the stored item but leaves the string alive, which is why it can be passed again
  // on the next line. The caller still has to release it with FreeString.
  EXPECT_TRUE(out_->DeleteQuarantineItem(item));
  EXPECT_FALSE(out_->DeleteQuarantineItem(item));  // gone already
  out_->FreeString(item);
  EXPECT_FALSE(out_->DeleteQuarantineItem(nullptr));

  const CString exact = InProgramFolder(L"exact.bin");  // exactly the largest size goes in
  WriteSizedFile(exact, 104857600);
  item = out_->AddQuarantine(exact, nullptr, 0, L"Zyn杀毒", L"T", &code);
  ASSERT_NE(item, nullptr);
  out_->DeleteQuarantineItem(item);
  out_->FreeString(item);
  DeleteFileW(exact);
  DeleteFileW(victim);
}

TEST(RPOutImplWithoutInit, EveryOperationNeedingAComponentAnswersNo) {
  CRPOutImpl out;
  // A file that does exist, so the refusals below come from the absent components and not from an
  // absent file. KillFile must leave it in place.
  const CString file = InProgramFolder(L"Zynrp.ini");
  DWORD code = 77, verdict = 0;
  EXPECT_EQ(out.AddQuarantine(file, nullptr, 0, L"Zyn杀毒", L"T", &code), nullptr);
  // An initialised object writes 4 for an absent file, but here nothing is written. A caller that
  // reads the code has to give it a value first.
  EXPECT_EQ(code, 77u);  // left alone without a store adapter
  EXPECT_EQ(out.CreateAVCache(), nullptr);
  // The cell is not zero, so the null answer below can't be put down to an empty cell.
  AVCacheCell cell = {1};
  EXPECT_EQ(out.QueryLocalWList(&cell, file, nullptr, &verdict, nullptr, nullptr), nullptr);
  EXPECT_FALSE(out.IsInWhiteCache(file, nullptr));
  EXPECT_FALSE(out.KillFile(file));
  CString item(L"ZQ0000000100000000");
  EXPECT_FALSE(out.DeleteQuarantineItem(&item));
  EXPECT_EQ(GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES, true);
}

TEST_F(RPOutImplTest, WhiteCacheAnswersAcrossTwoRunsOfTheOutputObject) {
  const CString file = InProgramFolder(L"clean.exe");
  zyntest::WriteBytes(std::wstring(file), "MZ clean");
  EXPECT_FALSE(out_->IsInWhiteCache(file, nullptr));
  EXPECT_FALSE(out_->AddToWhiteCache(file, nullptr));  // answers 0 although it added the file
  EXPECT_TRUE(out_->IsInWhiteCache(file, nullptr));
  // The new object is built while the old one is still alive, and reset then destroys the old one.
  // Init comes after that, so it can read whatever the old object wrote as it closed.
  out_.reset(new CRPOutImpl);
  out_->Init();
  EXPECT_TRUE(out_->IsInWhiteCache(file, nullptr));
  EXPECT_FALSE(out_->IsInWhiteCache(nullptr, nullptr));
  DeleteFileW(file);
}

TEST_F(RPOutImplTest, ArfpListAndForcedDeleteAnswerAsTheyShould) {
  Md5Key key;
  // The key is the MD5 of the inner name and the threat name joined with nothing between them.
  Md5OfText("inner.exeTrojan.X", &key);
  static const char digits[] = "0123456789ABCDEF";
  std::string line;
  // Upper-case digits this time. The inner += returns the string itself, so both digits of a byte
  // are added in one statement, high one first.
  for (BYTE b : key.bytes) (line += digits[b >> 4]) += digits[b & 15];
  zyntest::WriteBytes(std::wstring(InProgramFolder(L"arfp.db")), line + "\r\n");
  // The fixture's object was built in SetUp, before arfp.db existed, so it can't be used for these
  // checks.
  CRPOutImpl out;  // reads arfp.db when built
  EXPECT_TRUE(out.IsInArfpList(L"c:\\a.zip=>inner.exe", L"Trojan.X"));
  EXPECT_FALSE(out.IsInArfpList(L"c:\\a.zip=>inner.exe", L"Trojan.Y"));
  EXPECT_FALSE(out.IsInArfpList(L"inner.exe", L"Trojan.X"));
  // Removed at once, so that objects built by later tests don't load this key.
  DeleteFileW(InProgramFolder(L"arfp.db"));

  const CString doomed = InProgramFolder(L"doomed.exe");
  zyntest::WriteBytes(std::wstring(doomed), "x");
  // The fixture's object is used because KillFile needs the components that Init sets up; `out`
  // never had Init called.
  EXPECT_TRUE(out_->KillFile(doomed));
  EXPECT_EQ(GetFileAttributesW(doomed), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(out_->KillFile(doomed));  // 1 whatever it achieved
  EXPECT_FALSE(out_->KillFile(nullptr));
}

TEST_F(RPOutImplTest, WhiteListLibraryIsQueriedThroughItsCache) {
  AVCacheCell* cell = out_->CreateAVCache();
  ASSERT_NE(cell, nullptr);
  const CString file = InProgramFolder(L"query.exe");
  zyntest::WriteBytes(std::wstring(file), "MZ unknown");
  // The 9s show whether the query writes its results: an unknown file must turn the verdict into 0
  // and not leave it as it was.
  DWORD verdict = 9, cloud = 9, size = 0;
  WListQueryRecord* record = out_->QueryLocalWList(cell, file, nullptr, &verdict, &cloud, &size);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(size, 592u);
  EXPECT_EQ(verdict, 0u);  // an unknown file has no verdict
  EXPECT_EQ(CString(record->szPath), file);
  // The verdict is read from the record again, so this must come before FreeBuffer. Outputs that
  // aren't wanted may be null.
  EXPECT_TRUE(out_->GetQueryResult(record, &verdict, nullptr, nullptr));
  out_->FreeBuffer(record);
  EXPECT_EQ(out_->QueryLocalWList(cell, InProgramFolder(L"absent.exe"), nullptr, &verdict, &cloud, &size),
            nullptr);
  EXPECT_FALSE(out_->GetQueryResult(nullptr, &verdict, &cloud, &size));
  out_->RestartAVCache(cell);
  // A restart must leave the cell with a usable cache, since later queries go on with the same
  // cell.
  EXPECT_NE(cell->hCache, 0u);
  out_->CloseAVCache(cell);
  DeleteFileW(file);
}

// The adapter on a store folder of the test's own.
class ServiceSectionMgrTest : public ::testing::Test {
 protected:
  // TearDown also runs after a failed ASSERT, so the store folder is removed even when a test ends
  // early.
  void TearDown() override {
    CString folder;
    if (CSectionMgr::PrepareStoreFolder(name_.c_str(), folder))
      zyntest::DeleteTree(static_cast<LPCWSTR>(folder));
  }
  // The process id keeps test programs that run at the same time out of each other's store.
  const std::wstring name_ = L"ZynRecTest" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(ServiceSectionMgrTest, AStoreFolderDeletedWhileRunningIsMadeAgain) {
  CServiceSectionMgr store(name_.c_str());
  ASSERT_TRUE(store.Open());
  CString folder;
  CSectionMgr::PrepareStoreFolder(name_.c_str(), folder);
  const CString victim = InProgramFolder(L"again.exe");
  zyntest::WriteBytes(std::wstring(victim), "MZ");
  // Files the store holds open could keep the folder from being deleted. Add is then called
  // without another Open, so it has to build the folder and open the store by itself.
  store.Close();
  zyntest::DeleteTree(static_cast<LPCWSTR>(folder));
  ASSERT_EQ(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
  CString name;
  EXPECT_EQ(store.Add(victim, nullptr, 0, L"Zyn杀毒", L"T", name), CServiceSectionMgr::kAdded);
  EXPECT_NE(GetFileAttributesW(folder), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(store.DeleteItem(name));
  DeleteFileW(victim);
}

// The adapter as it runs on Windows, where a folder a standard user made has that user as its
// owner (Wine gives every file the one account it runs as: the folder the test made as that user
// is known by its file index), and where a link is moved as itself.
class UserOwnedFolderSectionMgr : public CServiceSectionMgr {
 public:
  using CServiceSectionMgr::CServiceSectionMgr;
  // The folder made as a plain user; none with an empty path.
  static void MadeByAUser(const CString& folder) {
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. Reading attributes is all
    // that the file index needs.
    const ZynKernelHandle opened(CreateFileW(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    s_userFolder = folder.IsEmpty() ? 0 : IndexOf(opened.Get());
  }

 protected:
  bool HasOwnOwner(HANDLE folder) const override {
    // The index stays with the folder when it is renamed, so a new folder made at the same path is
    // not taken for the user's. If the index can't be read it is 0, which equals s_userFolder
    // while no folder is marked, and the folder then counts as not the store's own.
    return IndexOf(folder) != s_userFolder && CServiceSectionMgr::HasOwnOwner(folder);
  }
  bool MoveFolder(const CString& folder, const CString& target) const override {
    const DWORD attributes = GetFileAttributesW(folder);
    // Only links take the helper's way; plain folders, and paths that don't exist, go through the
    // real move.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return CServiceSectionMgr::MoveFolder(folder, target);
    return zyntest::MoveFolderLink(std::wstring(folder), std::wstring(target));
  }

 private:
  static ULONGLONG IndexOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
    return GetFileInformationByHandle(file, &info) ? (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow
                                                  : 0;
  }
  // Shared by all stores of this class, so the mark outlives a store and has to be cleared between
  // rounds.
  static ULONGLONG s_userFolder;
};
ULONGLONG UserOwnedFolderSectionMgr::s_userFolder = 0;

// The folders the adapter moved aside from `folder`.
std::vector<std::wstring> MovedAside(const CString& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(folder + L".foreign-*", &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  // The search returns bare names, so the first three characters, such as "C:\", are put back in
  // front. That gives the right path only while the store folder lies directly under the drive
  // root.
  do names.push_back(std::wstring(static_cast<LPCWSTR>(folder.Left(3))) + found.cFileName);
  while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

// A store folder a user could have made is never taken over: one a user made in advance (with a
// file planted in it) and a link to another folder are moved aside as they are, and the copy goes
// into a folder of the store's own, which keeps its items from one opening to the next.
TEST_F(ServiceSectionMgrTest, AStoreFolderAUserCouldHaveMadeIsMovedAsideUntouched) {
  // Only the path is wanted: the folder must not exist yet, because the steps below assert that
  // they can make it or a link in its place.
  const CString folder = CSectionMgr::StoreFolderPath(name_.c_str());
  const std::wstring elsewhere = zyntest::BinFolder() + L"elsewhere";
  CreateDirectoryW(elsewhere.c_str(), nullptr);
  const CString victim = InProgramFolder(L"foreign.exe");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a user's folder");
    // The mark of the previous round is cleared, since a new folder could be given the same file
    // index and be taken for the user's.
    UserOwnedFolderSectionMgr::MadeByAUser(L"");    if (link) {
      ASSERT_TRUE(zyntest::MakeFolderLink(std::wstring(folder), elsewhere));
    } else {
      ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
      ASSERT_TRUE(zyntest::WriteBytes(std::wstring(folder + L"\\planted.txt"), "planted"));
      UserOwnedFolderSectionMgr::MadeByAUser(folder);
    }
    zyntest::WriteBytes(std::wstring(victim), "MZ foreign");
    {
      // The inner block closes the store before the folders are looked at and opened a second
      // time.
      UserOwnedFolderSectionMgr store(name_.c_str());
      ASSERT_TRUE(store.Open());
      CString name;
      EXPECT_EQ(store.Add(victim, nullptr, 0, L"Zyn杀毒", L"T", name), CServiceSectionMgr::kAdded);
      // Just the new copy is counted; planted.txt went away with the folder that was moved aside.
      EXPECT_EQ(store.CountItems(), 1);
    }
    const DWORD attributes = GetFileAttributesW(folder);
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(attributes & FILE_ATTRIBUTE_REPARSE_POINT));
    const std::vector<std::wstring> aside = MovedAside(folder);
    ASSERT_EQ(aside.size(), 1u);
    if (link)
      EXPECT_NE(GetFileAttributesW(aside[0].c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    else
      EXPECT_EQ(zyntest::ReadBytes(aside[0] + L"\\planted.txt"), "planted");
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((elsewhere + L"\\*.*").c_str(), &found);
    int entries = 0;
    if (find != INVALID_HANDLE_VALUE) {
      // Adds 1 for a name that doesn't start with a dot, which leaves out "." and "..".
      do entries += found.cFileName[0] != L'.';
      while (FindNextFileW(find, &found));
      FindClose(find);
    }
    EXPECT_EQ(entries, 0);  // nothing written behind the link
    {
      UserOwnedFolderSectionMgr again(name_.c_str());  // the store's own folder is taken as it is
      ASSERT_TRUE(again.Open());
      EXPECT_EQ(again.CountItems(), 1);
    }
    // Still one, so the second opening moved nothing aside.
    EXPECT_EQ(MovedAside(folder).size(), 1u);
    // Both have to go before the next round, which needs the path free and expects exactly one
    // folder moved aside.
    zyntest::DeleteTree(aside[0]);
    zyntest::DeleteTree(std::wstring(folder));
  }
  DeleteFileW(victim);
}

TEST_F(ServiceSectionMgrTest, AStoreThatNeverOpenedIsUnavailable) {
  CServiceSectionMgr store(L"no|such<folder");  // a name no folder can have
  EXPECT_FALSE(store.Open());
  const CString victim = InProgramFolder(L"unavailable.exe");
  zyntest::WriteBytes(std::wstring(victim), "MZ");
  CString name;
  EXPECT_EQ(store.Add(victim, nullptr, 0, L"Zyn杀毒", L"T", name), CServiceSectionMgr::kStoreUnavailable);
  EXPECT_EQ(store.Add(InProgramFolder(L"absent.exe"), nullptr, 0, L"Zyn杀毒", L"T", name),
            CServiceSectionMgr::kFileMissing);  // before anything else
  EXPECT_FALSE(store.DeleteItem(L"ZQ0000000100000000"));
  DeleteFileW(victim);
}

TEST_F(ServiceSectionMgrTest, ALongPathIsRecordedInItsShortFormSoThatItRestoresToTheSamePlace) {
  std::wstring folder = zyntest::BinFolder();
  while (folder.size() < 280) {
    folder += L"a rather long folder name\\";
    CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
  }
  const CString longPath = (folder + L"victim with a long name.exe").c_str();
  zyntest::WriteBytes(std::wstring(CString(L"\\\\?\\") + longPath), "MZ long");
  const CString recorded = CServiceSectionMgr::RecordablePath(longPath);
  ASSERT_FALSE(recorded.IsEmpty());
  // The limit of 260 includes the terminator, which leaves at most 259 characters.
  EXPECT_LT(recorded.GetLength(), 260);
  wchar_t full[1024] = {};
  // The short names are expanded again to show that the recorded path leads to the same file.
  GetLongPathNameW(recorded, full, 1024);
  EXPECT_EQ(CString(full).CompareNoCase(longPath), 0);

  CServiceSectionMgr store(name_.c_str());
  store.Open();
  CString name;
  EXPECT_EQ(store.Add(longPath, nullptr, 0, L"Zyn杀毒", L"T", name), CServiceSectionMgr::kAdded);
  store.DeleteItem(name);
  EXPECT_EQ(CServiceSectionMgr::RecordablePath(L"C:\\short.exe"), CString(L"C:\\short.exe"));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // A result of 0 or more ends this process with that exit code; a negative one lets the tests run
  // here. It comes before InitGoogleTest, which takes the options it knows out of argv.
  const int staged =
      zyntest::RunInStagedFolder(argc, argv, {L"Zynrp.ini", L"Stowbin.dll", L"wlist.dll", L"antirk.dll"});
  if (staged >= 0) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
