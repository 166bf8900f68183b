// The server end of the control pipe (FlControlProtocol.h): a fixed set of pipe instances, each
// served by a thread of its own that hands its requests to the scanner and writes the outcome back.
#pragma once

#include <windows.h>

#include <thread>
#include <vector>

#include "ZynHandle.h"
#include "FlScanner.h"

class FlControlServer {
 public:
  static constexpr int kInstances = 16;
  // Full control for the administrators and the system, nothing for anyone else.
  static constexpr const WCHAR* kPipeSecurity = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";

  // Throws std::system_error when the pipe cannot be created.
  explicit FlControlServer(FlScanner& scanner);
  ~FlControlServer();
  FlControlServer(const FlControlServer&) = delete;
  FlControlServer& operator=(const FlControlServer&) = delete;

 private:
  void Serve(HANDLE pipe);
  bool Await(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, DWORD& bytes) const;
  FlControlReply Answer(const std::vector<BYTE>& message, DWORD size);

  FlScanner& m_scanner;
  ZynKernelHandle m_stop;  // event
  std::vector<ZynKernelHandle> m_pipes;
  std::vector<std::thread> m_threads;
};
