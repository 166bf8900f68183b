/*
 * Loads the addresses from the ini file once and hands out one shared, constant object. Get runs
 * Load on first use; Load fetches each key through Host or Page, which read the trimmed text and
 * replace it with an empty string if its syntax check fails. Callers therefore need to test only
 * for empty.
 */
#include "SuiteAddresses.h"

#include <cwctype>

#include "ProtectSettings.h"

namespace {

const DWORD kValueChars = 1024;
const size_t kMaxHostChars = 253;
const size_t kMaxPortDigits = 5;

CString ReadValue(LPCWSTR file, LPCWSTR key) {
  wchar_t value[kValueChars] = {};
  GetPrivateProfileStringW(CSuiteAddresses::kSection, key, L"", value, kValueChars, file);
  CString text(value);
  text.Trim();
  return text;
}

CString Host(LPCWSTR file, LPCWSTR key) {
  const CString value = ReadValue(file, key);
  return CSuiteAddresses::IsHostName(value) ? value : CString();
}

CString Page(LPCWSTR file, LPCWSTR key) {
  const CString value = ReadValue(file, key);
  return CSuiteAddresses::IsWebAddress(value) ? value : CString();
}

bool IsAsciiAlnum(wchar_t ch) {
  return (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

}  // namespace

const CSuiteAddresses& CSuiteAddresses::Get() {
  static const CSuiteAddresses addresses = [] {
    CSuiteAddresses loaded;
    // The full path matters: the profile functions look for a bare file name in the Windows
    // folder.
    loaded.Load(GetModuleFolder() + kFileName);
    return loaded;
  }();
  return addresses;
}

void CSuiteAddresses::Load(LPCWSTR file) {
  m_strStatisticsHost = Host(file, L"StatisticsHost");
  m_strUpdateHost = Host(file, L"UpdateHost");
  m_strDownloadHost = Host(file, L"DownloadHost");
  m_strWebHost = Host(file, L"WebHost");
  m_strWebSite = Page(file, L"WebSite");
  m_strHelpPage = Page(file, L"HelpPage");
  m_strSupportPage = Page(file, L"SupportPage");
}

bool CSuiteAddresses::IsHostName(LPCWSTR text) {
  if (!text || !*text) return false;
  const wchar_t* at = text;
  size_t length = 0;
  for (; IsAsciiAlnum(*at) || *at == L'-' || *at == L'.'; ++at) ++length;
  if (length == 0 || length > kMaxHostChars) return false;
  // "stats.example.com:8080" stops the scan at the colon after 17 characters, then counts 4
  // digits; "stats.example.com:" fails with none.
  if (*at == L'\0') return true;
  if (*at++ != L':') return false;
  size_t digits = 0;
  for (; *at >= L'0' && *at <= L'9'; ++at) ++digits;
  return *at == L'\0' && digits > 0 && digits <= kMaxPortDigits;
}

bool CSuiteAddresses::IsWebAddress(LPCWSTR text) {
  if (!text) return false;
  // The comparison stops at a terminating null, so a text shorter than the scheme is not read past
  // its end.
  const size_t scheme = _wcsnicmp(text, L"http://", 7) == 0 ? 7 : _wcsnicmp(text, L"https://", 8) == 0 ? 8 : 0;
  if (scheme == 0 || text[scheme] == L'\0') return false;
  for (const wchar_t* at = text; *at; ++at)
    if (*at <= L' ' || *at == L'"' || *at == 0x7F) return false;
  return true;
}
