// The predefined program list ListPreDef.dat: programs (games and the like) that, while they
// run with their marker file beside them, put the service into its do-not-disturb state.
#pragma once

#include <afx.h>
#include <windows.h>

#include <map>
#include <vector>

// One record of the list, unscrambled; the service reads three fields and carries the rest.
struct PreDefRecord {
  static constexpr size_t kSize = 3720;
  static constexpr size_t kKindOffset = 2468;
  static constexpr size_t kNamesOffset = 3040;
  static constexpr size_t kNamesBytes = 440;
  static constexpr size_t kMarkerOffset = 3480;
  static constexpr size_t kMarkerBytes = 240;

  BYTE bytes[kSize];

  DWORD Kind() const;
  // "|"-separated program file names, each possibly with a relative folder in front.
  CString Names() const;
  // The file or relative path that must exist beside the program.
  CString Marker() const;
};

class CPreDefList {
 public:
  // File header: magic "HFIS", record size, count, two format words.
  static constexpr DWORD kMagic = 0x53494648;
  static constexpr size_t kHeaderSize = 20;
  // The byte that every record byte of the shipped files is combined with (exclusive or).
  static constexpr BYTE kScrambleByte = 0xA5;

  // Finds the list through the safe-box program's App Paths entry, else in the program folder.
  CPreDefList();
  // The same with the two folders given: `registryFolder` (empty when the entry is absent) and
  // the program folder with its trailing backslash.
  CPreDefList(const CString& registryFolder, const CString& programFolder);
  ~CPreDefList();
  CPreDefList(const CPreDefList&) = delete;
  CPreDefList& operator=(const CPreDefList&) = delete;

  // 1 when the process file at `path` is a listed program whose marker is present.
  BOOL MatchProcess(const CString& path) const;
  // 1 when `name` is a listed program file name (case-sensitive).
  BOOL ContainsName(const CString& name) const;

  const CString& GetListFolder() const { return m_listFolder; }

  // "Path" of HKLM App Paths\Zynkeep.exe, empty when absent.
  static CString ReadSafeBoxFolder();

 private:
  BOOL LoadFile(const CString& path);
  void BuildNameTables();
  BOOL MarkerExistsIn(const CString& folder, const PreDefRecord& record) const;

  std::vector<PreDefRecord> m_records;
  std::multimap<CString, size_t> m_names;  // program file name -> index into m_records
  std::map<CString, CString> m_folders;    // program file name -> relative folder with "\"
  CString m_listFolder;
};
