// A calling program of the scan channel for the router host's tests: runs the operations given
// as arguments, in order, through the scanner proxy (or as raw router messages), and prints what
// the host answered, one line each.
//
//   add=P  start=N  pause  resume  stop  stopall  skip=P  list=F  list2=F  plugins=NAME  item=T
//   settings  wlist  reload  scanning  idle  pid   raw=CMD:HEX (prints "reply=HEX")
//   hang   (joins as the proxy, prints "ready" and waits until killed; the proxy stays connected and answers events)
#include <windows.h>

#include <RPScannerProxy.h>
#include <RouterClient.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::vector<uint8_t> FromHex(const std::wstring& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::wcstoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

std::string ToHex(const uint8_t* data, uint32_t size) {
  std::string hex;
  char digits[3];
  for (uint32_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof(digits), "%02x", data[i]);
    hex += digits;
  }
  return hex;
}

// Sends one raw command to the host from an endpoint of its own and waits for the reply.
void SendRaw(const std::wstring& spec) {
  const size_t colon = spec.find(L':');
  const uint32_t command = std::wcstoul(spec.substr(0, colon).c_str(), nullptr, 10);
  const std::vector<uint8_t> body =
      colon == std::wstring::npos ? std::vector<uint8_t>() : FromHex(spec.substr(colon + 1));
  CRouterClient* client = nullptr;
  RouterCreate(&client, kScannerPipe, "ScanClientRaw");
  CIOVec reply;
  const uint32_t status =
      RouterSendAndWait(client, kScannerHostName, command, body.data(),
                        static_cast<uint32_t>(body.size()), &reply, nullptr);
  RouterDestroy(client);
  PrintLine(status == kRouterOk ? "reply=" + ToHex(reply.Data(), reply.Size())
                                : "status=" + std::to_string(status));
}

// Runs one operation; false for an unknown one. The proxy joins the channel at its first use.
bool Run(std::unique_ptr<CRPScanner_Proxy>& joined, const std::wstring& op) {
  const size_t equals = op.find(L'=');
  const std::wstring name = op.substr(0, equals);
  const std::wstring arg = equals == std::wstring::npos ? std::wstring() : op.substr(equals + 1);
  if (name == L"raw") {
    SendRaw(arg);
    return true;
  }
  if (!joined) joined.reset(new CRPScanner_Proxy);
  CRPScanner_Proxy& proxy = *joined;
  if (name == L"add") {
    proxy.AddScanPath(arg.c_str());
  } else if (name == L"start") {
    proxy.StartScan(std::wcstol(arg.c_str(), nullptr, 10));
  } else if (name == L"pause") {
    proxy.Pause();
  } else if (name == L"resume") {
    proxy.Resume();
  } else if (name == L"stop") {
    proxy.Stop();
  } else if (name == L"stopall") {
    proxy.StopAll();
  } else if (name == L"skip") {
    proxy.SkipFile(arg.c_str());
  } else if (name == L"list") {
    proxy.LoadScanList(arg.c_str());
  } else if (name == L"list2") {
    proxy.LoadScanList2(arg.c_str());
  } else if (name == L"plugins") {
    PluginListBlock block = {};
    block.enabled = 1;
    wcsncpy(block.fileName, arg.c_str(), 259);
    proxy.LoadPluginsList(&block);
  } else if (name == L"item") {
    ScanItemBlock block = {};
    block.length = 4;
    std::memcpy(block.data, "\x01\x02\x03\x04", 4);
    proxy.AddScanItem(arg.c_str(), &block);
  } else if (name == L"settings") {
    proxy.OnSettingsChanged();
  } else if (name == L"wlist") {
    proxy.OnUserWhiteListUpdated();
  } else if (name == L"reload") {
    proxy.ReloadOptions();
  } else if (name == L"scanning") {
    PrintLine("scanning=" + std::to_string(proxy.IsScanning()));
  } else if (name == L"idle") {
    PrintLine("idle=" + std::to_string(proxy.IsIdle()));
  } else if (name == L"pid") {
    PrintLine("pid=" + std::to_string(proxy.GetServicePid()));
  } else if (name == L"hang") {
    PrintLine("ready");
    Sleep(INFINITE);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::unique_ptr<CRPScanner_Proxy> proxy;
  for (int i = 1; i < argc; ++i) {
    if (!Run(proxy, argv[i]))
      return 2;
  }
  return 0;
}
