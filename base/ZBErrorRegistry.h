// The process-wide registry of per-thread error records, shared by every module of the process
// that contains the ZB library. Only the error-record functions use it.
#pragma once

#include <windows.h>

#include "ZBErrObj.h"
#include "ZBTL.h"

struct ZBErrorNode : ZBTLLink {
  DWORD threadId;
  ZBErrorRecord record;
  WCHAR text[ZB_ERROR_TEXT_CHARS];  // scratch for the caller's text, then the one-line form
};

// Lives on the process heap; every module reaches it through a process environment variable
// "%x:%x" (process id, address). The layout is shared by all modules of the process.
struct ZBErrorRegistry {
  HANDLE mutex;
  DWORD tlsSlot;       // TLS_OUT_OF_INDEXES when none
  ZBTLLink sentinel;   // ring of ZBErrorNode, newest first
  ZBTLLink* cursor;    // walk position while reaping
  DWORD moduleCount;

  // Joins (or creates) the registry of this process; called once per module at start-up.
  static void Create();
  // Leaves the registry at module exit; the last module frees it.
  static void Release();
  // The calling thread's node, made on first use; null when no registry is reachable.
  static ZBErrorNode* GetThreadRecord();
  // The registry this module joined, or null.
  static ZBErrorRegistry* Current();
};
