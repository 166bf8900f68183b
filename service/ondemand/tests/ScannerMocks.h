// Mocks of the scanner's neighbours for the service's tests: the scan-task engine as its owner
// drives it, and the scan-output object.
#pragma once

#include <gmock/gmock.h>

#include <RPOutInterface.h>

#include "IZynScanner.h"

// Replaces two interfaces with gmock objects, so that a test can script what the service hears
// back and check which calls it makes, with no scan run and no store touched. Without an action
// set, gmock answers with the return type's default: void methods do nothing, numbers and BOOL
// give 0, bool gives false and pointers are null. Each method is marked override, so a signature
// changed in an interface stops the build here until the mock follows.
class MockTasks : public IZynScanner {
 public:
  MOCK_METHOD(void, SetEvents, (IScanTaskEvents*, int), (override));
  MOCK_METHOD(void, QueueFull, (), (override));
  MOCK_METHOD(void, QueueQuick, (), (override));
  MOCK_METHOD(void, QueueCustom, (), (override));
  MOCK_METHOD(void, QueueList, (), (override));
  MOCK_METHOD(void, QueueEvent, (DWORD, int), (override));
  MOCK_METHOD(void, ClearCommands, (), (override));
  MOCK_METHOD(void, AddPath, (LPCWSTR), (override));
  MOCK_METHOD(void, SetClientPid, (DWORD), (override));
  MOCK_METHOD(DWORD, GetClientPid, (), (const, override));
  // Unless scripted, the answer is false and the BDScanResult is left as the caller filled it. A
  // test of a finding has to write the result in its action as well as return true.
  MOCK_METHOD(bool, ScanHandle, (HANDLE, LPCWSTR, BDScanResult*), (override));
  MOCK_METHOD(void, Pause, (), (override));
  MOCK_METHOD(void, Resume, (), (override));
  MOCK_METHOD(void, Stop, (), (override));
  MOCK_METHOD(LONG, GetState, (), (const, override));
  MOCK_METHOD(BOOL, IsStopRequested, (), (override));
  MOCK_METHOD(void, AbortCurrentObject, (), (override));
  MOCK_METHOD(ULONGLONG, GetFileCounter, (), (const, override));
  MOCK_METHOD(bool, Shutdown, (), (override));
};

// The default answers match those of an output whose components are missing: 0, FALSE or a null
// object. Nothing is allocated or freed here, so a test that returns a record or string keeps
// charge of its lifetime.
class MockOutput : public I_RPOutInterface {
 public:
  MOCK_METHOD(BOOL, Init, (), (override));
  MOCK_METHOD(BOOL, IsPathInUserWhiteList, (LPCWSTR), (override));
  MOCK_METHOD(BOOL, ReloadUserWList, (), (override));
  MOCK_METHOD(AVCacheCell*, CreateAVCache, (), (override));
  MOCK_METHOD(void, CloseAVCache, (AVCacheCell*), (override));
  // The three DWORD pointers are outputs. A scripted return value alone does not fill them, so the
  // action must set them too.
  MOCK_METHOD(WListQueryRecord*, QueryLocalWList,
              (AVCacheCell*, LPCWSTR, HANDLE, DWORD*, DWORD*, DWORD*), (override));
  MOCK_METHOD(BOOL, GetQueryResult, (const WListQueryRecord*, DWORD*, DWORD*, DWORD*),
              (override));
  MOCK_METHOD(void, FreeBuffer, (WListQueryRecord*), (override));
  MOCK_METHOD(BOOL, QueryNetWList, (AVCacheCell*, WListQueryRecord**, DWORD, DWORD*),
              (override));
  MOCK_METHOD(void, RestartAVCache, (AVCacheCell*), (override));
  MOCK_METHOD(DWORD, InsertWhite, (AVCacheCell*, const BYTE*, DWORD), (override));
  MOCK_METHOD(DWORD, DeleteWhite, (AVCacheCell*, const BYTE*, DWORD), (override));
  MOCK_METHOD(BOOL, IsInWhiteCache, (LPCWSTR, HANDLE), (override));
  MOCK_METHOD(BOOL, AddToWhiteCache, (LPCWSTR, HANDLE), (override));
  MOCK_METHOD(BOOL, AddLog, (int, LPCWSTR, LPCWSTR, LPCWSTR), (override));
  MOCK_METHOD(CString*, AddQuarantine, (LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD*),
              (override));
  MOCK_METHOD(BOOL, DeleteQuarantineItem, (CString*), (override));
  MOCK_METHOD(void, FreeString, (CString*), (override));
  MOCK_METHOD(BOOL, KillFile, (LPCWSTR), (override));
  MOCK_METHOD(BOOL, IsInArfpList, (const CString&, const CString&), (override));
  MOCK_METHOD(CString*, AddQuarantineFile, (HANDLE, LPCWSTR, LPCWSTR, LPCWSTR, DWORD*), (override));
};
