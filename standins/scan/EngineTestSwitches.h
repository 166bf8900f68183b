// Test switches of the engine, read by its test build (ZYN_TEST_SWITCHES) from
// Plugins\engine-test.ini in the engine folder when that file exists; the shipped build never
// reads the file, so that whoever can write the program folder cannot stop the SYSTEM service's
// engine. Section [Engine]:
//   InitResult=<n>        ThreatScanner_Initialize answers n (when not 0) without loading anything
//   ThrowOnScan=<name>    scanning a file of this name (no folder; case ignored) throws
//   ThrowOnOption=<id>    setting this number or text option throws
//   ThrowOnCallbacks=1    setting the result or text callback throws
//   ThrowKind=std         the switches above throw std::runtime_error instead of the engine's
//                         own exception object
#pragma once

#include <string>

namespace scanengine {

struct EngineTestSwitches {
  int initResult = 0;
  std::wstring throwOnScan;
  int throwOnOption = -1;
  bool throwOnCallbacks = false;
  bool throwStd = false;

  // Throws as the switches say (the engine's exception or std::runtime_error).
  [[noreturn]] void Throw(const wchar_t* what) const;
};

EngineTestSwitches ReadEngineTestSwitches(const std::wstring& engineFolder);

}  // namespace scanengine
