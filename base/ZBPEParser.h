// PE parser of the ZB library: reads one PE file through a handle its caller opened, validates
// its headers and section table, maps addresses to file offsets, walks the import and export
// tables, reports entry traits, TLS and an image digest, and gives access to the resources.
//
// Every byte (the two-byte "MZ" test aside) is read through one 65,536-byte window, bounded by
// the file size; while hashing is on, every byte read from the start of the file onwards feeds
// the whole-file MD5 in file order. Failures follow ZBErrObj.h: an operation answers 0 (or
// null) and the thread's record tells why.
#pragma once

#include <windows.h>

#include <memory>

#include "ZBErrObj.h"
#include "ZBMD5.h"
#include "ZBTL.h"

class ZBRCFromFile;
struct ZBVersionStrings;

// Reads bytes at 64-bit file offsets.
class ZBFileReader {
 public:
  // An offset of ZB_READ_NEXT continues where the previous request ended. 1 with *read (when
  // given) = length, or 0.
  virtual BOOL Read(void* buffer, DWORD length, ULONGLONG offset, DWORD* read) = 0;

 protected:
  ~ZBFileReader() = default;
};

// Maps relative virtual addresses to file offsets.
class ZBRvaMapper {
 public:
  // The file offset of `rva` (never negative), 0 when it maps to none.
  virtual LONGLONG RvaToOffset(DWORD rva) = 0;

 protected:
  ~ZBRvaMapper() = default;
};

constexpr ULONGLONG ZB_READ_NEXT = ~0ULL;

// Format codes of ZBPEParser::GetFormat.
enum ZBPEFormat : DWORD {
  ZBPE_NONE = 0,        // no file, or stopped before the PE signature was accepted
  ZBPE_VALID = 1,       // every check passed
  ZBPE_DOS = 2,
  ZBPE_NE = 3,
  ZBPE_LE = 4,
  ZBPE_MACHINE = 5,     // a machine other than i386, IA-64 and x64
  ZBPE_DAMAGED = 6,     // signature accepted, optional header or section table failed a check
};

// Header summary (the basic-information group of the information call's result record).
struct ZBBasicInfo {
  DWORD state;
  DWORD timeDateStamp;
  ULONGLONG overlaySize;  // bytes after the end of the last section's raw data
  ULONGLONG fileSize;
};

// Section and entry-point features from which an unknown packer is guessed.
struct ZBEntryTraits {
  DWORD hasEntry;
  DWORD flags;  // ZBTRAIT_*
  WORD bigCodeSections;
  WORD overlappingSections;
  WORD disguisedSections;
  WORD writableCodeSections;
  WORD nonExecutableCodeSections;
  WORD mixedCodeSections;
  WORD executableDataSections;
  WORD codeSections;
  WORD dataSections;
  WORD otherSections;
  WORD blankNames;
  WORD sectionCount;
};

enum ZBTraitFlag : DWORD {
  ZBTRAIT_ENTRY_OUTSIDE = 0x001,
  ZBTRAIT_ENTRY_DISGUISED = 0x002,
  ZBTRAIT_ENTRY_NOT_CODE = 0x004,
  ZBTRAIT_TLS_UNMAPPED = 0x010,
  ZBTRAIT_TLS_DISGUISED = 0x020,
  ZBTRAIT_TLS_NOT_CODE = 0x040,
  ZBTRAIT_BIG_CODE = 0x080,
  ZBTRAIT_HEADER_OVERLAP = 0x100,
};

class ZBPEParser : public ZBFileReader, public ZBRvaMapper {
 public:
  static constexpr DWORD kWindowSize = 65536;
  static constexpr DWORD kMaxDirectories = 16;
  static constexpr DWORD kMaxSections = 60;
  static constexpr DWORD kNameBufferSize = 256;
  static constexpr WORD kNoSection = 0xFFFF;

  ZBPEParser();
  virtual ~ZBPEParser();
  ZBPEParser(const ZBPEParser&) = delete;
  ZBPEParser& operator=(const ZBPEParser&) = delete;

  // --- opening, validation and address mapping ---

  // 1 when the parse ran to its end or stopped on an APP failure (GetFormat tells how far the
  // file got), 0 on any other failure (the parser is then closed). The handle stays the
  // caller's; it must not be used elsewhere while the parser reads.
  BOOL Open(HANDLE file, BOOL hashWhileReading);
  DWORD GetFormat() const;
  void Close();

  LONGLONG RvaToOffset(DWORD rva) override;
  // File offset of `rva`, 0 when none; `section` receives the candidate section (kNoSection
  // when the file has none) and `outside` 1 when the address lies in no section's range.
  DWORD MapRva(DWORD rva, WORD* section, WORD* outside) const;
  DWORD MapVa(ULONGLONG va, WORD* section, WORD* outside) const;
  // File offset of data directory `index`, or 0 with the thread's record filled.
  DWORD GetDirectoryOffset(DWORD index);
  // Section headers and UTF-16 names in table order; answers the section count.
  DWORD GetSections(const IMAGE_SECTION_HEADER** headers, const wchar_t* const** names) const;
  // Index of the section holding the entry point and its name, or -1 (name left as it was);
  // *entryRva always receives AddressOfEntryPoint.
  int GetEntrySection(const wchar_t** name, DWORD* entryRva) const;
  // Fills timeDateStamp, overlaySize and fileSize (not state).
  BOOL GetHeaderSummary(ZBBasicInfo* summary);

  // --- windowed reading and whole-file digest ---

  BOOL Read(void* buffer, DWORD length, ULONGLONG offset, DWORD* read) override;
  // The bounded request through the window that every parser read uses.
  BOOL ReadCached(void* buffer, ULONGLONG offset, DWORD length);
  // The file read beneath the window, feeding the whole-file digest.
  BOOL ReadRaw(void* buffer, DWORD length, ULONGLONG offset);
  // MD5 of the whole file, whatever was read before.
  BOOL GetFileMd5(BYTE digest[ZBMD5::kDigestSize]);

  // --- import and export lists ---

  // New lists owned by the caller, or null with the record filled.
  ZBImportList* GetImports();
  ZBFunctionList* GetExports();
  // Reads a NUL-terminated ANSI name at `rva` into `buffer` (kNameBufferSize bytes), at most
  // `maximum` bytes; with `hint` the first two bytes are a hint and not searched for the NUL.
  BOOL ReadName(char* buffer, DWORD maximum, DWORD rva, BOOL hint);

  // --- entry traits, image digest, TLS and resources ---

  BOOL GetEntryTraits(ZBEntryTraits* traits);
  // MD5 over selected header values, the directory and section tables and the sections' data.
  BOOL ComputeImageMd5(BYTE digest[ZBMD5::kDigestSize]);
  // The TLS directory in the PE32+ layout (PE32 directories widened).
  BOOL GetTlsInfo(IMAGE_TLS_DIRECTORY64* tls);
  // 0 only for a data-section name (".data", ".rdata", ".idata", ".rsrc", ".tls", ".reloc",
  // blanks and case ignored) on a section marked as code.
  static BOOL CheckSectionName(const wchar_t* name, DWORD characteristics);

  // Binds the resource reader to the resource directory.
  BOOL AttachResources();
  // Type and name are numbers below 0x10000 (MAKEINTRESOURCE) or strings; language 0 chooses
  // by preference. With a null buffer *size receives the data size.
  BOOL GetResource(LPCWSTR type, LPCWSTR name, WORD language, void* buffer, DWORD* size);
  BOOL GetVersionInfo(ZBVersionStrings* version);
  // The maker's signature resource (RT_RCDATA 679, language 1033); a file without it answers 1
  // with *size 0. A null buffer asks for the size; with a buffer *size is its capacity on
  // entry and the data size on return.
  BOOL GetSignatureResource(void* buffer, DWORD* size);

 private:
  struct Location {
    WORD section;
    WORD outside;
    DWORD offset;
  };
  struct ResourceReaderDeleter {
    void operator()(ZBRCFromFile* reader) const;
  };

  // Throwing bodies of the public operations.
  void ParseHeaders();
  void ReadOptionalHeader(ULONGLONG offset);
  void CheckHeaders() const;
  void ReadSectionTable(ULONGLONG offset);
  void CheckSections() const;
  void NameSections();
  void LocateDirectories();
  void RequireWindow() const;
  void RequireValid() const;
  void ReadWindowed(void* buffer, ULONGLONG offset, DWORD length);
  void ReadFromFile(void* buffer, DWORD length, ULONGLONG offset);
  void HashGap(BYTE* buffer, DWORD length, ULONGLONG offset);
  void HashOnTo(ULONGLONG end);
  void Seek(ULONGLONG offset);
  void ReadExact(void* buffer, DWORD length);
  DWORD DirectoryOffset(DWORD index) const;
  // DirectoryOffset, any failure replaced by APP 2 "输入表数据地址无效".
  DWORD RequireDirectory(DWORD index) const;
  void ReadNameOrThrow(char* buffer, DWORD maximum, DWORD rva, bool hint);
  void WalkImports(ZBImportList& list, DWORD offset);
  void WalkExports(ZBFunctionList& list, DWORD offset);
  void ReadTls(IMAGE_TLS_DIRECTORY64* tls);
  void CollectTraits(ZBEntryTraits* traits);
  void HashImage(BYTE digest[ZBMD5::kDigestSize]);
  void HashImageHeaders(ZBMD5& md5) const;
  static DWORD ImageBytes(const IMAGE_SECTION_HEADER& section);
  void StartImageInOrder();
  void FeedFileDigest(const BYTE* bytes, ULONGLONG offset, DWORD length);
  void FeedImageDigest(const BYTE* bytes, ULONGLONG offset, DWORD length, ZBMD5** alongside = nullptr);
  void FinishImageInOrder(BYTE digest[ZBMD5::kDigestSize]);
  void BindResources();
  bool IsPe32Plus() const { return m_magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC; }

  // Reading members.
  HANDLE m_file = INVALID_HANDLE_VALUE;
  ULONGLONG m_fileSize = 0;
  BOOL m_hashWhileReading = FALSE;
  ZBMD5 m_md5;
  ZBHeapPtr<BYTE> m_window;
  DWORD m_windowLength = 0;
  ULONGLONG m_windowStart = 0;
  ULONGLONG m_hashedUpTo = 0;
  ULONGLONG m_nextOffset = 0;
  bool m_fileMd5Taken = false;
  BYTE m_fileMd5[ZBMD5::kDigestSize] = {};
  // With hashing on and the sections' bytes in file order, the image digest takes them as the
  // file digest does, so that both come from one read of the file.
  bool m_imageInOrder = false;
  ZBMD5 m_imageMd5;
  DWORD m_imageSection = 0;  // the next section whose bytes the image digest takes
  ULONGLONG m_imageEnd = 0;  // where the last of them end

  // Parsed headers.
  DWORD m_format = ZBPE_NONE;
  IMAGE_DOS_HEADER m_dosHeader = {};
  IMAGE_FILE_HEADER m_fileHeader = {};
  WORD m_magic = 0;
  DWORD m_directoryCount = 0;  // NumberOfRvaAndSizes capped at 16
  DWORD m_entryPoint = 0;
  DWORD m_sectionAlignment = 0;
  DWORD m_fileAlignment = 0;
  DWORD m_sizeOfImage = 0;
  ULONGLONG m_imageBase = 0;
  IMAGE_OPTIONAL_HEADER64 m_optional = {};  // PE32 fields widened into the PE32+ layout
  union {
    IMAGE_OPTIONAL_HEADER32 pe32;
    IMAGE_OPTIONAL_HEADER64 pe64;
    BYTE bytes[sizeof(IMAGE_OPTIONAL_HEADER64)];
  } m_stored = {};                          // as read from the file
  const IMAGE_DATA_DIRECTORY* m_directories = nullptr;  // in m_stored
  Location m_locations[kMaxDirectories + 1] = {};
  DWORD m_sectionCount = 0;
  IMAGE_SECTION_HEADER m_sections[kMaxSections] = {};
  ZBString m_sectionNames[kMaxSections];
  const wchar_t* m_sectionNameTable[kMaxSections] = {};  // never null
  ULONGLONG m_overlaySize = 0;

  std::unique_ptr<ZBRCFromFile, ResourceReaderDeleter> m_resources;
};
