// Restoring over a store in memory, with the real trusted list of this program's folder and the
// service's end of the notice in this process: a single restore into a folder, the restore-all
// worker with its pause, stop and the calls it makes on the window thread, and the notice.
#include <gtest/gtest.h>

#include <TestFiles.h>
#include <TrustList.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeStowbin.h"
#include "QuarantineRestore.h"
#include "RestoreAllJob.h"
#include "ServiceHostEnd.h"
#include "ServiceNotice.h"
#include "StagedFolder.h"

namespace {

using viewertest::FakeStowbin;
using viewertest::MakeRecord;
using viewertest::ServiceHostEnd;

std::wstring Here() { return zyntest::BinFolder(); }

bool IsTrusted(const std::wstring& path) { return CTrustList(TRUE).Contains(path.c_str()); }

void TrustBeforehand(const std::wstring& path) {
  CTrustList list(TRUE);
  list.Add(path.c_str(), kTrustFile);
  list.Save();
}

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteFileW(GetTrustListPath());
    ASSERT_TRUE(m_host.IsReady());
  }
  void TearDown() override { DeleteFileW(GetTrustListPath()); }

  QuarantineItem Item(DWORD serial, const std::wstring& formerPath, const wchar_t* storeName) {
    return QuarantineItem::FromRecord(MakeRecord(serial, formerPath.c_str(), storeName));
  }
  // The notices the host got, once `expected` came (or 5 s passed).
  size_t Notices(size_t expected = 0) {
    for (int i = 0; i < 500 && m_host.Senders().size() < expected; ++i) Sleep(10);
    return m_host.Senders().size();
  }

  FakeStowbin m_library;
  ServiceHostEnd m_host;
};

TEST_F(RestoreTest, ASingleRestoreGoesIntoTheChosenFolderUnderItsFormerName) {
  const QuarantineItem item = Item(1, L"C:/old/place/tool.exe", L"ZQ1");
  {
    QuarantineStore store(m_library);
    EXPECT_EQ(RestoreOutcome::kRestored, RestoreToFolder(store, item, Here().c_str(), true));
    EXPECT_EQ(RestoreOutcome::kRestored,
              RestoreToFolder(store, item, Here().substr(0, Here().size() - 1).c_str(), true));
  }
  EXPECT_EQ(2u, m_library.Count(L"restore ZQ1|" + Here() + L"tool.exe|5100"));
  EXPECT_TRUE(IsTrusted(Here() + L"tool.exe"));
  EXPECT_EQ(1u, Notices(1));  // the second time the entry was there already
}

TEST_F(RestoreTest, AMissingFolderChangesNothing) {
  const QuarantineItem item = Item(1, L"C:\\dir\\a.exe", L"ZQ1");
  QuarantineStore store(m_library);
  EXPECT_EQ(RestoreOutcome::kFolderMissing, RestoreToFolder(store, item, (Here() + L"none").c_str(), true));
  EXPECT_EQ(RestoreOutcome::kFolderMissing, RestoreToFolder(store, item, L"", true));
  zyntest::WriteBytes(Here() + L"plain-file", "not a folder");
  EXPECT_EQ(RestoreOutcome::kFolderMissing, RestoreToFolder(store, item, (Here() + L"plain-file").c_str(), true));
  EXPECT_EQ(0u, m_library.Count(L"restore"));
  EXPECT_FALSE(zyntest::Exists(std::wstring(GetTrustListPath())));
  EXPECT_EQ(0u, Notices());
}

// The entry this restore added goes again, and the service hears of it; an entry the user had
// before stays.
TEST_F(RestoreTest, ARefusedRestoreTakesOffOnlyTheEntryItAdded) {
  m_library.refused = {L"ZQ1", L"ZQ2"};
  const QuarantineItem added = Item(1, L"C:\\dir\\new.exe", L"ZQ1");
  const QuarantineItem before = Item(2, L"C:\\dir\\old.exe", L"ZQ2");
  TrustBeforehand(Here() + L"old.exe");
  QuarantineStore store(m_library);
  EXPECT_EQ(RestoreOutcome::kRefused, RestoreToFolder(store, added, Here().c_str(), true));
  EXPECT_FALSE(IsTrusted(Here() + L"new.exe"));
  EXPECT_EQ(2u, Notices(2));
  EXPECT_EQ(RestoreOutcome::kRefused, RestoreToFolder(store, before, Here().c_str(), true));
  EXPECT_TRUE(IsTrusted(Here() + L"old.exe"));
  EXPECT_EQ(RestoreOutcome::kRefused, RestoreToFolder(store, before, Here().c_str(), false));
  EXPECT_TRUE(IsTrusted(Here() + L"old.exe"));
  EXPECT_EQ(2u, Notices());
}

// What the restore-all dialog sees, each call checked to come on the window thread.
class RecordingView : public IRestoreAllView {
 public:
  void OnRestoreAllBegin(int count) override { Note(L"begin " + std::to_wstring(count)); }
  void OnRestoreAllProgress(const QuarantineItem& item) override {
    Note(L"progress " + std::wstring(item.formerPath));
  }
  void OnItemRestored(const QuarantineItem& item) override {
    Note(L"restored " + std::wstring(item.storeName));
    if (onRestored) onRestored();
  }
  void OnRestoreAllFinished(int successes, int failures) override {
    Note(L"finished " + std::to_wstring(successes) + L" " + std::to_wstring(failures));
  }

  std::vector<std::wstring> calls;
  std::function<void()> onRestored;
  bool offThread = false;

 private:
  void Note(const std::wstring& call) {
    offThread |= GetCurrentThreadId() != m_thread;
    calls.push_back(call);
  }
  const DWORD m_thread = GetCurrentThreadId();
};

bool IsSet(const ZynKernelHandle& event) { return WaitForSingleObject(event.Get(), 0) == WAIT_OBJECT_0; }

// Runs the window thread's loop until `done` holds (or 10 s passed).
template <typename Done>
bool PumpUntil(Done done) {
  for (DWORD start = GetTickCount(); !done();) {
    if (GetTickCount() - start > 10000) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

class RestoreAllTest : public RestoreTest {
 protected:
  void SetUp() override {
    RestoreTest::SetUp();
    for (int n = 1; n <= 3; ++n)
      m_items.push_back(Item(n, Here() + L"file" + std::to_wstring(n) + L".exe",
                             (L"ZQ" + std::to_wstring(n)).c_str()));
  }
  std::wstring Path(int n) { return Here() + L"file" + std::to_wstring(n) + L".exe"; }

  QuarantineItems m_items;
  RecordingView m_view;
};

TEST_F(RestoreAllTest, RestoresFromTheLastItemToTheFirstAndReportsOnTheWindowThread) {
  m_library.refused = {L"ZQ2"};
  QuarantineStore store(m_library);
  RestoreAllJob job(m_items, store, m_view);
  ASSERT_TRUE(job.Start(false));
  EXPECT_FALSE(job.Start(false));
  job.WaitForEnd();  // the worker's calls are made meanwhile
  EXPECT_FALSE(job.IsRunning());
  EXPECT_EQ((std::vector<std::wstring>{L"begin 3", L"progress " + Path(3), L"restored ZQ3",
                                       L"progress " + Path(2), L"progress " + Path(1), L"restored ZQ1",
                                       L"finished 2 1"}),
            m_view.calls);
  EXPECT_FALSE(m_view.offThread);
  EXPECT_EQ(2, job.Successes());
  EXPECT_EQ(1, job.Failures());
}

// The middle item is refused. Its entry goes again unless the user had it before; without
// trusting, the list is left as it was.
TEST_F(RestoreAllTest, TrustsTheFilesThatCameBackAndKeepsTheUsersEntries) {
  m_library.refused = {L"ZQ2"};
  struct Case {
    bool trust;
    std::vector<int> before;
    std::vector<int> after;
    size_t notices;
  } cases[] = {
      {true, {}, {1, 3}, 2},  // the entries added, then the one taken off
      {true, {2, 3}, {1, 2, 3}, 1},
      {false, {2}, {2}, 0},
  };
  QuarantineStore store(m_library);
  for (const Case& c : cases) {
    DeleteFileW(GetTrustListPath());
    for (int n : c.before) TrustBeforehand(Path(n));
    const size_t notices = Notices();
    RestoreAllJob job(m_items, store, m_view);
    ASSERT_TRUE(job.Start(c.trust));
    job.WaitForEnd();
    std::vector<int> trusted;
    for (int n = 1; n <= 3; ++n)
      if (IsTrusted(Path(n))) trusted.push_back(n);
    EXPECT_EQ(c.after, trusted);
    EXPECT_EQ(c.notices, Notices(notices + c.notices) - notices);
  }
}

// The stop question: the worker holds at its next item while it is open; Cancel lets it go on.
TEST_F(RestoreAllTest, APausedRunGoesOnWhenResumed) {
  QuarantineStore store(m_library);
  RestoreAllJob job(m_items, store, m_view);
  bool paused = false;
  m_view.onRestored = [&] {
    if (!paused) job.Pause();
    paused = true;
  };
  ASSERT_TRUE(job.Start(false));
  ASSERT_TRUE(PumpUntil([&] { return paused; }));
  EXPECT_TRUE(job.IsRunning());
  job.Resume();
  job.WaitForEnd();
  EXPECT_EQ(L"finished 3 0", m_view.calls.back());
}

// OK on the stop question: the items not restored count as failures, and no summary comes from
// the worker (the dialog shows it).
TEST_F(RestoreAllTest, AStoppedRunLeavesTheRestAsFailures) {
  QuarantineStore store(m_library);
  RestoreAllJob job(m_items, store, m_view);
  m_view.onRestored = [&] { job.Pause(); };
  ASSERT_TRUE(job.Start(true));
  ASSERT_TRUE(PumpUntil([&] { return !m_view.calls.empty() && m_view.calls.back() == L"restored ZQ3"; }));
  job.Cancel();
  job.WaitForEnd();
  EXPECT_EQ(1u, m_library.Count(L"restore"));
  EXPECT_EQ(1, job.Successes());
  EXPECT_EQ(2, job.Failures());
  EXPECT_EQ((std::vector<std::wstring>{L"begin 3", L"progress " + Path(3), L"restored ZQ3"}), m_view.calls);
  EXPECT_TRUE(IsTrusted(Path(3)));
  EXPECT_FALSE(IsTrusted(Path(2)));
  EXPECT_FALSE(IsTrusted(Path(1)));
}

// The stop is confirmed while an item is being restored: that item came back all the same, so
// its row goes, though the run shows no more progress.
TEST_F(RestoreAllTest, AnItemRestoredWhileStoppingStillLosesItsRow) {
  m_library.heldName = L"ZQ3";
  QuarantineStore store(m_library);
  RestoreAllJob job(m_items, store, m_view);
  ASSERT_TRUE(job.Start(false));
  ASSERT_TRUE(PumpUntil([&] { return IsSet(m_library.entered); }));
  job.Pause();
  job.Cancel();
  SetEvent(m_library.release.Get());
  job.WaitForEnd();
  EXPECT_EQ((std::vector<std::wstring>{L"begin 3", L"restored ZQ3"}), m_view.calls);
  EXPECT_EQ(1, job.Successes());
  EXPECT_EQ(2, job.Failures());
}

TEST_F(RestoreAllTest, AJobGoingAwayStopsItsWorker) {
  m_library.heldName = L"ZQ3";
  QuarantineStore store(m_library);
  {
    RestoreAllJob job(m_items, store, m_view);
    ASSERT_TRUE(job.Start(false));
    ASSERT_TRUE(PumpUntil([&] { return IsSet(m_library.entered); }));
    SetEvent(m_library.release.Get());
  }
  EXPECT_EQ(1u, m_library.Count(L"restore"));
}

// The notice reaches the service's host from this process, and returns once the host has
// answered (the service has read the list again by then).
TEST(ServiceNotice, EveryChangeReachesTheHostAndWaitsForItsAnswer) {
  ServiceHostEnd host(30);
  ASSERT_TRUE(host.IsReady());
  NotifyServiceTrustListChanged();
  EXPECT_EQ(1u, host.Senders().size());
  NotifyServiceTrustListChanged();
  EXPECT_EQ((std::vector<DWORD>{GetCurrentProcessId(), GetCurrentProcessId()}), host.Senders());
}

}  // namespace
