// The Security Center's WMI namespaces as the system offers them.
#pragma once

#include <wbemcli.h>

#include "SecurityCenter.h"

// Each call initialises COM on the calling thread for its own duration.
class CWmiSecurityCenter : public ISecurityCenterWmi {
 public:
  WmiWriteResult WriteProduct(SecurityCenterNamespace space, const std::wstring& instanceGuid,
                              const std::vector<WmiProperty>& properties) override;
  WmiWriteResult DeleteProduct(SecurityCenterNamespace space, const std::wstring& objectPath) override;

  // 1 and a connected services object of root\securitycenter2 (second namespace 1) or
  // root\securitycenter (0); else 0. The caller releases the object.
  static BOOL ConnectSecurityCenter(IWbemServices** services, BOOL secondNamespace);
};
