// Builder of PE test files: headers, sections, imports, exports, resources (version resources
// included), TLS and overlay, laid out the way a linker does it; plus temporary files on disk.
//
// Sections the builder generates (".idata", ".edata", ".rsrc", ".tls") follow the caller's
// sections in that order. Offsets() tells where the headers landed, so that a test can damage
// the built image with Poke.
#pragma once

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ZBFileOpen.h"
#include "ZynHandle.h"

namespace zbtest {

using Bytes = std::vector<BYTE>;

template <class T>
void Poke(Bytes& image, size_t offset, T value) {
  if (offset + sizeof(T) > image.size()) image.resize(offset + sizeof(T));
  memcpy(image.data() + offset, &value, sizeof(T));
}

template <class T>
T Peek(const Bytes& image, size_t offset) {
  T value{};
  memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

// Where the parts of a built image lie.
struct PeOffsets {
  DWORD peHeader = 0;      // the "PE\0\0" signature (e_lfanew)
  DWORD fileHeader = 0;
  DWORD optionalHeader = 0;
  DWORD dataDirectories = 0;
  DWORD sectionTable = 0;
  std::vector<DWORD> sectionRvas;  // every section, generated ones included, in table order
  std::vector<DWORD> sectionRaw;   // their PointerToRawData
  DWORD imageEnd = 0;              // end of the last section's raw data (overlay starts here)
};

struct PeImport {
  std::string name;   // empty: by ordinal
  WORD ordinal = 0;
  WORD hint = 0;
};

struct PeExports {
  std::string dllName;
  DWORD base = 1;
  std::vector<DWORD> functionRvas;                  // 0 = empty slot
  std::vector<std::pair<std::string, WORD>> names;  // name, slot index (name-array order)
};

// A resource identifier: a number, or a name when `name` is not empty.
struct PeResId {
  PeResId(WORD id) : id(id) {}  // NOLINT: numbers convert
  PeResId(const wchar_t* text) : name(text) {}
  WORD id = 0;
  std::wstring name;
};

struct PeVersionInfo {
  VS_FIXEDFILEINFO fixed = {};
  std::wstring rootKey = L"VS_VERSION_INFO";
  std::vector<std::pair<WORD, WORD>> translations;  // language, code page
  // Key "040904b0"-style (language and code page in hex) -> (name, value) pairs.
  std::vector<std::pair<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>>> stringTables;
};

// The bytes of a version resource (VS_VERSIONINFO).
Bytes BuildVersionResource(const PeVersionInfo& info);

class PeBuilder {
 public:
  explicit PeBuilder(bool pe32Plus = false);

  // Header values.
  WORD machine;
  WORD characteristics = IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_32BIT_MACHINE;
  DWORD timeDateStamp = 0x5F000000;
  DWORD peOffset = 0x80;
  ULONGLONG imageBase = 0x400000;
  DWORD sectionAlignment = 0x1000;
  DWORD fileAlignment = 0x200;
  DWORD numberOfRvaAndSizes = 16;
  DWORD sizeOfImage = 0;       // 0: what the sections need
  WORD sizeOfOptionalHeader = 0;  // 0: the standard size of the format
  DWORD checkSum = 0;
  bool firstThunkOnly = false;  // imports without OriginalFirstThunk

  // A section with its raw data; virtualSize 0 means the data size. Answers its index.
  size_t AddSection(const std::string& name, DWORD sectionCharacteristics, Bytes data, DWORD virtualSize = 0);
  // The entry point at `offset` inside section `index`, or a raw RVA.
  void SetEntry(size_t index, DWORD offset);
  void SetEntryRva(DWORD rva);

  void AddImport(const std::string& dll, std::vector<PeImport> functions);
  void SetExports(PeExports exports);
  void AddResource(PeResId type, PeResId name, WORD language, Bytes data);
  // TLS directory with a callback array of these addresses (VAs) in the ".tls" section;
  // callbacksVa replaces the array's address when not 0.
  void SetTls(std::vector<ULONGLONG> callbacks, ULONGLONG callbacksVa = 0);
  void SetOverlay(Bytes overlay);

  Bytes Build();
  const PeOffsets& Offsets() const { return m_offsets; }
  // RVA of section `index` in the last build (or the planned layout before it).
  DWORD SectionRva(size_t index) const;

 private:
  struct Section {
    std::string name;
    DWORD characteristics;
    Bytes data;
    DWORD virtualSize;
  };
  struct Resource {
    PeResId type, name;
    WORD language;
    Bytes data;
  };
  DWORD HeaderSize() const;
  DWORD NextRva() const;
  DWORD Align(DWORD value, DWORD alignment) const { return (value + alignment - 1) / alignment * alignment; }
  void AddGeneratedSections();
  Bytes BuildImports(DWORD rva) const;
  Bytes BuildExports(DWORD rva) const;
  Bytes BuildResources(DWORD rva) const;
  Bytes BuildTls(DWORD rva) const;

  bool m_pe32Plus;
  std::vector<Section> m_sections;
  size_t m_userSections = 0;
  bool m_entryInSection = false;
  size_t m_entrySection = 0;
  DWORD m_entry = 0;
  std::vector<std::pair<std::string, std::vector<PeImport>>> m_imports;
  bool m_hasExports = false;
  PeExports m_exports;
  std::vector<Resource> m_resources;
  bool m_hasTls = false;
  std::vector<ULONGLONG> m_tlsCallbacks;
  ULONGLONG m_tlsCallbacksVa = 0;
  Bytes m_overlay;
  DWORD m_directoryRva[16] = {};
  DWORD m_directorySize[16] = {};
  PeOffsets m_offsets;
};

// A file in the temporary folder holding the given bytes; deleted with the object.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes, const wchar_t* suffix = L".bin");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::wstring& Path() const { return m_path; }

 private:
  std::wstring m_path;
};

Bytes ReadWholeFile(const std::wstring& path);
// UTF-8 of a UTF-16 text, for readable test failure messages.
std::string Utf8(const std::wstring& text);

}  // namespace zbtest
