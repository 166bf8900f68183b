// The window layer's internals: the per-thread state with its handle maps, and the helpers the
// layer's sources share. Not for programs; tests include it to look into the maps.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "afxwin.h"

// The objects that wrap one kind of handle in one thread: at most one permanent object per
// handle (attached with Attach), and temporaries made by FromHandle for handles without one,
// which the thread deletes when its message loop goes idle. A temporary never owns its handle:
// it forgets it before it is deleted.
template <class Handle, class Object>
class CHandleMap {
 public:
  CHandleMap() = default;
  CHandleMap(const CHandleMap&) = delete;
  CHandleMap& operator=(const CHandleMap&) = delete;
  ~CHandleMap() { DeleteTemp(); }

  Object* LookupPermanent(Handle handle) const { return Find(m_permanent, handle); }
  Object* LookupTemporary(Handle handle) const { return Find(m_temporary, handle); }
  void SetPermanent(Handle handle, Object* object) { m_permanent[handle] = object; }
  // Forgets the handle's object when it is `object` (a temporary stays owned until idle).
  void RemoveHandle(Handle handle, const Object* object) {
    auto permanent = m_permanent.find(handle);
    if (permanent != m_permanent.end() && permanent->second == object) m_permanent.erase(permanent);
    auto temporary = m_temporary.find(handle);
    if (temporary != m_temporary.end() && temporary->second == object) m_temporary.erase(temporary);
  }

  // The permanent object of the handle when it is a T, else the handle's temporary T (made
  // now when there is none). Null for a null handle.
  template <class T>
  T* FromHandle(Handle handle) {
    if (!handle) return nullptr;
    if (T* permanent = dynamic_cast<T*>(LookupPermanent(handle))) return permanent;
    if (T* temporary = dynamic_cast<T*>(LookupTemporary(handle))) return temporary;
    auto object = std::make_unique<T>();
    AfxSetTemporaryHandle(object.get(), handle);
    T* result = object.get();
    m_temporaries.push_back(std::move(object));
    m_temporary[handle] = result;
    return result;
  }

  void DeleteTemp() {
    m_temporary.clear();
    for (auto& object : m_temporaries) AfxSetTemporaryHandle(object.get(), Handle());
    m_temporaries.clear();
  }

 private:
  static Object* Find(const std::unordered_map<Handle, Object*>& map, Handle handle) {
    auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
  }

  std::unordered_map<Handle, Object*> m_permanent;
  std::unordered_map<Handle, Object*> m_temporary;
  std::vector<std::unique_ptr<Object>> m_temporaries;  // every temporary, owned until idle
};

inline void AfxSetTemporaryHandle(CWnd* wnd, HWND handle) { wnd->m_hWnd = handle; }
inline void AfxSetTemporaryHandle(CGdiObject* object, HGDIOBJ handle) { object->m_hObject = handle; }
inline void AfxSetTemporaryHandle(CDC* dc, HDC handle) { dc->m_hDC = dc->m_hAttribDC = handle; }
inline void AfxSetTemporaryHandle(CMenu* menu, HMENU handle) { menu->m_hMenu = handle; }

// What the framework keeps per thread (and per module, as the library is linked into each).
struct _AFX_THREAD_STATE {
  // The window that Create, CreateEx or a dialog is creating: the CBT hook attaches the first
  // window created after it was set.
  CWnd* m_pWndInit = nullptr;
  HHOOK m_hHookOldCbtFilter = nullptr;
  int m_nHookDepth = 0;
  // The message the innermost window procedure handles (CWnd::Default, reflection).
  MSG m_lastSentMsg = {};
  // Window messages being handled on this thread (nested SendMessage counts).
  int m_nMsgDepth = 0;
  // The window whose controls' notifications UpdateData holds back while it runs.
  HWND m_hLockoutNotifyWindow = nullptr;
  // The CWinThread object running this thread, if any.
  CWinThread* m_pCurrentWinThread = nullptr;
  // The modal loops' message and idle tracking of a thread without a CWinThread.
  MSG m_msgCur = {};
  CPoint m_ptCursorLast;
  UINT m_nMsgLast = 0;
  // AfxRegisterWndClass's answer.
  TCHAR m_szTempClassName[96] = {};

  CHandleMap<HWND, CWnd> m_mapHWND;
  CHandleMap<HGDIOBJ, CGdiObject> m_mapHGDIOBJ;
  CHandleMap<HDC, CDC> m_mapHDC;
  CHandleMap<HMENU, CMenu> m_mapHMENU;

  void DeleteTempMaps() {
    m_mapHWND.DeleteTemp();
    m_mapHGDIOBJ.DeleteTemp();
    m_mapHDC.DeleteTemp();
    m_mapHMENU.DeleteTemp();
  }
};

// The owner-draw notifications of list and combo boxes, for their OnChildNotify: calls the
// control's DrawItem, MeasureItem, CompareItem or DeleteItem; FALSE for any other message.
template <class Control>
BOOL AfxOwnerDrawChildNotify(Control& control, UINT message, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_DRAWITEM:
      control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      return TRUE;
    case WM_MEASUREITEM:
      control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      return TRUE;
    case WM_COMPAREITEM: {
      int order = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
      if (pResult) *pResult = order;
      return TRUE;
    }
    case WM_DELETEITEM:
      control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
      return TRUE;
    default:
      return FALSE;
  }
}

// The calling thread's state, made on first use and deleted when the thread ends.
_AFX_THREAD_STATE* AfxGetThreadState();

// Creation-time attachment: between these two calls the first window created in the thread is
// attached to pWnd. AfxUnhookWindowCreate answers FALSE when no window was attached.
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

// The dialog procedure of every CDialog: WM_INITDIALOG calls OnInitDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The owner of a modal window: the given parent, else the thread's main window's last active
// popup; a child cannot own a popup, so its top-level parent does. With `top`, the top-level
// window above the owner is disabled when it is enabled and returned there (else null).
HWND AfxGetSafeOwner(HWND parent, HWND* top);

// The default class of CWnd::Create, registered on first use.
LPCTSTR AfxDefaultWndClass();

// Registers the common controls' window classes, once per module.
void AfxInitCommonControls();

// Runs one message through the thread's loop (CWinThread::PumpMessage, or the same without a
// CWinThread object); FALSE on WM_QUIT.
BOOL AfxPumpMessage(MSG* pMsg);
// PreTranslateMessage of the thread's loop for a thread without a CWinThread object.
BOOL AfxPreTranslateMessage(MSG* pMsg);
// The shared idle test of the loops.
BOOL AfxIsIdleMessage(const MSG* pMsg, CPoint* ptCursorLast, UINT* nMsgLast);
// The report and result of an exception caught at a window procedure (the framework's default
// for CWinThread::ProcessWndProcException).
LRESULT AfxProcessWndProcException(CException* e, const MSG* pMsg);

// Creates a common control after registering the common controls' classes.
inline BOOL AfxCreateCommonControl(CWnd& control, LPCTSTR className, DWORD dwStyle, const RECT& rect,
                                   CWnd* pParentWnd, UINT nID) {
  AfxInitCommonControls();
  return control.CWnd::Create(className, nullptr, dwStyle, rect, pParentWnd, nID);
}

// The reflected WM_DRAWITEM of owner-drawn list, header and tab controls (their OnChildNotify).
template <class Control>
BOOL AfxDrawItemChildNotify(Control& control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM) return control.CWnd::OnChildNotify(message, wParam, lParam, pResult);
  control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

// A text of a list or tree item: read(buffer, capacity) answers the characters copied; the
// buffer grows until the text fits (up to a million characters).
template <class Read>
CString AfxReadGrowingText(Read&& read) {
  CString text;
  for (int capacity = 256;; capacity *= 2) {
    int copied = read(text.GetBufferSetLength(capacity), capacity);
    if (copied < capacity - 1 || capacity >= (1 << 20)) {
      text.ReleaseBuffer(copied < 0 ? 0 : copied);
      return text;
    }
  }
}
