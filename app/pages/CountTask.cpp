/*
 * Builds the report URLs. A GetURL override first asks PageUrl for the host and page and returns
 * empty when no host is set, before it reads the registry, file versions or the network; otherwise
 * it appends the machine id and its own fields, which Pair encodes. The values are collected at
 * the moment of the call, on the caller's thread, so a failed update's URL can take as long as a
 * host lookup. The adapter and lookup calls go through ICountTaskSystem, so that they can be
 * replaced.
 */
#include "CountTask.h"

#include <shlwapi.h>

#include <vector>

#include "MainHelpers.h"
#include "SuiteAddresses.h"
#include "SystemFunctions.h"
#include "TextConversions.h"

namespace {

const size_t kMaxScanNames = 5;
// In bytes: 520 / 2 = 260 wide characters, the last of them kept as a terminator by
// GetPingProductId.
const DWORD kProductIdBytes = 520;
const UINT kEthernet = 6;   // MIB_IF_TYPE_ETHERNET
const UINT kWireless = 71;  // IF_TYPE_IEEE80211

CString Number(int value) {
  CString text;
  text.Format(L"%d", value);
  return text;
}

// "&name=" and the encoded value.
CString Pair(LPCWSTR name, const CString& value) { return CString(L"&") + name + L"=" + UrlEncode(value); }

CString SystemFileVersion(LPCWSTR relative) {
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  CString version;
  // GetSystemDirectoryW returns the size it needs when the buffer is too small, so the length test
  // also catches that case. The result is then empty and the query carries the field without a
  // value.
  if (length == 0 || length + wcslen(relative) >= MAX_PATH) return version;
  GetFileVersionString(CString(system) + relative, version);
  return version;
}

CString AddressText(const in_addr& address) {
  CString text;
  // The bytes are taken in memory order, which is network order, so no swap is needed.
  text.Format(L"%d.%d.%d.%d", address.S_un.S_un_b.s_b1, address.S_un.S_un_b.s_b2, address.S_un.S_un_b.s_b3,
              address.S_un.S_un_b.s_b4);
  return text;
}

// The update server's first IPv4 address; 0.0.0.0 when it is not set or does not resolve.
CString UpdateServerAddress(ICountTaskSystem& system) {
  in_addr address = {};
  const CString& host = CSuiteAddresses::Get().m_strUpdateHost;
  // A failed lookup clears the address again, whatever the call may have left in it, and the text
  // becomes 0.0.0.0.
  if (host.IsEmpty() || !system.ResolveHost(ToAnsiString(host).c_str(), &address)) address.S_un.S_addr = 0;
  return AddressText(address);
}

}  // namespace

CString CCountTask_Base::PageUrl(LPCWSTR page) {
  const CString& host = CSuiteAddresses::Get().m_strStatisticsHost;
  return host.IsEmpty() ? CString() : L"http://" + host + page;
}

CString GetPingMachineId() {
  CString id;
  GetMachineId(id);
  return id;
}

CString GetPingOsVersion() {
  OSVERSIONINFOEXW info = {};
  // GetVersionExW fails unless the size is set first. On a failure the zeroed fields give
  // "0.0.0.0.0".
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
  CString text;
  text.Format(L"%lu.%lu.%lu.%u.%u", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
              info.wServicePackMajor, info.wServicePackMinor);
  return text;
}

CString GetPingProductId() {
  wchar_t value[kProductIdBytes / sizeof(wchar_t)] = {};
  // One character less than the array is offered, 518 of 520 bytes, so the zeroed last element
  // ends the text even if the registry value was stored without a terminator.
  DWORD type = 0, size = sizeof value - sizeof(wchar_t);
  if (SHGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZynVG", L"pid", &type, value, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return CString();
  return value;
}

CString GetAdapterDnsServers(ICountTaskSystem& system) {
  CString servers;
  ULONG infoSize = 0;
  // A call without a buffer only asks for the size, and ERROR_BUFFER_OVERFLOW is its expected
  // answer; any other result means there is no list to read.
  if (system.GetAdaptersInfo(nullptr, &infoSize) != ERROR_BUFFER_OVERFLOW || infoSize == 0) return servers;
  std::vector<BYTE> infoBuffer(infoSize, 0);
  auto* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(infoBuffer.data());
  // If the list has outgrown the size just asked for, this call fails and the result is empty;
  // there is no second try.
  if (system.GetAdaptersInfo(adapters, &infoSize) != ERROR_SUCCESS) return servers;
  const ULONG flags = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                      GAA_FLAG_SKIP_FRIENDLY_NAME;
  ULONG addressesSize = 0;
  if (system.GetAdaptersAddresses(flags, nullptr, &addressesSize) != ERROR_BUFFER_OVERFLOW || addressesSize == 0)
    return servers;
  std::vector<BYTE> addressesBuffer(addressesSize, 0);
  auto* addresses = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(addressesBuffer.data());
  if (system.GetAdaptersAddresses(flags, addresses, &addressesSize) != ERROR_SUCCESS) return servers;

  const IP_ADAPTER_INFO* adapter = adapters;
  while (adapter && adapter->Type != kEthernet && adapter->Type != kWireless) adapter = adapter->Next;
  if (!adapter || inet_addr(adapter->IpAddressList.IpAddress.String) == 0) return servers;
  for (const IP_ADAPTER_DNS_SERVER_ADDRESS* dns = addresses->FirstDnsServerAddress; dns; dns = dns->Next) {
    const SOCKADDR* address = dns->Address.lpSockaddr;
    // Both the family and the length must fit before the cast to sockaddr_in below.
    if (!address || address->sa_family != AF_INET || dns->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in)))
      continue;
    const CString text = AddressText(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (text.Find(L"192.") != 0) servers += text + L";";
  }
  return servers;
}

CString CCountTask_VirusLibUpdate::GetURL() const {
  const CString page = PageUrl(L"/libup.htm?");
  if (page.IsEmpty()) return page;
  CString query = L"mid=" + UrlEncode(GetPingMachineId());
  if (type == 1) query += L"&type=2";
  if (type == 2) query += L"&type=1";
  query += Pair(L"lib_v", lib_v) + Pair(L"app_v", GetOwnVersion());
  const CString pid = GetPingProductId();
  if (success) {
    query += L"&st=1" + Pair(L"pid", pid);
  } else {
    // The lookup and the adapter queries are made for a failure only, so a success report never
    // waits for the network.
    query += L"&st=0" + Pair(L"code", Number(code)) + Pair(L"file", file) + Pair(L"sip", UpdateServerAddress(m_system)) +
             Pair(L"dns", GetAdapterDnsServers(m_system)) + Pair(L"pid", pid);
  }
  return page + query;
}

CString CCountTask_Crash::GetURL() const {
  const CString page = PageUrl(L"/crash.htm?");
  if (page.IsEmpty()) return page;
  return page + L"mid=" + UrlEncode(GetPingMachineId()) + Pair(L"os", GetPingOsVersion()) +
         Pair(L"app_v", GetOwnVersion());
}

CString CCountTask_MonitorFail::GetURL() const {
  const CString page = PageUrl(L"/monitor.htm?");
  if (page.IsEmpty()) return page;
  return page + L"mid=" + UrlEncode(GetPingMachineId()) + Pair(L"os", GetPingOsVersion()) +
         Pair(L"app_v", GetOwnVersion()) + Pair(L"sys_v", SystemFileVersion(L"\\fltlib.dll")) +
         Pair(L"dll_v", SystemFileVersion(L"\\drivers\\fltMgr.sys"));
}

CString CCountTask_Scan::GetURL() const {
  const CString page = PageUrl(L"/scan.htm?");
  if (page.IsEmpty()) return page;
  CString joined;
  // The names are joined before they are encoded, so the separators arrive as %7C; without names,
  // vname is sent empty.
  for (size_t i = 0; i < names.size() && i < kMaxScanNames; ++i) joined += (i ? L"|" : L"") + names[i];
  return page + L"mid=" + UrlEncode(GetPingMachineId()) + Pair(L"type", Number(type)) + Pair(L"st", Number(st)) +
         Pair(L"vname", joined);
}

CString CCountTask_UninstallAV::GetURL() const {
  const CString page = PageUrl(L"/unav.htm?");
  if (page.IsEmpty()) return page;
  return page + L"mid=" + UrlEncode(GetPingMachineId()) + Pair(L"av", av) + Pair(L"act", act);
}
