// The items that cross the on-access queues, with the output object's records they own.
#pragma once

#include <RPOutInterface.h>
#include <afx.h>

#include <memory>

#include "FileStateCache.h"

// The engine adapter's verdicts and the answers of its result callbacks, as used here.
enum : DWORD { kVerdictClean = 1, kVerdictCleaned = 2, kVerdictInfected = 3, kVerdictSuspicious = 4 };
enum : int { kAnswerLeave = 1, kAnswerDisinfect = 2 };
inline bool IsThreatVerdict(DWORD verdict) { return verdict == kVerdictInfected || verdict == kVerdictSuspicious; }

// Frees what the output object handed out.
struct RPOutRelease {
  I_RPOutInterface* out = nullptr;
  void operator()(WListQueryRecord* record) const {
    if (out != nullptr) out->FreeBuffer(record);
  }
  void operator()(CString* name) const {
    if (out != nullptr) out->FreeString(name);
  }
};
typedef std::unique_ptr<WListQueryRecord, RPOutRelease> QueryRecordPtr;
typedef std::unique_ptr<CString, RPOutRelease> QuarantineNamePtr;

// A file answered from the cache and waiting for the worker's scan.
struct ScanQueueItem {
  CString path;
  LONG sync = 0;  // the request's 0x20 bit
  FileStateRef state;
};

// An infected file waiting for handling.
struct InfectedItem {
  LONG sync = 0;  // the request's 0x20 bit: never handled automatically
  CString path;
  CString threat;
  QueryRecordPtr query;  // the local white list's answer
  FileStateRef state;
  bool cloudAsked = false;  // the cloud was asked (or could not be) already
};
