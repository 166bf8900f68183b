// Test fixtures for the scan engine: an engine folder of its own with signature files, the test
// files (the EICAR test file is put together at run time) and zip archives.
#pragma once

#include <windows.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

std::string EicarBytes();
// A file that the shipped "Win32." test signature finds and the engine can clean: the clean
// bytes with the pattern inserted at `at`.
std::string DisinfectPattern();
std::string WithPattern(const std::string& clean, size_t at);
// The bytes with one to eight random edits (a byte changed, bytes removed or inserted, the rest cut).
std::string Mutate(std::string bytes, std::mt19937& random);
// Bytes that deflate cannot shrink, the same for the same seed.
std::string NoiseBytes(size_t size, unsigned seed);

class EngineFolder {
 public:
  EngineFolder();
  ~EngineFolder();
  EngineFolder(const EngineFolder&) = delete;
  EngineFolder& operator=(const EngineFolder&) = delete;

  const std::wstring& Path() const { return m_path; }  // with a trailing backslash
  std::wstring Plugins() const { return m_path + L"Plugins\\"; }
  std::wstring Cache() const { return Plugins() + L"cache.000"; }
  std::wstring operator/(const std::wstring& name) const { return m_path + name; }

  // Writes a file below the folder (folders made as needed).
  void Write(const std::wstring& relative, const std::string& bytes) const;
  std::string Read(const std::wstring& relative) const;
  // Copies the shipped default signature set into Plugins.
  void InstallDefaultSignatures() const;
  // Sets a file's last-write time to now + seconds.
  void Touch(const std::wstring& relative, int seconds) const;

 private:
  std::wstring m_path;
};

// Writes a zip archive (stored or deflated members, optionally with a password).
bool WriteZip(const std::wstring& path, const std::vector<std::pair<std::string, std::string>>& members,
              const char* password = nullptr);

std::string Narrow(const std::wstring& text);

// A signature set that standins/scan/tools/signature_set.py wrote into the build folder for the
// tests (the ctest fixture zyn_signature_sets), with a trailing backslash: "small" (500 body,
// 100 MD5 and 20 SHA-256 signatures) or "large" (100,000 body signatures).
std::wstring GeneratedSet(const wchar_t* name);
// Its files that must be found (below found\) and the signature that finds each.
std::vector<std::pair<std::wstring, std::string>> PlantedFiles(const std::wstring& set);

}  // namespace enginetest
