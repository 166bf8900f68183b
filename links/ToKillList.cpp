/*
 * Keeps a list of path and threat pairs in a profile file, written by one side and read back whole
 * by the other. The writer numbers entries from 0 and Finish must follow the last Add, because the
 * reader learns from [Count] how far to go.
 */
#include "ToKillList.h"

#include "ProtectSettings.h"

namespace {

const wchar_t kPathSection[] = L"Path";
const wchar_t kVirusSection[] = L"Virus";
const wchar_t kCountSection[] = L"Count";
const wchar_t kCountKey[] = L"File";

CString KeyOf(int index) {
  CString key;
  key.Format(L"%d", index);
  return key;
}

CString ReadText(const wchar_t* section, const CString& key, const CString& file) {
  wchar_t text[260] = {};
  GetPrivateProfileStringW(section, key, L"", text, 260, file);
  return text;
}

}  // namespace

CString GetToKillListPath() { return GetModuleFolder() + L"ToKill.dat"; }

CToKillListWriter::CToKillListWriter(const CString& file) : m_file(file), m_count(0) {}

bool CToKillListWriter::Add(const CString& path, const CString& threat) {
  // Only neighbouring repeats are dropped. The count test keeps a first entry with an empty path
  // from matching the still empty m_lastPath.
  if (m_count > 0 && path == m_lastPath) return false;
  const CString key = KeyOf(m_count);
  if (!WritePrivateProfileStringW(kPathSection, key, path, m_file) ||
      !WritePrivateProfileStringW(kVirusSection, key, threat, m_file))
    return false;
  // Reached only when both texts were written, so the next entry reuses the key of a failed one.
  m_lastPath = path;
  ++m_count;
  return true;
}

BOOL CToKillListWriter::Finish() const {
  const CString last = m_count > 0 ? KeyOf(m_count - 1) : CString();
  return WritePrivateProfileStringW(kCountSection, kCountKey, last, m_file);
}

std::vector<ToKillEntry> ReadToKillList(const CString& file) {
  int last = static_cast<int>(GetPrivateProfileIntW(kCountSection, kCountKey, 0, file));
  if (last < 0) last = 0;
  // The count is a last index: 12000 is cut to 9999, which gives 10000 entries.
  if (last >= kMaxToKillEntries) last = kMaxToKillEntries - 1;
  std::vector<ToKillEntry> entries;
  for (int index = 0; index <= last; ++index) {
    const CString key = KeyOf(index);
    entries.push_back(
        ToKillEntry{ReadText(kPathSection, key, file), ReadText(kVirusSection, key, file)});
  }
  return entries;
}
