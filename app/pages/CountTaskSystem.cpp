/*
 * Passes the pings' network questions on to WinSock and the IP Helper API, with one shared
 * instance as the default.
 */
#include "CountTaskSystem.h"

#include <cstring>

bool CCountTaskSystem::ResolveHost(const char* host, in_addr* address) {
  const hostent* entry = gethostbyname(host);
  if (!entry || entry->h_addrtype != AF_INET || entry->h_length != sizeof(in_addr) || !entry->h_addr_list[0])
    return false;
  // WinSock owns the entry and reuses it, hence the copy.
  memcpy(address, entry->h_addr_list[0], sizeof(in_addr));
  return true;
}

ULONG CCountTaskSystem::GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) {
  return ::GetAdaptersInfo(buffer, size);
}

ULONG CCountTaskSystem::GetAdaptersAddresses(ULONG flags, IP_ADAPTER_ADDRESSES* buffer, ULONG* size) {
  return ::GetAdaptersAddresses(AF_INET, flags, nullptr, buffer, size);
}

ICountTaskSystem& ICountTaskSystem::Default() {
  // Made at the first call and kept until the process exits.
  static CCountTaskSystem system;
  return system;
}
