#pragma once
// FCPanelWindowImpl: the panel of a skinned window, the part that makes an ordinary dialog a
// skinned one. It owns the window's item tree (an FCPanelItemTop built from the window's skin
// file when the window is created), lays it out on every size change, paints it (through a
// memory DC when the skin asks, keeping the frame as the background that owner-drawn children
// copy from), decides which parts of the window act as frame, caption or client, routes mouse
// messages to the items and hands their events to the window (OnItemEvent), turns the
// commands 6700, 6701 and 6703 into minimise, maximise or restore, and close, and answers the
// toolkit's messages (FC_SKINUI_WM_PARENTDRAW, ..._RELOAD_SKIN, ..._REDDX).
//
// A window does not use it directly: its dialog class derives from the templates of
// FCPanelWindowT.h, which hold it and pass it every message in a fixed order. Its data
// exchange uses the wrappers below (members, so that DDX_Text inside a skinned dialog's
// DoDataExchange is this class's): a control the skin did not make is reported on channel 0
// of the manager's error sink and the exchange goes on with the next control.
//
// The ids of the skinned windows' frame commands: a skin's buttons send them as WM_COMMAND.
#include <afxdlg.h>
#include <afxwin.h>

#include <memory>

#include "FCPanelItemTop.h"

enum {
  kPanelCommandMinimize = 6700,  // WM_SYSCOMMAND SC_MINIMIZE, sent
  kPanelCommandMaximize = 6701,  // SC_RESTORE when maximised, else SC_MAXIMIZE, posted
  kPanelCommandClose = 6703,     // WM_CLOSE, posted
};

class FCPanelWindowImpl {
 public:
  // The frame test's corner squares and edge band, in pixels.
  enum { kCornerSize = 10, kBorderSize = 4 };

  FCPanelWindowImpl();
  virtual ~FCPanelWindowImpl();
  FCPanelWindowImpl(const FCPanelWindowImpl&) = delete;
  FCPanelWindowImpl& operator=(const FCPanelWindowImpl&) = delete;

  // Called once for each event the items queued while a mouse message was routed, in queue
  // order; setting *handled makes the panel report the message as handled.
  virtual void OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, int itemId, const _bstr_t& event,
                           BOOL* handled) = 0;
  // Paints the panel into the DC (the memory DC or the paint DC); called only with a top item.
  virtual void DrawPanel(CDC* dc, const RECT& client) = 0;

  // The skin XML file of the window inside the language folder ("Main.xml"), set before the
  // window is created.
  void SetSkinFile(const _bstr_t& name) { m_skinFile = name; }
  const _bstr_t& GetSkinFile() const { return m_skinFile; }

  // For a live window: a new top item built from the skin file, sizing and placing the window
  // (the old tree goes first). Answers whether the skin file was built.
  BOOL CreatePanel(CWnd* window, const _bstr_t& skinFile);
  void DestroyPanel() { m_pTopItem.reset(); }
  FCPanelItemTop* GetTopItem() const { return m_pTopItem.get(); }
  // Whether the last CreatePanel built the skin file (and so placed the window).
  BOOL IsPanelBuilt() const { return m_bPanelBuilt; }

  // When the dialog is attached: WS_CAPTION removed unless the system frame is kept,
  // WS_CLIPCHILDREN added, the update region emptied.
  void ResetWindowStyle(CWnd* window);

  // The message hook: nonzero when the message was handled, its result in *result; 0 lets the
  // window's default processing run.
  BOOL OnWndMsg(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // The frame code of a screen point on the client rectangle: the 10-pixel corner squares,
  // then the 4-pixel edges; 0 outside the client rectangle and inside the edges.
  UINT HitTestFrame(CWnd* window, int x, int y) const;
  // The message with its client point through the top item; then OnItemEvent for each queued
  // event, in order.
  void DispatchItemEvents(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled);
  // The panel rebuilt from the skin file, the controls of the old tree reused where the new
  // one has their id and type; then the window invalidated.
  void ReloadSkin(CWnd* window);
  // Counts the data exchanges up to 2: 2 means the first one (at initialisation) is over.
  void CountDataExchange();
  int GetDataExchangeCount() const { return m_nDataExchangeCount; }
  // Nonzero while FC_SKINUI_WM_PANELWINDOWBASE_REDDX moves the dialog's data into the controls.
  BOOL IsReloadingData() const { return m_bInDataExchangeReload; }

  // With WS_VISIBLE in the saved style: the style without it, and the saved one back.
  static void BeginNoRedraw(HWND window, DWORD style);
  static void EndNoRedraw(HWND window, DWORD style);

  BOOL KeepsSystemFrame() const { return m_bKeepSystemFrame; }
  // The update region of the last WM_PAINT, read by owner-drawn children.
  const CRgn& GetUpdateRegion() const { return m_updateRegion; }
  // The frame of the last paint through a memory DC (no handle before it).
  const CBitmap& GetBackground() const { return m_background; }

  // The data exchange of a skinned dialog: the framework's function of the same name; a
  // CException* it throws (a missing control, a text that does not parse) is reported on
  // channel 0 with the wrapper's text and {0, skin file, control id}, deleted, and the
  // exchange goes on.
  void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
  void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
  void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
  void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
  void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
  void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
  void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
  void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
  void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
  void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
  void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
  void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
  void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
  void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
  void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
  void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
  void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
  void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
  void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);

 protected:
  std::unique_ptr<FCPanelItemTop> m_pTopItem;
  CRgn m_updateRegion;
  // 0: the skin draws caption and frame; nothing in the toolkit sets it.
  int m_bKeepSystemFrame;
  _bstr_t m_skinFile;
  int m_bInDataExchangeReload;
  int m_nDataExchangeCount;
  CBitmap m_background;

 private:
  // The handlers of OnWndMsg that do more than one thing.
  BOOL HandleMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL HandleSetCursor(CWnd* window, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL HandleNcHitTest(CWnd* window, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void HandleGetMinMaxInfo(MINMAXINFO* info) const;
  void HandleSize(CWnd* window, WPARAM type);
  void HandlePaint(CWnd* window);
  void HandleCommand(CWnd* window, WPARAM wParam);
  void HandleParentDraw(CWnd* window, HDC dc, HWND child);
  void HandleReloadData(CWnd* window);
  // The window region from the items' mask at the client size.
  void UpdateRegion(CWnd* window, const CRect& client);
  // Runs one framework exchange, reporting what it throws.
  template <class Function>
  void RunExchange(const wchar_t* report, int nIDC, Function exchange);

  BOOL m_bPanelBuilt;
};

// Invalidates the window with erasing, then every descendant without.
void InvalidateWindowTree(CWnd* window);
