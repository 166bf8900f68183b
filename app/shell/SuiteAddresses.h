// The network addresses of the suite, in one place: the hosts the program talks to (statistics,
// update and download servers, the product's web host) and the web pages it opens (web site,
// help page, online-help page). They live in section [Addresses] of "suite.ini" in the program
// folder and are empty unless set there: with an empty host nothing is sent, with an empty page
// nothing is opened. A value that is no host name (or no http or https address) counts as empty.
//
//   [Addresses]
//   StatisticsHost=stats.example.com      ; host name, optionally ":port"
//   UpdateHost=update.example.com
//   DownloadHost=download.example.com
//   WebHost=www.example.com
//   WebSite=http://www.example.com/
//   HelpPage=http://www.example.com/help.html
//   SupportPage=http://www.example.com/support.html
#pragma once

#include <afx.h>

class CSuiteAddresses {
 public:
  static constexpr LPCWSTR kFileName = L"suite.ini";
  static constexpr LPCWSTR kSection = L"Addresses";

  // The program's addresses, read from the program folder's file at the first call.
  static const CSuiteAddresses& Get();

  // Reads the file (missing keys stay empty).
  void Load(LPCWSTR file);

  // Letters, digits, "-" and "." (at most 253), optionally ":" and a port of 1 to 5 digits.
  static bool IsHostName(LPCWSTR text);
  // "http://" or "https://" (any case) followed by at least one character, without blanks,
  // control characters or double quotes.
  static bool IsWebAddress(LPCWSTR text);

  CString m_strStatisticsHost;
  CString m_strUpdateHost;
  CString m_strDownloadHost;
  CString m_strWebHost;
  CString m_strWebSite;
  CString m_strHelpPage;
  CString m_strSupportPage;
};
