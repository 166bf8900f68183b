/*
 * Counts, on a lowest-priority thread, the objects below a copy of the scan's paths, so that
 * progress can be shown against a total. The constructor splits the two lists and starts the
 * thread; Run waits briefly, sends a provisional total, adds up CountFiles for each path and sends
 * the final one. The job is the object's own copy, but the events holder, the stop flag and the
 * system are references and must outlive it.
 */
#include "PreCount.h"

#include <shlwapi.h>

#include "IScanTaskEvents.h"
#include "Impersonator.h"

namespace {

constexpr DWORD kStartDelayMs = 500;

// Empty items are dropped: "exe;;dll" gives "exe" and "dll". With the flag set one trailing
// backslash goes too, so "C:\Temp\" becomes "C:\Temp".
std::vector<CString> SplitList(const CString& text, bool dropTrailingBackslash) {
  std::vector<CString> items;
  int start = 0;
  while (start <= text.GetLength()) {
    int end = text.Find(L';', start);
    if (end < 0) end = text.GetLength();
    CString item = text.Mid(start, end - start);
    if (dropTrailingBackslash && item.GetLength() > 0 && item[item.GetLength() - 1] == L'\\')
      item = item.Left(item.GetLength() - 1);
    if (!item.IsEmpty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

}  // namespace

CPrecount::CPrecount(PrecountJob job, ScanEventsHolder& events, const volatile LONG& taskStop,
                     IScanTaskSystem& system)
    : m_job(std::move(job)),
      m_extensions(SplitList(m_job.extensions, false)),
      m_exclusions(SplitList(m_job.exclusions, true)),
      m_events(events),
      m_taskStop(taskStop),
      m_system(system),
      m_cancelEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr));
  if (!m_thread.IsValid()) return;
  SetThreadPriority(m_thread.Get(), THREAD_PRIORITY_LOWEST);
  ResumeThread(m_thread.Get());
}

// The flag ends a walk under way and the event cuts the start delay short; the wait is needed
// because the thread uses the members.
CPrecount::~CPrecount() {
  InterlockedExchange(&m_cancel, 1);
  if (m_cancelEvent.IsValid()) SetEvent(m_cancelEvent.Get());
  if (m_thread.IsValid()) WaitForSingleObject(m_thread.Get(), INFINITE);
}

DWORD WINAPI CPrecount::ThreadProc(void* self) {
  static_cast<CPrecount*>(self)->Run();
  return 0;
}

void CPrecount::Run() {
  if (WaitForSingleObject(m_cancelEvent.Get(), kStartDelayMs) != WAIT_TIMEOUT) return;
  if (IScanTaskEvents* events = m_events.GetEvents())
    events->OnSizeCounter(static_cast<DWORD>(kProvisionalTotal), 0, FALSE);
  ULONGLONG total = 0;
  CImpersonator impersonator;
  for (const CString& path : m_job.paths) {
    if (Cancelled()) break;
    const bool impersonate = m_job.clientPid != 0 && IsNetworkPath(path, m_system) &&
                             impersonator.ImpersonateProcessUser(m_job.clientPid);
    total += CountFiles(path);
    if (impersonate) impersonator.Revert();
  }
  // A count cut short is never sent as final.
  if (Cancelled()) return;
  // The total goes out in two halves: 5,000,000,000 is sent as low 705,032,704 and high 1.
  if (IScanTaskEvents* events = m_events.GetEvents())
    events->OnSizeCounter(static_cast<DWORD>(total), static_cast<DWORD>(total >> 32), TRUE);
}

bool CPrecount::IsListedExtension(const CString& name) const {
  if (m_extensions.empty()) return true;
  const int dot = name.ReverseFind(L'.');
  if (dot < 0) return false;
  const CString extension = name.Mid(dot + 1);
  for (const CString& listed : m_extensions)
    if (extension == listed) return true;
  return false;
}

ULONGLONG CPrecount::CountFiles(const CString& path) const {
  for (const CString& excluded : m_exclusions)
    if (PathIsPrefixW(excluded, path)) return 0;
  WIN32_FILE_ATTRIBUTE_DATA attributes = {};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &attributes) ||
      !(attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 1;
  ULONGLONG count = 0;
  CFileFind finder;
  BOOL more = finder.FindFile(WithBackslash(path) + L"*.*");
  while (more && !Cancelled()) {
    more = finder.FindNextFile();
    if (finder.IsDots()) continue;
    // A folder with two listed files and a subfolder holding three more gives 2 + 1 + 3 = 6.
    if (finder.IsDirectory())
      count += 1 + CountFiles(finder.GetFilePath());
    else if (IsListedExtension(finder.GetFileName()))
      count += 1;
  }
  return count;
}
