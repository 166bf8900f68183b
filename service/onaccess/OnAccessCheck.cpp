/*
 * Answers the filter driver for an opened file. ScanFileCallback wraps ApplyRules, which ends in
 * SyncScan, scanning on the calling thread, or in CachedDecision, which answers from the file's
 * cached state or queues it for the worker. Both mark the file as scanning before the work starts
 * and share its cache entry with the queued item, so a later verdict reaches the next request.
 * ScannerInit must have readied the contexts before any rule applies.
 */
#include "OnAccessCheck.h"

#include "ProtectionFlags.h"
#include "FilterDriverControl.h"
#include "MessengerWatch.h"
#include "ProcessWatch.h"

namespace {

constexpr const wchar_t* kCheckedExtensions[] = {
    L"exe", L"dll", L"ocx", L"scr", L"com", L"bin", L"txt", L"hlp", L"doc", L"dot", L"xls", L"ppt", L"wbk", L"wiz",
    L"pot", L"ppa", L"xla", L"xlt", L"vbs", L"vbe", L"mdb", L"rtf", L"386", L"vxd", L"sys", L"wdm", L"htm", L"hta",
    L"html", L"xml", L"xtp", L"php", L"asp", L"js", L"cmd", L"bas", L"bat", L"drv", L"cpl", L"cla", L"class", L"ovl",
    L"ole", L"shs", L"chm", L"lnk", L"pif", L"prc", L"url", L"smm", L"pfd", L"msi", L"csc"};

constexpr wchar_t kIndexDat[] = L".IE5\\INDEX.DAT";
// Has to match the text above, 4 + 1 + 9 characters, since the comparison starts that far from the
// end of the path.
constexpr size_t kIndexDatChars = 14;

bool EndsWithNoCase(LPCWSTR text, size_t length, LPCWSTR tail, size_t tailLength) {
  return length >= tailLength && _wcsicmp(text + length - tailLength, tail) == 0;
}

}  // namespace

// For "a.txt.EXE" only "EXE" counts, in either case. A dot in a folder name does no harm:
// "C:\x.exe\readme" yields "exe\readme", which is not in the list.
bool HasCheckedExtension(LPCWSTR path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  if (dot == nullptr) return false;
  for (const wchar_t* extension : kCheckedExtensions) {
    if (_wcsicmp(dot + 1, extension) == 0) return true;
  }
  return false;
}

COnAccessCheck::COnAccessCheck(OnAccessEnvironment& env, CProcessWatch& processes, CMessengerWatch& messenger,
                               size_t cacheBound)
    : m_env(env), m_processes(processes), m_messenger(messenger), m_FileStateCache(cacheBound) {
  for (auto& context : m_Contexts) context.reset(new CScanContext(env));
}

LONG COnAccessCheck::ScanFileCallback(ULONG threadIndex, ULONG processId, LPCWSTR path, HANDLE* file, ULONG flags) {
  try {
    return ApplyRules(threadIndex, processId, path, file, flags);
  } catch (...) {
    // No exception may pass into the driver library that called; the file gets no decision
    // instead.
    return kOnAccessNoDecision;
  }
}

LONG COnAccessCheck::ApplyRules(ULONG threadIndex, ULONG processId, LPCWSTR path, HANDLE* file, ULONG flags) {
  if (!m_bScannerReady) return kOnAccessNoDecision;
  if (path == nullptr || path[0] == L'\0') return kOnAccessAllow;
  // Index 20 belongs to the worker's context, so driver threads may use 0 to 19 only.
  if (file == nullptr || *file == nullptr || threadIndex >= kDriverContexts) return kOnAccessError;
  if (g_bProtectionOff || m_env.suspended) return kOnAccessNoDecision;
  const size_t length = wcslen(path);
  // Accepts "\..." and "C:\..."; the length is tested first so that the third character exists.
  if (path[0] != L'\\' && (length < 3 || path[2] != L'\\')) return kOnAccessNoDecision;
  const DWORD viewer = m_processes.ViewerPid();
  if (viewer != 0 && processId == viewer) {
    // Access by the viewer voids the stored verdict, so the next checked access scans the file
    // anew.
    InterlockedExchange(&m_FileStateCache.Lookup(path)->state, kFileUnknown);
    return kOnAccessNoDecision;
  }
  if (m_processes.IsTrustedPid(processId)) return kOnAccessAllow;
  if (length > kIndexDatChars && EndsWithNoCase(path, length, kIndexDat, kIndexDatChars)) return kOnAccessAllow;
  CScanContext& context = *m_Contexts[threadIndex];
  if (flags & kFlRequestWritten) {
    BOOL watchStarted = FALSE;
    // A tracked messenger's request ends here only if a watcher started; otherwise the remaining
    // rules apply to it as well.
    if (m_messenger.TrackMessengerTmpFile(processId, path, flags, &watchStarted) && watchStarted)
      return kOnAccessNoDecision;
  }
  if (!PassesFolderAndExtensionRules(path, flags)) return kOnAccessNoDecision;
  if (m_env.out != nullptr && m_env.out->IsPathInUserWhiteList(path)) return kOnAccessNoDecision;
  // Only an on-demand scan that has not reached its files yet holds the checks back: files
  // written while a scan walks the disk are checked as ever.
  if (m_env.host.ScanningState() == kScanningBeforeFiles) return kOnAccessNoDecision;
  // With game mode or the user's switch-on flag set, forced and sync requests also take the cached
  // path, so the caller does not wait for a scan.
  if ((flags & (kFlRequestForced | kFlRequestSync)) && !g_bUserSwitchedOn && !m_env.options.gameMode)
    return SyncScan(context, path, file, flags);
  return CachedDecision(context, path, flags);
}

// Level 1 passes written files only, level 2 only paths with a desktop folder in them, and other
// levels skip both tests. The extension list then applies, except to forced requests, which pass
// at once.
bool COnAccessCheck::PassesFolderAndExtensionRules(LPCWSTR path, ULONG flags) const {
  if (flags & kFlRequestForced) return true;
  const LONG level = m_env.options.level;
  if (level == 1 && !(flags & kFlRequestWritten)) return false;
  if (level == 2 && wcsstr(path, L"\\桌面\\") == nullptr && wcsstr(path, L"\\Desktop\\") == nullptr) return false;
  return !m_env.options.onlyListedExtensions || HasCheckedExtension(path);
}

LONG COnAccessCheck::CachedDecision(CScanContext& context, LPCWSTR path, ULONG flags) {
  FileStateRef entry = m_FileStateCache.Lookup(path);
  if (flags & kFlRequestWritten) {
    // Spares a clean file that is written in quick succession a scan for each write. Only writes
    // to a clean entry are counted; any other write voids the state.
    if (entry->state == kFileClean && FileStateCache::IsQuickRepeat(*entry, GetTickCount())) return kOnAccessAllow;
    InterlockedExchange(&entry->state, kFileUnknown);
  } else if (flags & kFlRequestRescan) {
    InterlockedExchange(&entry->state, kFileUnknown);
  }
  switch (entry->state) {
    case kFileClean:
      return kOnAccessAllow;
    case kFileInfected:
      FileStateCache::ResetCount(*entry);
      return kOnAccessDeny;
    case kFileCloudPending:
      return kOnAccessCloudPending;
    case kFileScanning:
      return kOnAccessNoDecision;
    default:
      // Set before the push: otherwise the worker could finish first and have its verdict
      // overwritten, leaving the file in the scanning state. Later requests find state 4 and do
      // not queue it twice.
      InterlockedExchange(&entry->state, kFileScanning);
      context.PushScan(ScanQueueItem{path, static_cast<LONG>(flags & kFlRequestSync), entry});
      return kOnAccessNoDecision;
  }
}

LONG COnAccessCheck::SyncScan(CScanContext& context, LPCWSTR path, HANDLE* file, ULONG flags) {
  I_RPOutInterface* out = m_env.out;
  if (out != nullptr && out->IsInWhiteCache(path, *file)) return kOnAccessAllow;
  FileStateRef entry = m_FileStateCache.Lookup(path);
  switch (entry->state) {
    case kFileClean:
      return kOnAccessAllow;
    case kFileInfected:
      return kOnAccessDeny;
    case kFileCloudPending:
      return kOnAccessCloudPending;
    // Unknown and scanning both lead to a scan here, as the caller needs an answer now even if the
    // file is already queued.
    default:
      break;
  }
  InterlockedExchange(&entry->state, kFileScanning);
  BDScanResult result = {kVerdictClean, 0, 0, _bstr_t()};
  context.ResetHead();
  if (!context.ScanHandle(*file, path, &result)) {
    context.Release();
    // Back to unknown so that the next access tries again; left at scanning, CachedDecision would
    // keep giving no decision.
    InterlockedExchange(&entry->state, kFileUnknown);
    return kOnAccessError;
  }
  if (result.threatName.length() != 0 &&
      IsThreatVerdict(result.verdict) && !context.m_bWhite) {
    const bool cloud = context.m_bNeedsCloud != 0;
    // The state is set before the item is queued, so that it cannot overwrite what the handler
    // decides later.
    InterlockedExchange(&entry->state, cloud ? kFileCloudPending : kFileInfected);
    InfectedItem item;
    item.sync = flags & kFlRequestSync;
    item.path = path;
    item.threat = static_cast<const wchar_t*>(result.threatName);
    // The item takes over the query record, which must happen before the context is released.
    item.query = std::move(context.m_QueryRecord);
    item.state = entry;
    context.PushInfected(std::move(item));
    context.Release();
    return cloud ? kOnAccessCloudPending : kOnAccessDeny;
  }
  context.Release();
  InterlockedExchange(&entry->state, kFileClean);
  if (out != nullptr) out->AddToWhiteCache(path, *file);
  return kOnAccessAllow;
}

BOOL COnAccessCheck::ScannerInit(const EngineOptions& options) {
  if (m_bScannerReady) return TRUE;
  if (g_nScannerState != 0) return FALSE;
  bool ok = m_Contexts[kWorkerContext]->Init(true, options);
  for (size_t i = 0; ok && i < kDriverContexts; ++i) ok = m_Contexts[i]->Init(false, options);
  if (ok) {
    // Raised only after all 21 contexts are ready, because driver threads test this flag before
    // they use one. After a failure it stays 0, and ApplyRules keeps answering no decision.
    InterlockedExchange(&m_bScannerReady, 1);
  } else {
    InterlockedExchange(&g_nScannerState, 4);
  }
  return TRUE;
}

void COnAccessCheck::ReapplyOptions(const EngineOptions& options) {
  for (auto& context : m_Contexts) context->ReapplyOptions(options);
}
