// Resource reader of the ZB library: walks the resource directory of a file that a ZBPEParser
// has opened, by textual paths such as "/%16" (all version resources), chooses among language
// variants by the system's ANSI code page, reads resource data and turns the version resource
// into ZBVersionStrings. Every read goes through the parser and is bounded by the file.
#pragma once

#include <windows.h>

#include "ZBErrObj.h"
#include "ZBPEParser.h"

struct ZBVersionStrings;

// One directory entry as stored in the file.
struct ZBResourceEntry {
  DWORD name;
  DWORD offsetToData;
};

// One resource found by a path search.
struct ZBResourceHit {
  WORD language;             // the language-level identifier; 0 when the path ended above it
  WORD depth;                // directory levels walked down to the data entry
  ZBResourceEntry* entries;  // `depth` entries from the root to the data entry; owned (ZBFree)
};

class ZBRCFromFile {
 public:
  static constexpr ULONGLONG kNotFound = ~0ULL;
  static constexpr DWORD kMaxDepth = 31;
  // The version and resource-data lookups choose among this many variants: the system's own
  // DLLs carry their version resource in more than 32 languages.
  static constexpr DWORD kMaxChoiceHits = 1024;
  static constexpr DWORD kMaxNameChars = 128;
  static constexpr DWORD kMaxVersionSize = 0x10000;

  // Language groups chosen from the ANSI code page.
  enum LanguageGroup { kSimplifiedChinese = 0, kTraditionalChinese = 1, kOther = 2 };

  // Binds the reader and fixes the language group from the code page (0: GetACP()).
  void Attach(ZBFileReader* reader, ZBRvaMapper* mapper, ULONGLONG directoryOffset, UINT codePage = 0);

  // Hits written to `hits`, or -1 with the thread's record filled. The caller frees every
  // hit's entries (FreeHits).
  int FindResources(const wchar_t* path, BOOL recurse, DWORD maxDepth, WORD language, ZBResourceHit* hits,
                    DWORD capacity);
  static void FreeHits(ZBResourceHit* hits, int count);

  BOOL GetVersionInfo(ZBVersionStrings* version);
  // Type and name are numbers below 0x10000 (MAKEINTRESOURCE) or strings; language 0 chooses
  // by preference. With a null buffer *size receives the data size.
  BOOL GetResourceData(LPCWSTR type, LPCWSTR name, WORD language, void* buffer, DWORD* size);

  // One directory lookup by name (when not null) or integer id: the matching entry and the
  // absolute offset of what it points to (a subdirectory when the entry's high bit is set),
  // kNotFound when nothing matches. Throws the parser's read errors.
  ULONGLONG FindEntry(ULONGLONG directoryOffset, const wchar_t* name, WORD id, ZBResourceEntry* entry);

  // The language preference of a group, best first, and the choice among candidates.
  static bool LanguageMatches(WORD wanted, WORD actual);
  // Index of the candidate that best fits the preference of `group`; 0 without any match.
  static DWORD ChooseByPreference(const WORD* languages, DWORD count, LanguageGroup group);
  static LanguageGroup GroupOfCodePage(UINT codePage);

 private:
  struct Walk;
  void ReadBytes(void* buffer, DWORD length, ULONGLONG offset);
  int Search(const wchar_t* path, BOOL recurse, DWORD maxDepth, WORD language, ZBResourceHit* hits, DWORD capacity);
  void Collect(Walk& walk, ULONGLONG directory, DWORD depth);
  void RequireAttached() const;
  ZBResourceHit* FindAndChoose(const wchar_t* path, WORD language, ZBResourceHit* hits, int* count);
  IMAGE_RESOURCE_DATA_ENTRY ReadDataEntry(const ZBResourceHit& hit);
  void ReadVersion(ZBVersionStrings* version);

  ZBFileReader* m_reader = nullptr;
  ZBRvaMapper* m_mapper = nullptr;
  ULONGLONG m_directory = 0;
  LanguageGroup m_group = kOther;
};
