#pragma once
// Where toolkit operations report the two kinds of failure they report at all. The
// application installs a callback and enables the channels it wants; nothing is reported
// until it does.
#include <windows.h>

enum {
  FC_SKINUI_ERROR_DDX = 0,             // a data exchange of a skinned dialog failed
  FC_SKINUI_ERROR_MISSING_STRING = 1,  // the language table lacks a key (FCStringMissReport)
};

typedef void(CALLBACK* FCSkinUIErrorCallback)(int channel, LPCWSTR text, void* arguments, void* userData);

// The argument block of a missing-string report: the callback may write a replacement text,
// zero-terminated, into the reply buffer.
struct FCStringMissReport {
  enum { kReplyLength = 1024 };
  LPCWSTR pszId;
  WCHAR szReply[kReplyLength];
};

// The argument block of a failed data exchange of a skinned dialog: the dialog's skin file and
// the id of the control the exchange named.
struct FCDataExchangeReport {
  DWORD dwReserved;  // 0
  LPCWSTR pszSkinFile;
  int nControlId;
};

class FCSkinUIErrorSink {
 public:
  void SetCallback(FCSkinUIErrorCallback callback, void* userData) {
    m_pfnCallback = callback;
    m_pUserData = userData;
  }
  void EnableChannel(int channel, BOOL enable);
  // Calls the callback when one is installed and the channel (0 or 1) is enabled.
  void Report(int channel, LPCWSTR text, void* arguments) const;

 private:
  FCSkinUIErrorCallback m_pfnCallback = nullptr;
  void* m_pUserData = nullptr;
  BOOL m_bEnabled[2] = {FALSE, FALSE};
};
