// A program folder of its own for a test: a fresh temporary folder into which the test copies the
// programs and DLLs it needs from the build's bin folder (the compiler runtime DLLs always come
// along), or every file that the installed program folder holds. The folder and everything in it
// is deleted when the object goes.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace zyntest {

class StagedFolder {
 public:
  // `binFiles` are relative to bin/; each lands in the folder under its file name, so that
  // "testbuild\\SCAN.DLL" stages the engine's test build as SCAN.DLL.
  explicit StagedFolder(std::initializer_list<const wchar_t*> binFiles = {});
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // The folder with a trailing backslash.
  const std::wstring& Path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + name; }

  // Copies a file of bin/ into the folder, optionally under another name; false when it failed.
  bool CopyFromBin(const std::wstring& name, const std::wstring& as = std::wstring()) const;
  // Copies every file of the installed program folder (ProgramFolderFiles) from bin/, subfolders
  // included; false when one is missing.
  bool CopyProgramFolder() const;

  // Starts a program of the folder with the given arguments, current folder the staged folder.
  // Answers the process handle (the caller closes it), or null.
  HANDLE Start(const std::wstring& program, const std::wstring& arguments) const;

  // Starts the program and waits up to timeoutMs for its end; answers its exit code, or
  // STILL_ACTIVE when it was still running (it is then terminated), or ~0u when it did not start.
  DWORD Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs = 60000) const;

  // Reads a whole file of the folder (empty when missing).
  std::string ReadFile(const std::wstring& name) const;

 private:
  std::wstring path_;
};

// For a test program whose tests need a program folder of their own: outside such a folder,
// stages a copy of the running program with `binFiles` into a fresh folder, runs it there with
// the same arguments (sharing the standard handles) and answers its exit code (1 for a status
// that is no exit code, such as a loader error); inside the staged copy, answers -1 and the
// tests run.
// With `programFolder`, every file of the installed program folder is staged as well.
int RunInStagedFolder(int argc, wchar_t** argv, std::initializer_list<const wchar_t*> binFiles,
                      bool programFolder = false);

// The folder of the running test program, with a trailing backslash: the build's bin folder,
// or the staged folder inside a staged copy.
std::wstring BinFolder();
// The build's bin folder, also from inside a staged copy, with a trailing backslash.
std::wstring BuildBinFolder();

// The files of the installed program folder, relative to it ("Zynrp.exe", "Plugins\zyn.ndb"),
// as the build's install rules list them in bin/program-folder.txt.
std::vector<std::wstring> ProgramFolderFiles();

// Runs a program with this process's standard handles, current folder the program's, and waits
// for it; its exit code, ~0u when it did not start.
DWORD RunInheriting(const std::wstring& program, const std::wstring& arguments);

// Deletes a folder and everything below it; links inside are removed, never followed.
void DeleteTree(const std::wstring& folder);

}  // namespace zyntest
