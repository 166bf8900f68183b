#include "FlTestSwitch.h"

#include "FileContent.h"

bool FlTestSwitchRefuses(const std::wstring& folder, FlStartStep step) {
  std::string words;
  if (!ReadFileContent(folder + L"BDFLTLIB.fail", 4096, words)) return false;
  return words.find(step == FlStartStep::Driver ? "StartDriver" : "StartScanner") !=
         std::string::npos;
}
