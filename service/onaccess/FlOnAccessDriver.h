// The on-access pieces' driver calls, made through the filter-driver control.
#pragma once

#include "FilterDriverControl.h"
#include "OnAccessHost.h"

class CFlOnAccessDriver : public IOnAccessDriver {
 public:
  explicit CFlOnAccessDriver(CFilterDriverControl& control) : m_control(control) {}
  void InvalidateCacheEntryOfFile(LPCWSTR path) override { m_control.InvalidateCacheEntryOfFile(path); }
  void RegisterBypassPid(DWORD processId) override { m_control.RegisterBypassPid(processId); }
  // Through the library's "FlUnregisterBypassPid" when it has one.
  void WithdrawBypassPid(DWORD processId) override;

 private:
  CFilterDriverControl& m_control;
};
