// The start-up steps with two real processes: zynvg_startup_probe.exe, staged as Zynvg.exe in a
// program folder of its own, runs the main program's start-up with a stand-in main window of
// class ZynVGClass and records what happened in events.txt (see StartupProbe.cpp). Covered: the
// list-file and path hand-overs with and without a running copy, the switches that end a start
// at once, "/autorun", a second start raising the first, the skin packages (expanded, emptied,
// unsafe entries skipped, the bounded retry) and the crash reporter loaded by its full path only.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

#include "StagedFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

// Upper limit for one wait. The waits end as soon as their condition is met, so a large value
// costs time only on failure.
const DWORD kWaitMs = 20000;
// Exit codes of the probe.
const DWORD kRanAndClosed = 0, kHandedOver = 10, kEndedAtOnce = 11, kSecondCopy = 12;

// Uses the same encoding as the probe's records, so expected texts can be compared byte for byte.
std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

// The hex text of the probe's copydata line: the UTF-16 units and two zero units.
std::string CopyDataHex(const std::wstring& text) {
  std::string hex;
  char unit[8];
  for (wchar_t ch : text + std::wstring(2, L'\0')) {
    // Low byte first, as the units lie in memory: "C" gives "4300" and the unit 6BD2 gives "D26B".
    snprintf(unit, sizeof unit, "%02X%02X", ch & 0xFF, ch >> 8);
    hex += unit;
  }
  return hex;
}

// Writes a zip file of (stored name bytes, content) entries.
bool WriteZip(const std::wstring& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  // zipOpen64 creates the file but not the folders above it.
  zyntest::CreateFoldersFor(path);
  const std::string ansi(path.begin(), path.end());  // the staged folders have ASCII paths
  zipFile zip = zipOpen64(ansi.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& entry : entries) {
    // After the first failure the remaining steps are skipped, but the loop still ends normally so
    // that the archive gets closed.
    ok = ok && zipOpenNewFileInZip(zip, entry.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose stands first so that it runs even when an entry failed; the other order would leave
  // the archive open.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// A program folder with the probe in it, together with the copies started there that are still
// running. The tests follow those copies through events.txt and end them through their window.
class ProbeFolder : public zyntest::StagedFolder {
 public:
  explicit ProbeFolder(bool withCrashReport = false) {
    CopyFromBin(L"zynvg_startup_probe.exe", L"Zynvg.exe");
    if (withCrashReport) CopyFromBin(L"CrashReport.dll");
  }
  // Runs before the base class's destructor, so the copies have ended by the time the staged
  // folder itself is torn down.
  ~ProbeFolder() {
    while (!m_running.empty()) CloseRunning();
  }

  std::string Events() const { return ReadFile(L"events.txt"); }
  // The line break is part of the search, so a line still being written does not count.
  bool HasEvent(const std::string& line) const { return Events().find(line + "\n") != std::string::npos; }
  // Counts the text wherever it stands, so "ready" covers both "ready shown" and "ready hidden".
  size_t Count(const std::string& text) const {
    const std::string events = Events();
    size_t count = 0;
    for (size_t at = events.find(text); at != std::string::npos; at = events.find(text, at + 1)) ++count;
    return count;
  }
  // Waits for a line that begins with `start`; the whole line, or empty.
  std::string WaitForEvent(const std::string& start, DWORD timeoutMs = kWaitMs) const {
    // The file is read before the time is checked, so even a timeout of 0 gets one look, and the
    // last sleep is followed by another.
    for (DWORD waited = 0;; waited += 50) {
      const std::string events = Events();
      for (size_t at = 0; at < events.size();) {
        const size_t end = events.find('\n', at);
        // An unfinished last line is left for the next round, so a caller never gets half a line.
        if (end == std::string::npos) break;
        // Compares only at the start of a line; the same text further inside a line is not a
        // match.
        if (events.compare(at, start.size(), start) == 0) return events.substr(at, end - at);
        at = end + 1;
      }
      if (waited >= timeoutMs) return std::string();
      Sleep(50);
    }
  }

  // Starts the copy that keeps running; true once its window is there.
  bool StartRunning(const std::wstring& arguments = L"") {
    // Lines of an earlier run are removed first, or their "ready" would end the wait before the
    // new copy has its window.
    DeleteFileW((*this / L"events.txt").c_str());
    const HANDLE process = Start(L"Zynvg.exe", arguments);
    if (!process) return false;
    // Kept before the wait, so a copy that never gets ready is still ended by the destructor.
    m_running.push_back(process);
    return !WaitForEvent("ready").empty();
  }
  // Closes the running copy's window; its exit code.
  DWORD CloseRunning() {
    if (m_running.empty()) return ~0u;
    const HANDLE process = m_running.back();
    // A copy that has already ended gets no WM_CLOSE: the window is looked up by class alone, so
    // the message could reach another copy.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      if (const HWND window = FindWindowW(L"ZynVGClass", nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
      // 99 is none of the probe's own exit codes, so a copy that had to be stopped by force cannot
      // pass for one that closed normally.
      if (WaitForSingleObject(process, kWaitMs) == WAIT_TIMEOUT) TerminateProcess(process, 99);
    }
    DWORD code = ~0u;
    GetExitCodeProcess(process, &code);
    m_running.pop_back();
    CloseHandle(process);
    return code;
  }
  // A second start that ends by itself.
  DWORD RunOnce(const std::wstring& arguments) const { return Run(L"Zynvg.exe", arguments, kWaitMs); }

 private:
  // Owned process handles. CloseRunning takes the newest first and closes its handle.
  std::vector<HANDLE> m_running;
};

TEST(StartupHandOverTest, AListFileGoesToTheRunningCopyAndIsPostedWithout) {
  const std::wstring listFile = L"C:\\t\\list.ini";  // 13 characters
  {
    ProbeFolder folder;
    ASSERT_TRUE(folder.StartRunning(L"/autorun"));
    EXPECT_EQ(folder.RunOnce(L"sysmenu \"" + listFile + L"\""), kHandedOver);
    // 13 characters and two zero units make 15 units of two bytes, hence 30.
    ASSERT_EQ(folder.WaitForEvent("copydata"), "copydata 4B4B01 30 " + CopyDataHex(listFile));
    EXPECT_EQ(folder.Count("ready"), 1u);  // the second copy made no window
    EXPECT_EQ(folder.CloseRunning(), kRanAndClosed);
  }
  {
    ProbeFolder folder;
    // The argument ends in two quotes here, and the path must come out the same as with one.
    ASSERT_TRUE(folder.StartRunning(L"sysmenu \"" + listFile + L"\"\""));
    EXPECT_EQ(folder.WaitForEvent("list"), "list " + Utf8(listFile));
    // Equal positions mean that the first "ready" line is "ready shown": a start without
    // "/autorun" shows its window.
    EXPECT_EQ(folder.Events().find("ready"), folder.Events().find("ready shown"));
    EXPECT_LT(folder.Events().find("ready"), folder.Events().find("list"));
  }
}

TEST(StartupHandOverTest, AnExistingPathGoesToTheRunningCopyAndAMissingOneIsAPlainStart) {
  ProbeFolder folder;
  // The blank tests the quoting, and the Chinese character tests that the path crosses between the
  // processes as UTF-16.
  const std::wstring path = folder / L"scan me \x6BD2.txt";
  ASSERT_TRUE(zyntest::WriteBytes(path, "x"));
  ASSERT_TRUE(folder.StartRunning(L"/autorun"));
  // Blanks outside the quotes must not become part of the path.
  EXPECT_EQ(folder.RunOnce(L"  \"" + path + L"\"  "), kHandedOver);
  EXPECT_EQ(folder.WaitForEvent("copydata"), "copydata 4B4B02 " + std::to_string((path.size() + 2) * 2) + " " +
                                                 CopyDataHex(path));
  // A path that does not exist is not handed over. The start goes on to the single-instance check,
  // which raises the running copy.
  EXPECT_EQ(folder.RunOnce(L"\"" + (folder / L"missing.txt") + L"\""), kSecondCopy);
  EXPECT_EQ(folder.WaitForEvent("command"), "command 10001");

  // A text pointer posted by another process is refused, not used.
  PostMessageW(FindWindowW(L"ZynVGClass", nullptr), 0x8056, 0x1234, 0);
  EXPECT_EQ(folder.WaitForEvent("path"), "path refused");
  EXPECT_EQ(folder.CloseRunning(), kRanAndClosed);

  ProbeFolder alone;
  const std::wstring other = alone / L"folder to scan";
  CreateDirectoryW(other.c_str(), nullptr);
  // With no copy running, the new one posts the path to its own window. A folder is accepted just
  // like a file.
  ASSERT_TRUE(alone.StartRunning(L"\"" + other + L"\""));
  EXPECT_EQ(alone.WaitForEvent("path"), "path " + Utf8(other));
}

TEST(StartupSwitchTest, CheckRegavAndUnregavEndAtOnceWithOrWithoutACopy) {
  ProbeFolder folder;
  // The variants cover upper and mixed case, a switch between other words, and one that follows
  // "/autorun".
  const std::wstring switches[] = {L"/check", L"/REGAV", L"/unregav", L"x /Check y", L"/autorun /regav"};
  for (const std::wstring& arguments : switches) {
    EXPECT_EQ(folder.RunOnce(arguments), kEndedAtOnce) << arguments.c_str();
  }
  EXPECT_EQ(folder.Count("ready"), 0u);
  ASSERT_TRUE(folder.StartRunning(L"/autorun"));
  for (const std::wstring& arguments : switches) EXPECT_EQ(folder.RunOnce(arguments), kEndedAtOnce);
  // StartRunning emptied the record, so this covers only the second round: a start ended by a
  // switch must not raise the running copy.
  EXPECT_EQ(folder.Count("command"), 0u);
  EXPECT_EQ(folder.Count("ready"), 1u);
}

TEST(StartupSwitchTest, ASecondStartRaisesTheFirstUnlessItComesFromTheRunValue) {
  ProbeFolder folder;
  ASSERT_TRUE(folder.StartRunning(L"/autorun"));
  EXPECT_TRUE(folder.HasEvent("ready hidden"));
  const HWND window = FindWindowW(L"ZynVGClass", nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(folder.RunOnce(L"/autorun"), kSecondCopy);
  // Nothing can be waited for when no event is expected, so a command posted by mistake gets time
  // to be recorded before the count.
  Sleep(300);
  EXPECT_EQ(folder.Count("command"), 0u);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(folder.RunOnce(L""), kSecondCopy);
  EXPECT_EQ(folder.WaitForEvent("command"), "command 10001");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(folder.CloseRunning(), kRanAndClosed);
}

TEST(StartupCrashReportTest, TheReporterIsLoadedFromTheProgramFolderOnly) {
  {
    ProbeFolder folder(true);
    ASSERT_TRUE(folder.StartRunning(L"/autorun"));
    EXPECT_EQ(folder.CloseRunning(), kRanAndClosed);
    const std::string log = folder.ReadFile(L"crash\\CrashReport.log");
    // Both entries are needed: the first shows that the library was loaded and started, the second
    // that the normal way out told it of the end.
    EXPECT_NE(log.find(" Zynvg.exe Initialize"), std::string::npos) << log;
    EXPECT_NE(log.find(" Zynvg.exe OnExiting"), std::string::npos) << log;
  }
  // A CrashReport.dll in the current folder, none in the program folder: it is not loaded.
  ProbeFolder folder;
  const zyntest::StagedFolder current({L"CrashReport.dll"});
  std::wstring command = L"\"" + (folder / L"Zynvg.exe") + L"\" /autorun";
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION info = {};
  // Called directly because the current folder must differ from the program folder. The command is
  // a writable string, as CreateProcessW may change its buffer.
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, current.Path().c_str(),
                             &startup, &info));
  CloseHandle(info.hThread);
  const ZynKernelHandle process(info.hProcess);
  ASSERT_FALSE(folder.WaitForEvent("ready").empty());
  PostMessageW(FindWindowW(L"ZynVGClass", nullptr), WM_CLOSE, 0, 0);
  // The checks below wait for the end of the process, so a log written as late as the exit would
  // be seen too.
  ASSERT_EQ(WaitForSingleObject(process.Get(), kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(zyntest::Exists(current / L"crash\\CrashReport.log"));
  EXPECT_FALSE(zyntest::Exists(folder / L"crash\\CrashReport.log"));
}

TEST(StartupSkinPackageTest, PackagesAreExpandedAndEmptiedAndUnsafeEntriesLeaveEverythingOutside) {
  ProbeFolder folder;
  const std::wstring skin = folder / L"Skin\\";
  const std::wstring absolute = folder / L"outside-absolute.txt";
  const std::string absoluteName(absolute.begin(), absolute.end());
  // The entry "..\evil.txt", unpacked from Skin\Default, would land on this file, so its content
  // shows whether the entry was followed.
  ASSERT_TRUE(zyntest::WriteBytes(skin + L"evil.txt", "keep"));
  // Ordinary entries come first and must all be unpacked. The others try to leave the package's
  // folder by parent steps, a full path, a rooted path or a drive prefix, or name a device.
  ASSERT_TRUE(WriteZip(skin + L"Default\\Default.uiz",
                       {{"Main.xml", "<main/>"},
                        {"images/bg.png", std::string(5000, 'p')},
                        {"images/sub/", ""},
                        {"\xCD\xBC.png", "tu"},  // 图.png in code page 936
                        {"..\\evil.txt", "overwritten"},
                        {"../evil2.txt", "written"},
                        {"images/../../evil3.txt", "written"},
                        {absoluteName, "written"},
                        {"\\rooted-zynvg-test.txt", "written"},
                        {"C:rel-zynvg-test.txt", "written"},
                        {"NUL", "device"}}));
  // The name only contains ".uiz" and does not end in it, yet it must be treated as a package.
  ASSERT_TRUE(WriteZip(skin + L"Blue\\x.uiz.bak", {{"blue.xml", "<blue/>"}}));
  ASSERT_TRUE(WriteZip(skin + L"Blue\\Upper.UIZ", {{"upper.xml", "not a package: the test is case-sensitive"}}));
  ASSERT_TRUE(zyntest::WriteBytes(skin + L"Blue\\empty.uiz", ""));
  // A file that is no archive must neither fail the whole expansion nor be emptied.
  ASSERT_TRUE(zyntest::WriteBytes(skin + L"Blue\\junk.uiz", "no zip archive"));

  // The probe expands the packages before it makes its window, so once this returns the files can
  // be checked without waiting.
  ASSERT_TRUE(folder.StartRunning(L"/autorun"));
  // The first eight characters hold the result; the milliseconds after them vary from run to run.
  EXPECT_EQ(folder.WaitForEvent("skins").substr(0, 8), "skins 1 ");
  EXPECT_EQ(folder.ReadFile(L"Skin\\Default\\Main.xml"), "<main/>");
  EXPECT_EQ(folder.ReadFile(L"Skin\\Default\\images\\bg.png"), std::string(5000, 'p'));
  EXPECT_TRUE(GetFileAttributesW((skin + L"Default\\images\\sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  // The name is stored as two bytes in the archive and must become this one character on disk.
  EXPECT_EQ(folder.ReadFile(L"Skin\\Default\\\x56FE.png"), "tu");
  EXPECT_EQ(folder.ReadFile(L"Skin\\Default\\Default.uiz"), "");  // emptied
  // Shows that the package was emptied and not deleted.
  EXPECT_TRUE(zyntest::Exists(skin + L"Default\\Default.uiz"));
  EXPECT_EQ(folder.ReadFile(L"Skin\\Blue\\blue.xml"), "<blue/>");
  EXPECT_EQ(folder.ReadFile(L"Skin\\Blue\\x.uiz.bak"), "");
  EXPECT_FALSE(zyntest::Exists(skin + L"Blue\\upper.xml"));
  EXPECT_NE(folder.ReadFile(L"Skin\\Blue\\Upper.UIZ"), "");
  EXPECT_EQ(folder.ReadFile(L"Skin\\Blue\\junk.uiz"), "no zip archive");
  EXPECT_EQ(folder.ReadFile(L"Skin\\evil.txt"), "keep");
  EXPECT_FALSE(zyntest::Exists(skin + L"evil2.txt"));
  EXPECT_FALSE(zyntest::Exists(folder / L"evil3.txt"));
  EXPECT_FALSE(zyntest::Exists(absolute));
  // Without a drive, this name would go to the root of the current drive.
  EXPECT_FALSE(zyntest::Exists(L"C:\\rooted-zynvg-test.txt"));
  EXPECT_FALSE(zyntest::Exists(skin + L"Default\\rel-zynvg-test.txt"));
  EXPECT_EQ(folder.CloseRunning(), kRanAndClosed);

  // The next start skips the emptied packages: a file written since stays as it is.
  ASSERT_TRUE(zyntest::WriteBytes(skin + L"Default\\Main.xml", "<edited/>"));
  ASSERT_TRUE(folder.StartRunning(L"/autorun"));
  EXPECT_EQ(folder.ReadFile(L"Skin\\Default\\Main.xml"), "<edited/>");
}

// A target that another program holds open: the expansion is retried every 500 ms, a bounded
// number of times, and start-up goes on.
TEST(StartupSkinPackageTest, ALockedTargetIsRetriedABoundedTime) {
  // The first pass frees the file during the retries, and the second holds it until the probe has
  // given up.
  for (const bool releaseEarly : {true, false}) {
    ProbeFolder folder;
    const std::wstring target = folder / L"Skin\\Default\\Main.xml";
    ASSERT_TRUE(WriteZip(folder / L"Skin\\Default\\Default.uiz", {{"Main.xml", "<main/>"}}));
    ASSERT_TRUE(zyntest::WriteBytes(target, "old"));
    // A share mode of 0 makes every other attempt to open the file fail while this handle lives.
    ZynKernelHandle lock(CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    // Started without StartRunning, which would wait for the window while the lock has to be
    // released in between. The handle is therefore not in the folder's list, and the test closes
    // it itself.
    const HANDLE process = folder.Start(L"Zynvg.exe", L"/autorun");
    ASSERT_NE(process, nullptr);
    if (releaseEarly) {
      // With a retry every 500 ms, this outlasts several attempts but not the whole series, so a
      // later one succeeds.
      Sleep(1200);
      lock.Reset();
    }
    const std::string skins = folder.WaitForEvent("skins");
    // Ends the lock of the second pass, only after the result was recorded; in the first pass it
    // is already released.
    lock.Reset();
    ASSERT_FALSE(skins.empty());
    // "skins 1 " takes eight characters, so the milliseconds start at index 8.
    const unsigned long ms = std::stoul(skins.substr(8));
    if (releaseEarly) {
      EXPECT_EQ(skins.substr(0, 8), "skins 1 ");
      EXPECT_GE(ms, 1000u);
      EXPECT_LT(ms, 4500u);
      EXPECT_EQ(folder.ReadFile(L"Skin\\Default\\Main.xml"), "<main/>");
      EXPECT_EQ(folder.ReadFile(L"Skin\\Default\\Default.uiz"), "");
    } else {
      EXPECT_EQ(skins.substr(0, 8), "skins 0 ");
      // Ten waits of 500 ms make 5000, and the limit leaves some room below that for timer steps.
      EXPECT_GE(ms, 4500u);  // ten retries of 500 ms
      EXPECT_LT(ms, 9000u);
      // The package keeps its content after a failure. An emptied one would be skipped by the next
      // start and its files would stay missing.
      EXPECT_NE(folder.ReadFile(L"Skin\\Default\\Default.uiz"), "");
    }
    EXPECT_FALSE(folder.WaitForEvent("ready").empty());
    PostMessageW(FindWindowW(L"ZynVGClass", nullptr), WM_CLOSE, 0, 0);
    // The process must have ended before the folder goes out of scope at the end of the pass.
    EXPECT_EQ(WaitForSingleObject(process, kWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(process);
  }
}

}  // namespace
