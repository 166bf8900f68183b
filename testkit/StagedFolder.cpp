/*
 * Runs programs from a temporary folder of their own, filled with copies from the build's bin
 * folder. A StagedFolder makes the folder, copies files in, starts programs there and deletes the
 * tree when it goes out of scope. RunInStagedFolder uses this to start a copy of the current
 * program in such a folder and hand back its exit code. An environment variable tells the copy
 * that it is staged and where the build's files are, so BuildBinFolder gives the same folder on
 * both sides.
 */
#include "StagedFolder.h"

#include "FileLinks.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace zyntest {

namespace {

const wchar_t* const kRuntimeDlls[] = {L"libgcc_s_dw2-1.dll", L"libstdc++-6.dll", L"libwinpthread-1.dll"};
// Set in a staged copy's environment: the build's bin folder it came from.
const wchar_t kStagedVariable[] = L"ZYN_TEST_STAGED_FROM";

std::wstring MakeUniqueFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  for (;;) {
    // The process id keeps processes apart and the counter keeps calls within one apart: process
    // 1234 gets zynstage_1234_1 first. A name left over from an earlier run moves on to the next
    // number; any other error gives an empty path.
    const std::wstring folder = std::wstring(temp) + L"zynstage_" + std::to_wstring(GetCurrentProcessId()) +
                                L"_" + std::to_wstring(InterlockedIncrement(&counter));
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder + L'\\';
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
}

// CreateProcessW may write into its command line, so it needs a buffer of its own with a
// terminator.
std::vector<wchar_t> Writable(const std::wstring& text) {
  std::vector<wchar_t> buffer(text.begin(), text.end());
  buffer.push_back(L'\0');
  return buffer;
}

// Starts a program; `inherit` hands it this process's standard handles.
ZynKernelHandle StartProcess(const std::wstring& commandLine, const std::wstring& folder, bool inherit) {
  std::vector<wchar_t> buffer = Writable(commandLine);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (inherit) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // A handle reaches the child only if it is marked inheritable and the process is created with
    // inheritance on.
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, inherit, 0, nullptr, folder.c_str(), &startup,
                      &process))
    return ZynKernelHandle();
  CloseHandle(process.hThread);
  return ZynKernelHandle(process.hProcess);
}

DWORD ExitCodeAfterEnd(const ZynKernelHandle& process) {
  WaitForSingleObject(process.Get(), INFINITE);
  // Stays in place if the exit code cannot be read, the same value the callers use for a program
  // that did not start.
  DWORD code = ~0u;
  GetExitCodeProcess(process.Get(), &code);
  return code;
}

}  // namespace

std::wstring BinFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  // Keeps the last backslash, so callers append a file name directly.
  return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::wstring BuildBinFolder() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(kStagedVariable, folder, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
  // more means that the buffer holds no usable path.
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : BinFolder();
}

std::vector<std::wstring> ProgramFolderFiles() {
  std::vector<std::wstring> files;
  const std::string list = ReadBytes(BuildBinFolder() + L"program-folder.txt");
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    // The last line counts even without a line break at its end.
    if (end == std::string::npos) end = list.size();
    std::wstring line(list.begin() + start, list.begin() + end);
    // Lists with Windows line ends work too: "a.dll\r" becomes "a.dll", and a line with nothing
    // else on it is skipped.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty()) files.push_back(line);
    start = end + 1;
  }
  return files;
}

void DeleteTree(const std::wstring& folder) {
  // The long-path form, so that folders nested beyond MAX_PATH go too.
  std::wstring base = folder.compare(0, 4, L"\\\\?\\") == 0 ? folder : L"\\\\?\\" + folder;
  // Paths in the long form are not tidied by Windows, so a trailing backslash would give a double
  // one once a name is appended.
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  const DWORD attributes = GetFileAttributesW(base.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    RemoveFolderLink(base);  // the link, never what it points to
    return;
  }
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((base + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = base + L'\\' + name;
      // Links take this way too, whatever they point to, so that the test at the top of the call
      // removes the link instead of walking through it.
      if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        DeleteTree(child);
      } else {
        // A read-only file cannot be deleted until that attribute is cleared.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find, &found));
    // An open search keeps the folder in use, so it is closed before the folder is removed.
    FindClose(find);
  }
  RemoveDirectoryW(base.c_str());
}

StagedFolder::StagedFolder(std::initializer_list<const wchar_t*> binFiles) : path_(MakeUniqueFolder()) {
  for (const wchar_t* dll : kRuntimeDlls) CopyFromBin(dll);
  // A file from a subfolder lands at the top of the staged folder: "sub\a.dll" is copied as
  // "a.dll". A name without a backslash stays whole, because npos + 1 is 0.
  for (const std::wstring file : binFiles) CopyFromBin(file, file.substr(file.rfind(L'\\') + 1));
}

StagedFolder::~StagedFolder() {
  // The path is empty when no folder could be made, and then there is nothing to delete.
  if (!path_.empty()) DeleteTree(path_);
}

bool StagedFolder::CopyFromBin(const std::wstring& name, const std::wstring& as) const {
  return CopyFileW((BuildBinFolder() + name).c_str(), (path_ + (as.empty() ? name : as)).c_str(), FALSE) != FALSE;
}

bool StagedFolder::CopyProgramFolder() const {
  const std::vector<std::wstring> files = ProgramFolderFiles();
  // An empty or unreadable list counts as a failure, not as a folder with nothing to copy.
  bool copied = !files.empty();
  for (const std::wstring& file : files) {
    // Makes the parents from the outside in: for "a\b\c.dll" first "a", then "a\b". One that
    // already exists just makes the call fail, which does no harm.
    for (size_t slash = file.find(L'\\'); slash != std::wstring::npos; slash = file.find(L'\\', slash + 1))
      CreateDirectoryW((path_ + file.substr(0, slash)).c_str(), nullptr);
    // The copy stands before the &&, so that one failure does not keep the remaining files from
    // being copied.
    copied = CopyFromBin(file) && copied;
  }
  return copied;
}

// The handle is released to the caller, who must close it; it is null when the program did not
// start.
HANDLE StagedFolder::Start(const std::wstring& program, const std::wstring& arguments) const {
  std::wstring commandLine = L"\"" + path_ + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  return StartProcess(commandLine, path_, false).Release();
}

DWORD StagedFolder::Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) const {
  const ZynKernelHandle process(Start(program, arguments));
  if (!process) return ~0u;
  // This value is returned when the time runs out, and the process is then terminated; ~0u means
  // that it did not start.
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.Get(), &code);
  else
    TerminateProcess(process.Get(), 1);
  return code;
}

DWORD RunInheriting(const std::wstring& program, const std::wstring& arguments) {
  const std::wstring folder = program.substr(0, program.rfind(L'\\') + 1);
  const ZynKernelHandle process = StartProcess(L"\"" + program + L"\" " + arguments, folder, true);
  return process ? ExitCodeAfterEnd(process) : ~0u;
}

int RunInStagedFolder(int argc, wchar_t** argv, std::initializer_list<const wchar_t*> binFiles,
                      bool programFolder) {
  // The variable is set only for the staged copy, so finding it means this is the copy: -1 tells
  // the caller to carry on with its own work.
  if (GetEnvironmentVariableW(kStagedVariable, nullptr, 0) != 0) return -1;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring program = wcsrchr(self, L'\\') + 1;
  // Lives until the function returns, after the child has ended, so its files are no longer in use
  // when they are deleted.
  StagedFolder folder(binFiles);
  if (!folder.CopyFromBin(program) || (programFolder && !folder.CopyProgramFolder())) return 3;
  std::wstring arguments;
  // Each argument gets quotes of its own, so one with blanks stays whole: a and b c become "a" "b
  // c".
  for (int i = 1; i < argc; ++i) arguments += std::wstring(i > 1 ? L" \"" : L"\"") + argv[i] + L"\"";
  // Set before the start because the child takes a copy of the environment then, and removed
  // afterwards so that this process does not pass for a staged one.
  SetEnvironmentVariableW(kStagedVariable, BinFolder().c_str());
  const DWORD code = RunInheriting(folder.Path() + program, arguments);
  SetEnvironmentVariableW(kStagedVariable, nullptr);
  if (code == ~0u) return 4;
  // A status such as 0xC0000135 (a DLL the copy needs is missing) is a failure, never the
  // negative "inside the staged copy" answer.
  return code > 0x7FFFFFFF ? 1 : static_cast<int>(code);
}

std::string StagedFolder::ReadFile(const std::wstring& name) const { return ReadBytes(path_ + name); }

}  // namespace zyntest
