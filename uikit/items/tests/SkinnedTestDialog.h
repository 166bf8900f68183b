#pragma once
// The skinned dialog of the toolkit's window tests, built as a program's dialogs are: the tray
// template over translation over the panel template, its look from the sample skin's Test.xml
// (controls by the test control factory). It records what reaches the window class, so that
// tests check the order of the templates and the panel's hooks:
//
//   uikittest::InstallTestCtrlFactory();
//   uikittest::SelectSampleSkin();
//   CSkinnedTestDialog dialog;                    // Test.xml
//   dialog.Create(IDD_SKINNED_TEST);
//
// Its OnInitDialog gives the controls "#" texts (translated right after it), its data exchange
// moves the name and path edits, and it draws its owner-drawn statics' texts (WM_DRAWITEM) in
// the design's colours: white on the header and the primary button, the text colour elsewhere.
// Item events "minimize" and "close" released over their glyphs send the frame commands.
#include <string>
#include <vector>

#include "FCPanelWindowT.h"
#include "FCTrayIconWndBase.h"
#include "skinned_dialog_ids.h"

namespace uikittest {

// The notification area of the tests: records every record it is handed and answers `answer`;
// installed for its lifetime. (The real shell takes about 2 s for every NIM_DELETE here.)
class RecordingNotifyIcon : public IFCNotifyIconSystem {
 public:
  RecordingNotifyIcon() : m_pPrevious(SetNotifyIconSystem(this)) {}
  ~RecordingNotifyIcon() override { SetNotifyIconSystem(m_pPrevious); }
  RecordingNotifyIcon(const RecordingNotifyIcon&) = delete;
  RecordingNotifyIcon& operator=(const RecordingNotifyIcon&) = delete;

  BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) override {
    records.push_back({message, *data});
    return answer;
  }

  struct Record {
    DWORD message;
    NOTIFYICONDATAW data;
  };
  std::vector<Record> records;
  BOOL answer = TRUE;

 private:
  IFCNotifyIconSystem* m_pPrevious;
};

struct RecordedItemEvent {
  UINT message;
  int id;
  std::wstring event;
};

class CSkinnedTestDialog : public FCTrayIconWndBaseT<FCParseWndTextBaseT<FCPanelWindowT<CDialog>>> {
 public:
  typedef FCTrayIconWndBaseT<FCParseWndTextBaseT<FCPanelWindowT<CDialog>>> Base;

  // An empty name makes the same dialog without a skin.
  explicit CSkinnedTestDialog(const wchar_t* skinFile = L"Test.xml");

  // The dialog's own WM_CREATE handler ran before the panel was built; OnInitDialog found it
  // built, with its controls.
  bool topItemAtCreate = true;
  bool topItemAtInitDialog = false;
  bool controlsAtInitDialog = false;
  // For each WM_SIZE the dialog's handler saw: the size it was given and the top item's
  // width and height at that moment.
  struct SizeSeen {
    CSize client;
    CSize topItem;
  };
  std::vector<SizeSeen> sizes;
  std::vector<RecordedItemEvent> itemEvents;
  // An event of this name is reported handled.
  std::wstring handleEvent;
  int buttonDowns = 0;            // WM_LBUTTONDOWN reaching the dialog's own handler
  std::vector<UINT> sysCommands;  // WM_SYSCOMMAND codes, passed on only with passSysCommands
  bool passSysCommands = false;
  int closeRequests = 0;  // WM_CLOSE, not passed on
  // WS_VISIBLE while the default handled WM_NCACTIVATE.
  std::vector<bool> visibleDuringNcActivate;
  // The tray notifications by name; OnTaskbarCreated also adds the icon again.
  std::vector<std::wstring> trayCalls;
  std::wstring trayTip = L"";

  // The data exchange: the two edits, and on request a control the skin lacks and a number.
  CString name, path;
  bool exchangeMissing = false;
  int number = 0;
  bool exchangeNumber = false;
  // IsReloadingData at each exchange.
  std::vector<bool> reloadingSeen;
  enum { kMissingControl = 1099 };

  // The control the item tree hosts with the id; null when none (an unhosted one left over by
  // a skin reload may have the same id).
  CWnd* HostedControl(int id) const;

  void DoDataExchange(CDataExchange* pDX) override;
  void OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, int itemId, const _bstr_t& event,
                   BOOL* handled) override;
  LRESULT OnTrayLButtonDown() override { return Tray(L"lbuttondown"); }
  LRESULT OnTrayLButtonDblClk() override { return Tray(L"lbuttondblclk"); }
  LRESULT OnTrayRButtonUp() override { return Tray(L"rbuttonup"); }
  LRESULT OnTaskbarCreated() override;
  LRESULT OnBalloonClick() override { return Tray(L"balloonclick"); }
  LRESULT OnBalloonTimeout() override { return Tray(L"balloontimeout"); }

 protected:
  BOOL OnInitDialog() override;
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnClose();
  afx_msg BOOL OnNcActivate(BOOL active);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
  DECLARE_MESSAGE_MAP()

 private:
  LRESULT Tray(const wchar_t* call);
};

}  // namespace uikittest
