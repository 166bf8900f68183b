/*
 * Fills the test switches from an ini file in a test build, and hands back defaults that switch
 * nothing on in other builds or when the file is absent. Throw turns a switch that has fired into
 * one of two kinds of exception.
 */
#include "EngineTestSwitches.h"

#include <windows.h>

#include <stdexcept>

#include "SignatureCache.h"
#include "ThreatScanner.h"

namespace scanengine {

void EngineTestSwitches::Throw(const wchar_t* what) const {
  if (throwStd) throw std::runtime_error("engine test switch");
  // Thrown as a pointer to a heap object, so a handler must catch the pointer and see that the
  // object is deleted.
  throw new ThreatScannerException(kEngineErrorTestSwitch, what);
}

EngineTestSwitches ReadEngineTestSwitches(const std::wstring& engineFolder) {
  EngineTestSwitches switches;
#ifndef ZYN_TEST_SWITCHES
  (void)engineFolder;  // the shipped build has no switches
#else
  const std::wstring file = PluginsFolder(engineFolder) + L"engine-test.ini";
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return switches;
  const wchar_t* section = L"Engine";
  switches.initResult = static_cast<int>(GetPrivateProfileIntW(section, L"InitResult", 0, file.c_str()));
  wchar_t text[MAX_PATH] = L"";
  GetPrivateProfileStringW(section, L"ThrowOnScan", L"", text, MAX_PATH, file.c_str());
  // Copied out at once, since the same buffer is overwritten by the ThrowKind value below.
  switches.throwOnScan = text;
  switches.throwOnOption = static_cast<int>(GetPrivateProfileIntW(section, L"ThrowOnOption", -1, file.c_str()));
  switches.throwOnCallbacks = GetPrivateProfileIntW(section, L"ThrowOnCallbacks", 0, file.c_str()) != 0;
  GetPrivateProfileStringW(section, L"ThrowKind", L"", text, MAX_PATH, file.c_str());
  switches.throwStd = lstrcmpiW(text, L"std") == 0;
#endif
  return switches;
}

}  // namespace scanengine
