#pragma once
// ToKill.dat, the list of threats the scan page hands to the service to handle (router command
// 12) or delete (command 14): a profile file with [Path] and [Virus] under the keys "0", "1", ...
// and [Count] File, the last key written (empty when none).
#include <afx.h>

#include <vector>

struct ToKillEntry {
  CString path;
  CString threat;
};

CString GetToKillListPath();  // program folder + "ToKill.dat"

// Writes the list entry by entry; a file that does not exist yet is created by the profile
// functions (in the ANSI code page).
class CToKillListWriter {
 public:
  explicit CToKillListWriter(const CString& file);

  // Writes the entry under the next key, unless its path equals the one written just before
  // (exact comparison); true when written.
  bool Add(const CString& path, const CString& threat);
  // Writes [Count] File; FALSE when the profile could not be written.
  BOOL Finish() const;

 private:
  CString m_file;
  CString m_lastPath;
  int m_count;
};

// The entries 0 to [Count] File (0 when empty or missing), at most 259 characters of each text,
// an absent key read as empty; at most kMaxToKillEntries of them.
constexpr int kMaxToKillEntries = 10000;
std::vector<ToKillEntry> ReadToKillList(const CString& file);
