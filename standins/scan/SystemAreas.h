// The system areas: the image files of the running processes and the programs that the Run keys
// start, each with the name the engine reports it under ("<System>=>...").
#pragma once

#include <string>
#include <vector>

namespace scanengine {

struct SystemObject {
  int kind;            // kObjectProcess or kObjectRegistry
  std::wstring name;   // "<System>=>C:\x.exe (disk)", "<System>=>HKEY_...\Run=>value=>C:\x.exe"
  std::wstring file;   // the file to scan
};

std::vector<SystemObject> ProcessImages();
std::vector<SystemObject> RunKeyPrograms();

// The program a command line starts: the quoted part, or the longest leading part up to a blank
// that names an existing file; empty when none does.
std::wstring ProgramOfCommand(const std::wstring& command);

}  // namespace scanengine
