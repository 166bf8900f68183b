/*
 * Tells whether a start step is to be refused: never without ZYN_TEST_SWITCHES, otherwise when the
 * switch file contains that step's word.
 */
#include "FlTestSwitch.h"

#include "FileContent.h"

bool FlTestSwitchRefuses(const std::wstring& folder, FlStartStep step) {
#ifndef ZYN_TEST_SWITCHES
  (void)folder;
  (void)step;
  return false;  // the shipped build has no switch
#else
  std::string words;
  if (!ReadFileContent(folder + L"BDFLTLIB.fail", 4096, words)) return false;
  return words.find(step == FlStartStep::Driver ? "StartDriver" : "StartScanner") !=
         std::string::npos;
#endif
}
