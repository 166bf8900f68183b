// The statistics pings: each task builds the URL of one report to the statistics host (a setting
// of the suite, CSuiteAddresses); CCountTaskManager::AddTask queues it. With no statistics host
// set, a task builds no URL and nothing is sent. Every value in a query is percent-encoded from
// its ANSI text (UrlEncode).
#pragma once

#include <winsock2.h>

#include <afx.h>

#include <deque>

#include "CountTaskSystem.h"

class CCountTask_Base {
 public:
  explicit CCountTask_Base(ICountTaskSystem& system = ICountTaskSystem::Default()) : m_system(system) {}
  virtual ~CCountTask_Base() = default;
  // The complete URL; empty when no statistics host is set.
  virtual CString GetURL() const = 0;

 protected:
  // "http://" + the statistics host + `page` ("/crash.htm?"); empty without a host.
  static CString PageUrl(LPCWSTR page);
  ICountTaskSystem& m_system;
};

// A virus-library update: on a failure other than a cancel (success 0, with the current library
// version, the result code, the item type and the file), or a success (1).
class CCountTask_VirusLibUpdate : public CCountTask_Base {
 public:
  using CCountTask_Base::CCountTask_Base;
  CString GetURL() const override;

  CString lib_v;
  int success = 0;
  int code = 0;
  int type = 0;  // 1 is reported as type 2, 2 as type 1, any other not at all
  CString file;
};

// The marker file "app.run" was found (a good report deletes it, CCountTaskManager).
class CCountTask_Crash : public CCountTask_Base {
 public:
  using CCountTask_Base::CCountTask_Base;
  CString GetURL() const override;
};

// The marker file "Zynrp.run" was found: the service's file-system scanner failed to start.
class CCountTask_MonitorFail : public CCountTask_Base {
 public:
  using CCountTask_Base::CCountTask_Base;
  CString GetURL() const override;
};

// A finished scan: its type, its end state and the first five threat names.
class CCountTask_Scan : public CCountTask_Base {
 public:
  using CCountTask_Base::CCountTask_Base;
  CString GetURL() const override;

  int type = 0;
  int st = 0;
  std::deque<CString> names;
};

// What the user did about another antivirus product.
class CCountTask_UninstallAV : public CCountTask_Base {
 public:
  using CCountTask_Base::CCountTask_Base;
  CString GetURL() const override;

  CString av;
  CString act;
};

// The DNS servers of the first network adapter, each followed by ";", those beginning "192."
// left out; empty without an Ethernet or wireless adapter with an address.
CString GetAdapterDnsServers(ICountTaskSystem& system = ICountTaskSystem::Default());

// The values common to the queries.
CString GetPingMachineId();
CString GetPingOsVersion();  // "%d.%d.%d.%d.%d": major, minor, build, service-pack major and minor
CString GetPingProductId();  // HKLM\SOFTWARE\ZynVG "pid", empty when missing
