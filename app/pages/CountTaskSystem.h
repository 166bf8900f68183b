// The system calls behind the statistics pings' network values: the host-name lookup of the
// update server (sip) and the adapters' DNS servers (dns). Tests give fixed answers.
#pragma once

#include <winsock2.h>
#include <iphlpapi.h>
#include <windows.h>

class ICountTaskSystem {
 public:
  virtual ~ICountTaskSystem() = default;
  // The host name's first IPv4 address (gethostbyname); false when it does not resolve.
  virtual bool ResolveHost(const char* host, in_addr* address) = 0;
  // GetAdaptersInfo and GetAdaptersAddresses (AF_INET) into the caller's buffer.
  virtual ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) = 0;
  virtual ULONG GetAdaptersAddresses(ULONG flags, IP_ADAPTER_ADDRESSES* buffer, ULONG* size) = 0;

  // The running system (CCountTaskSystem).
  static ICountTaskSystem& Default();
};

class CCountTaskSystem : public ICountTaskSystem {
 public:
  bool ResolveHost(const char* host, in_addr* address) override;
  ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) override;
  ULONG GetAdaptersAddresses(ULONG flags, IP_ADAPTER_ADDRESSES* buffer, ULONG* size) override;
};
