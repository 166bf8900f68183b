/*
 * Gives the engine tests their surroundings: a temporary folder per EngineFolder object, sample
 * contents, zip archives, and seeded noise and damage. A test creates the folder, fills it through
 * Write or InstallDefaultSignatures, and hands its path to the engine; the destructor deletes the
 * whole tree. Paths passed to the folder's methods are relative to it. GeneratedSet and
 * PlantedFiles instead locate prepared sets beside the build's output and read what they list.
 */
#include "EngineFixture.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <random>

#include "StagedFolder.h"
#include "TestFiles.h"

namespace enginetest {

namespace {

// The shipped signatures' test patterns are kept reversed and turned round at run time, so that
// no file of the tree or of the build (test programs included) holds one: a scan of the build
// machine, or of a staged test program, finds nothing.
std::string Reversed(const std::string& text) { return std::string(text.rbegin(), text.rend()); }

}  // namespace

std::string EicarBytes() {
  return Reversed("*H+H$!ELIF-TSET-SURIVITNA-DRADNATS-RACIE$}7)CC7)^P(45XZP\\4[PA@%P!O5X");
}

// The length 30 counts 18 characters, 4 control bytes and 8 more characters, and must change with
// the literal: a smaller number would cut off what becomes the start once reversed.
std::string DisinfectPattern() { return Reversed(std::string("NRETTAP-TSET-TCEFN\x04\x03\x02\x01ISID-NYZ", 30)); }

// Inserts without overwriting, so the result is 30 bytes longer. An offset equal to the size
// appends; a larger one makes substr throw.
std::string WithPattern(const std::string& clean, size_t at) {
  return clean.substr(0, at) + DisinfectPattern() + clean.substr(at);
}

std::string NoiseBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

std::string Narrow(const std::wstring& text) {
  // Passing -1 makes the size include the terminator: "abc" gives 4, hence a string of 3. Empty
  // text gives 1 and a failure gives 0, and both return an empty string.
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], size, nullptr, nullptr);
  return out;
}

EngineFolder::EngineFolder() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  // The process id separates test programs running at once, and the counter separates folders
  // within one process. The closing backslash lets the other methods append relative names
  // directly.
  m_path = std::wstring(temp) + L"zynengine_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(InterlockedIncrement(&counter)) + L"\\";
  CreateDirectoryW(m_path.c_str(), nullptr);
  CreateDirectoryW(Plugins().c_str(), nullptr);
}

EngineFolder::~EngineFolder() { zyntest::DeleteTree(m_path); }

void EngineFolder::Write(const std::wstring& relative, const std::string& bytes) const {
  zyntest::WriteBytes(m_path + relative, bytes);
}

std::string EngineFolder::Read(const std::wstring& relative) const { return zyntest::ReadBytes(m_path + relative); }

void EngineFolder::InstallDefaultSignatures() const {
  CopyFileW((zyntest::BuildBinFolder() + L"Plugins\\zyn.ndb").c_str(), (Plugins() + L"zyn.ndb").c_str(), FALSE);
}

void EngineFolder::Touch(const std::wstring& relative, int seconds) const {
  const HANDLE file = CreateFileW((m_path + relative).c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
  // File times count units of 100 nanoseconds, so 3 seconds add 30000000. The 64-bit sum carries
  // from the low half into the high one.
  time.QuadPart += static_cast<LONGLONG>(seconds) * 10000000LL;
  const FILETIME when{time.LowPart, time.HighPart};
  // The two null arguments leave creation and access times alone; only the last write time moves.
  SetFileTime(file, nullptr, nullptr, &when);
  CloseHandle(file);
}

bool WriteZip(const std::wstring& path, const std::vector<std::pair<std::string, std::string>>& members,
              const char* password) {
  zipFile zip = zipOpen64(Narrow(path).c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& member : members) {
    zip_fileinfo info{};
    // The checksum is needed before any data is written, because minizip takes it when opening an
    // encrypted member.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(member.second.data()), static_cast<uInt>(member.second.size()));
    ok = ok && zipOpenNewFileInZip3_64(zip, member.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password,
                                       crc, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, member.second.data(), static_cast<unsigned>(member.second.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose comes first in the condition so that the archive is closed even after a member has
  // failed.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Applies 1 to 8 random edits to its own copy. The generator is taken by reference, so successive
// calls continue its sequence and damage the same input differently.
std::string Mutate(std::string bytes, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 8);
  // A cut at position 0 can empty the string, and the modulo below needs a size above zero.
  for (int i = 0; i < edits && !bytes.empty(); ++i) {
    const size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] = static_cast<char>(random()); break;
      // erase stops at the end of the string: at position 8 of 10 bytes, a count of 16 removes 2.
      case 1: bytes.erase(at, 1 + random() % 16); break;
      case 2: bytes.insert(at, 1 + random() % 8, static_cast<char>(random())); break;
      default: bytes.resize(at); break;
    }
  }
  return bytes;
}

std::wstring GeneratedSet(const wchar_t* name) {
  return zyntest::BuildBinFolder() + L"..\\signature-sets\\" + name + L"\\";
}

std::vector<std::pair<std::wstring, std::string>> PlantedFiles(const std::wstring& set) {
  std::vector<std::pair<std::wstring, std::string>> planted;
  const std::string manifest = zyntest::ReadBytes(set + L"found.txt");
  size_t start = 0;
  while (start < manifest.size()) {
    size_t end = manifest.find('\n', start);
    if (end == std::string::npos) end = manifest.size();
    const std::string line = manifest.substr(start, end - start);
    // Moves on before the tab check, so a skipped line cannot be read again. Without a final
    // newline, start passes the size and the loop ends.
    start = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // The name is widened character by character, which suits ASCII names; later tabs stay in the
    // second part.
    planted.emplace_back(std::wstring(line.begin(), line.begin() + tab), line.substr(tab + 1));
  }
  return planted;
}

}  // namespace enginetest
