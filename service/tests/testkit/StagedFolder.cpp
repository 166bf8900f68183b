/*
 * Gives a test a temporary folder of its own, filled with copies from the running program's
 * folder, so that programs can run there apart from the build output. The constructor creates and
 * fills the folder, Start and Run launch programs with it as working directory, and the destructor
 * deletes the tree. RunInStagedFolder goes further: it copies the test program itself, runs the
 * copy and passes on its exit code. An environment variable tells the copy that it is already
 * staged.
 */
#include "StagedFolder.h"

#include <vector>

namespace zyntest {

namespace {

const wchar_t* const kRuntimeDlls[] = {L"libgcc_s_dw2-1.dll", L"libstdc++-6.dll", L"libwinpthread-1.dll"};

// The result ends in a backslash, as the callers append names directly. It is empty when the
// folder cannot be created.
std::wstring MakeUniqueFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  for (;;) {
    const std::wstring folder = std::wstring(temp) + L"zynstage_" + std::to_wstring(GetCurrentProcessId()) +
                                L"_" + std::to_wstring(InterlockedIncrement(&counter));
    // Creating the folder is itself the test for a free name. If process 4120 finds
    // zynstage_4120_1 left behind, the counter moves on to zynstage_4120_2; any other error ends
    // the loop, which would otherwise spin forever.
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder + L'\\';
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
}

}  // namespace

// Keeps the trailing backslash: C:\out\test.exe gives C:\out\.
std::wstring BinFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

void DeleteTree(const std::wstring& folder) {
  // The long-path form, so that folders nested beyond MAX_PATH go too.
  std::wstring base = folder.compare(0, 4, L"\\\\?\\") == 0 ? folder : L"\\\\?\\" + folder;
  // The long-path form is not normalized by Windows, so a doubled backslash in the joined names
  // would not be collapsed.
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = base + L'\\' + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(child);
      } else {
        // DeleteFileW refuses read-only files, so the attribute is cleared first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find, &found));
    // Closed before the removal below, since an open search handle keeps the folder in use.
    FindClose(find);
  }
  RemoveDirectoryW(base.c_str());
}

// Copy results are not checked here; a caller that depends on a file can call CopyFromBin itself
// and test its answer.
StagedFolder::StagedFolder(std::initializer_list<const wchar_t*> binFiles) : path_(MakeUniqueFolder()) {
  for (const wchar_t* dll : kRuntimeDlls) CopyFromBin(dll);
  for (const wchar_t* file : binFiles) CopyFromBin(file);
}

StagedFolder::~StagedFolder() {
  if (!path_.empty()) DeleteTree(path_);
}

bool StagedFolder::CopyFromBin(const std::wstring& name, const std::wstring& as) const {
  return CopyFileW((BinFolder() + name).c_str(), (path_ + (as.empty() ? name : as)).c_str(), FALSE) != FALSE;
}

// Returns the process handle, which the caller must close, or null when the process did not start.
HANDLE StagedFolder::Start(const std::wstring& program, const std::wstring& arguments) const {
  std::wstring commandLine = L"\"" + path_ + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  // CreateProcessW may write into its command line, so it gets a writable, terminated copy.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, path_.c_str(), &startup,
                      &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Returns ~0u when the program did not start, and STILL_ACTIVE (259) when it ran out of time and
// was ended.
DWORD StagedFolder::Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) const {
  HANDLE process = Start(program, arguments);
  if (process == nullptr) return ~0u;
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process, &code);
  else
    TerminateProcess(process, 1);
  CloseHandle(process);
  return code;
}

// Returns -1 inside the copy, which tells the caller to go on with its tests; any other value is
// the exit code for the outer program.
int RunInStagedFolder(int argc, wchar_t** argv, std::initializer_list<const wchar_t*> binFiles) {
  constexpr wchar_t kStagedVariable[] = L"ZYN_TEST_STAGED";
  if (GetEnvironmentVariableW(kStagedVariable, nullptr, 0) != 0) return -1;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring program = wcsrchr(self, L'\\') + 1;
  StagedFolder folder(binFiles);
  if (!folder.CopyFromBin(program)) return 3;
  std::wstring commandLine = L"\"" + folder.Path() + program + L"\"";
  for (int i = 1; i < argc; ++i) commandLine += std::wstring(L" \"") + argv[i] + L"\"";
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');

  // Must precede CreateProcessW: the null environment argument hands the child a copy of this
  // process's variables.
  SetEnvironmentVariableW(kStagedVariable, L"1");
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The child can use these handles only if each is inheritable and CreateProcessW is called with
  // inheritance on.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.Path().c_str(),
                      &startup, &process))
    return 4;
  CloseHandle(process.hThread);
  // The folder is deleted when this function returns, so the child must have ended by then.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 5;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  // A status such as 0xC0000135 (a DLL the copy needs is missing) is a failure, never the
  // negative "inside the staged copy" answer.
  return code > 0x7FFFFFFF ? 1 : static_cast<int>(code);
}

// Sharing for writing lets a test read a file that another process still has open. A file that
// cannot be opened gives the same empty string as an empty one.
std::string StagedFolder::ReadFile(const std::wstring& name) const {
  HANDLE file = CreateFileW((path_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string content;
  char chunk[4096];
  DWORD read = 0;
  while (::ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0) content.append(chunk, read);
  CloseHandle(file);
  return content;
}

}  // namespace zyntest
