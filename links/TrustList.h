#pragma once
// The user's trusted list (sl.db in the program folder): files, folders and extensions that
// protection leaves alone. One line per entry, ended by CRLF: the Base64 of the entry's text in
// the ANSI code page with its NUL (an entry of exactly 4 ANSI bytes without it).
#include <afx.h>

#include <map>

enum TrustListKind {
  kTrustFile = 0,
  kTrustFolder = 1,     // ends with "\"
  kTrustExtension = 2,  // begins with "."
};

// The kind the text of an entry gives.
TrustListKind TrustListKindOf(const CString& text);

CString GetTrustListPath();        // program folder + "sl.db"
CString GetLegacyTrustListPath();  // program folder + "sl.xml"

class CTrustList {
 public:
  // Ordered by exact UTF-16 text (CString's ordinal comparison).
  typedef std::map<CString, TrustListKind> EntryMap;

  explicit CTrustList(BOOL load);

  // Reads sl.db (after importing a legacy sl.xml when only that exists); an unreadable or
  // missing file gives an empty list.
  void Load();
  // Writes every entry to sl.db, or deletes it when the list is empty; FALSE when the file
  // could not be written.
  BOOL Save() const;
  // Comparisons ignore case (upper-case forms).
  bool Contains(const CString& path) const;
  // False, changing nothing, when the path is already in the list.
  bool Add(const CString& path, TrustListKind kind);
  // Removes the entry whatever the case it was added with; true in every case.
  bool Remove(const CString& path);

  // The entries as they were given, and the same entries upper-cased.
  const EntryMap& Entries() const { return m_entries; }
  const EntryMap& Lookup() const { return m_lookup; }

 private:
  void Clear();
  void ImportLegacy();
  void Parse(const char* content, size_t size);

  EntryMap m_entries;
  EntryMap m_lookup;
};
