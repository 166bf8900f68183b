// The on-access file check: what the filter driver's scan callback answers for each opened file.
// A fixed chain of skip rules, then the file-state cache, then either a scan on the calling
// thread or a queued scan for the worker thread.
#pragma once

#include <FlApi.h>
#include <windows.h>

#include <array>
#include <memory>

#include "FileStateCache.h"
#include "OnAccessHost.h"
#include "ScanContext.h"

class CProcessWatch;
class CMessengerWatch;

// The callback's answers.
enum OnAccessAnswer : LONG {
  kOnAccessAllow = 1,
  kOnAccessDeny = 2,
  kOnAccessError = 6,
  kOnAccessCloudPending = 10,
  kOnAccessNoDecision = 13,
};

class COnAccessCheck {
 public:
  static constexpr size_t kDriverContexts = 20;
  static constexpr size_t kWorkerContext = 20;

  COnAccessCheck(OnAccessEnvironment& env, CProcessWatch& processes, CMessengerWatch& messenger,
                 size_t cacheBound = FileStateCache::kDefaultBound);
  COnAccessCheck(const COnAccessCheck&) = delete;
  COnAccessCheck& operator=(const COnAccessCheck&) = delete;

  // The driver's scan callback (id 0x10001012) for one request.
  LONG ScanFileCallback(ULONG threadIndex, ULONG processId, LPCWSTR path, HANDLE* file, ULONG flags);

  // Gives every context its engine instance once the engine is up (worker first); 1 when nothing
  // more is to be tried, 0 while the engine is not initialised.
  BOOL ScannerInit(const EngineOptions& options);
  bool IsScannerReady() const { return m_bScannerReady != 0; }
  void ReapplyOptions(const EngineOptions& options);

  FileStateCache& Cache() { return m_FileStateCache; }
  CScanContext& Context(size_t index) { return *m_Contexts[index]; }
  CScanContext& WorkerContext() { return *m_Contexts[kWorkerContext]; }

 private:
  LONG ApplyRules(ULONG threadIndex, ULONG processId, LPCWSTR path, HANDLE* file, ULONG flags);
  bool PassesFolderAndExtensionRules(LPCWSTR path, ULONG flags) const;
  LONG SyncScan(CScanContext& context, LPCWSTR path, HANDLE* file, ULONG flags);
  LONG CachedDecision(CScanContext& context, LPCWSTR path, ULONG flags);

  OnAccessEnvironment& m_env;
  CProcessWatch& m_processes;
  CMessengerWatch& m_messenger;
  FileStateCache m_FileStateCache;
  std::array<std::unique_ptr<CScanContext>, kWorkerContext + 1> m_Contexts;
  volatile LONG m_bScannerReady = 0;
};

// Whether the text after the last "." of the path is one of the checked extensions.
bool HasCheckedExtension(LPCWSTR path);
