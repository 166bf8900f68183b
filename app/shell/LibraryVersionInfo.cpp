/*
 * Reads labelled lines from a text file into four optional outputs. The values are gathered in
 * locals and handed over only after the last line was read, so a read error halfway leaves the
 * caller's variables alone.
 */
#include "LibraryVersionInfo.h"

#include <cstdlib>

#include "MainHelpers.h"

namespace {

// The trimmed text after `label` when the line holds it.
bool ValueAfter(const CString& line, LPCWSTR label, CString* value) {
  // The label may stand anywhere in the line; whatever precedes it is ignored.
  const int at = line.Find(label);
  if (at < 0) return false;
  *value = line.Mid(at + static_cast<int>(wcslen(label)));
  value->Trim();
  return true;
}

}  // namespace

BOOL ReadLibraryVersionInfo(DWORD* updateTime, int* signatureNumber, CString* signatureText, CString* versionText,
                            LPCWSTR path) {
  const CString file = path ? CString(path) : GetUpdateInfoPath();
  // Starting from the caller's values means that an output whose label does not occur keeps its
  // value.
  DWORD time = updateTime ? *updateTime : 0;
  int number = signatureNumber ? *signatureNumber : 0;
  CString signature = signatureText ? *signatureText : CString();
  CString version = versionText ? *versionText : CString();
  try {
    CStdioFile reader;
    if (!reader.Open(file, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText)) return FALSE;
    CString line, value;
    while (reader.ReadString(line)) {
      if (ValueAfter(line, L"Signature number:", &value)) {
        signature = value;
        // Text that does not start with a number gives 0 here, while the text itself is still
        // returned.
        number = _wtoi(value);
      } else if (ValueAfter(line, L"Update time GMT:", &value)) {
        time = static_cast<DWORD>(wcstoul(value, nullptr, 10));
      } else if (ValueAfter(line, L"Version:", &value)) {
        version = value;
      }
    }
  } catch (CException* e) {
    // MFC exceptions caught by pointer have to be released with Delete.
    e->Delete();
    return FALSE;
  }
  if (updateTime) *updateTime = time;
  if (signatureNumber) *signatureNumber = number;
  if (signatureText) *signatureText = signature;
  if (versionText) *versionText = version;
  return TRUE;
}
