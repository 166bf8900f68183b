// Message maps and CCmdTarget, the class that owns one.
//
// A class declares its map with DECLARE_MESSAGE_MAP() and fills it in its source file; members
// are named as in MFC 4.2, without their class:
//   BEGIN_MESSAGE_MAP(CDlg_Tip, CDialog)
//     ON_WM_TIMER()
//     ON_BN_CLICKED(2002, OnCloseClicked)
//   END_MESSAGE_MAP()
// The entry macros are in afxmsg_.h.
//
// Entries are typed: each entry holds a small function made for that handler (a template
// instantiated with the class and the member), which cracks the message and calls the member
// with its own signature. No member-function pointer is cast to a common type; a handler whose
// signature does not match its entry is a compile-time error. The signatures are MFC 4.2's,
// except that OnHScroll, OnVScroll, OnVKeyToItem and OnCharToItem receive the sending control as
// CWnd* (MFC casts any control to CScrollBar* or CListBox* there).
//
// Lookup follows MFC: the object's map first, then its base classes' maps; the first entry that
// matches handles the message. Commands and notifications go through OnCmdMsg with MFC's packed
// code (low word: notification code, high word: WM_COMMAND, WM_NOTIFY or their reflected ids).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "afx.h"

#define afx_msg

class CCmdTarget;

// The 16-bit message that carries the WM_CTLCOLOR... family in message maps (as windowsx.h
// names it).
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif

// Reflected messages: a parent sends a control's notification back to the control's own map as
// WM_REFLECT_BASE + the message (see CWnd::ReflectChildNotify).
constexpr UINT WM_REFLECT_BASE = 0xBC00;
// Answered with 1 by every window whose procedure is the framework's.
constexpr UINT WM_QUERYAFXWNDPROC = 0x0360;
// Sent to a dialog while its modal loop is idle; wParam MSGF_DIALOGBOX, lParam the idle count.
constexpr UINT WM_KICKIDLE = 0x036A;

// Command notification code of menu commands and accelerators.
constexpr UINT CN_COMMAND = 0;

// What a WM_NOTIFY handler is given (OnCmdMsg's pExtra for notifications).
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// The 16-bit WM_CTLCOLOR record that ON_WM_CTLCOLOR entries receive (lParam).
struct AFX_CTLCOLOR {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

// One call of a handler: the message's parameters, the command id, the notification and where
// the result goes (never null).
struct AFX_MSGCALL {
  WPARAM wParam;
  LPARAM lParam;
  UINT nID;
  AFX_NOTIFY* pNotify;
  LRESULT* pResult;
};

// An entry's handler. It answers FALSE only for the _EX entries whose member declined.
using AFX_PMSG = BOOL (*)(CCmdTarget* target, const AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;               // the window message; WM_COMMAND, WM_NOTIFY (or reflected) for commands
  UINT nCode;                  // notification code (16 bits), 0 for window messages
  UINT nID;                    // first control id of the entry's range
  UINT nLastID;                // last control id of the range
  const UINT* pnRegistered;    // for ON_REGISTERED_MESSAGE: the variable holding the message id
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// nMessage of ON_REGISTERED_MESSAGE entries.
constexpr UINT AFX_REGISTERED_MESSAGE = 0xC000;

// Filled by OnCmdMsg instead of calling the handler, when asked whether one exists.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  const AFX_MSGMAP_ENTRY* pEntry;
};

class CCmdTarget : public CObject {
 public:
  // Routes a command or notification through the map: nCode packs the notification code (low
  // word) and the message (high word, 0 for WM_COMMAND); pExtra is the AFX_NOTIFY* of
  // notifications. TRUE when an entry handled it (or, with pHandlerInfo, exists).
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The first entry for the message among this object's map and its bases'.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                     \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                \
    using ThisClass = theClass;                                                    \
    using TheBaseClass = baseClass;                                                \
    static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                   \
      {0, 0, 0, 0, nullptr, nullptr}};                                      \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                            \
  }

// An entry for a window message handled by `thunk` (one of the AfxSig_ templates of afxmsg_.h),
// and one for a command or notification with its code and range of ids.
#define AFX_MESSAGE_ENTRY(message, thunk) {static_cast<UINT>(message), 0, 0, 0, nullptr, thunk},
#define AFX_COMMAND_ENTRY(message, code, id, lastId, thunk) \
  {static_cast<UINT>(message), static_cast<WORD>(code), static_cast<UINT>(id), static_cast<UINT>(lastId), nullptr, thunk},
