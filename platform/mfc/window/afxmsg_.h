// The message-map entry macros and the typed handlers behind them (see afxmsgmap.h).
//
// Each AfxSig_ template is instantiated with the class whose map holds the entry (T) and the
// member (pfn); it checks the member's signature, cracks the message and calls the member on
// the object, which OnWndMsg or OnCmdMsg found through T's own map, so the object is a T.
#pragma once

#include <type_traits>

#include "afxgdi.h"
#include "afxmenu.h"
#include "afxwnd.h"

namespace afx_detail {

// The primary template stays undefined, so a pfn that is not a member pointer stops the build here
// instead of reaching the signature test.
template <class M>
struct Member;
// Splits a member pointer by partial specialization: for BOOL (CWnd::*)(UINT), C is CWnd and F is
// BOOL(UINT). A const member gives BOOL(UINT) const, a different type, so it does not pass the
// signature test.
template <class C, class F>
struct Member<F C::*> {
  using Class = C;
  using Function = F;
};

// Whether pfn is a member of T (or of a base of T) of the function type F.
template <class T, auto pfn, class F>
constexpr bool kHandlerIs = std::is_same_v<typename Member<decltype(pfn)>::Function, F> &&
                            std::is_base_of_v<typename Member<decltype(pfn)>::Class, T>;

// Turns the dispatcher's base pointer into the class whose map holds the entry. The member call
// needs a T, and the cast also adjusts the address if CCmdTarget is not T's first base.
template <class T>
T* Target(CCmdTarget* target) {
  // There is no run-time check: an entry used with an object of another class would give undefined
  // behaviour.
  return static_cast<T*>(target);
}

// Coordinates are packed into the low 32 bits, x in the low word and y in the high one, so
// narrowing a 64-bit LPARAM loses nothing.
inline CPoint PointOf(LPARAM lParam) { return CPoint(static_cast<DWORD>(lParam)); }
// The result may be a temporary object that is deleted when the message loop goes idle, so a
// handler should keep the HWND and not this pointer. WPARAM is unsigned and LPARAM signed, which
// is how the compiler picks between the two overloads.
inline CWnd* WndOf(WPARAM handle) { return CWnd::FromHandle(reinterpret_cast<HWND>(handle)); }
inline CWnd* WndOf(LPARAM handle) { return CWnd::FromHandle(reinterpret_cast<HWND>(handle)); }
// A call without notification data yields a null header instead of a null dereference, so a
// handler can receive null here.
inline NMHDR* NotifyHeader(const AFX_MSGCALL& call) { return call.pNotify ? call.pNotify->pNMHDR : nullptr; }

}  // namespace afx_detail

// Uses the names T and pfn of the template around it, so it works only inside the handlers below.
// Commas in F, as in void(UINT, CPoint), are shielded by F's own parentheses. The test runs when a
// map entry instantiates the template, so a wrong signature is a build error and never a call with
// misread arguments.
#define AFX_SIG_CHECK(F) \
  static_assert(afx_detail::kHandlerIs<T, pfn, F>, "the handler's signature does not match its message-map entry")

// Window messages whose result is the handler's, or 0 for void handlers.
template <class T, auto pfn>
BOOL AfxSig_vv(CCmdTarget* t, const AFX_MSGCALL&) {
  AFX_SIG_CHECK(void());
  (afx_detail::Target<T>(t)->*pfn)();
  // TRUE means the message was handled. A void handler leaves *pResult untouched, so the sender
  // gets the value that was there before the call. Command and control entries use this template
  // too.
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bv(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The templates that store a result write through pResult without testing it, so the dispatcher
  // must supply a valid pointer for these messages.
  AFX_SIG_CHECK(BOOL());
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)();
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_wv(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The UINT is widened without sign extension: it suits flag sets such as the DLGC_ bits of
  // WM_GETDLGCODE.
  AFX_SIG_CHECK(UINT());
  *c.pResult = static_cast<LRESULT>((afx_detail::Target<T>(t)->*pfn)());
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_hv(CCmdTarget* t, const AFX_MSGCALL& c) {
  // A handle is pointer-sized, as LRESULT is, so the cast keeps all its bits.
  AFX_SIG_CHECK(HCURSOR());
  *c.pResult = reinterpret_cast<LRESULT>((afx_detail::Target<T>(t)->*pfn)());
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_is(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The int is sign-extended into LRESULT, so -1 from OnCreate stays -1 and makes the window's
  // creation fail; 0 lets it go on.
  AFX_SIG_CHECK(int(LPCREATESTRUCT));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(reinterpret_cast<LPCREATESTRUCT>(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bD(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The CDC may be a temporary around the sender's HDC, valid for this call only. A nonzero answer
  // to WM_ERASEBKGND says the background is done.
  AFX_SIG_CHECK(BOOL(CDC*));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vTimer(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The id keeps its full pointer width, so an id made from an address survives in 64-bit builds.
  // The timer callback in lParam is not passed on.
  AFX_SIG_CHECK(void(UINT_PTR));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<UINT_PTR>(c.wParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vwii(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The words stay unsigned because a client size is not negative: lParam 0x02580320 gives cx 800
  // and cy 600.
  AFX_SIG_CHECK(void(UINT, int, int));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vii(CCmdTarget* t, const AFX_MSGCALL& c) {
  // Positions can be negative, on a monitor left of the primary one for example. The cast to short
  // restores the sign: a low word of 0xFFF0 gives x = -16, where the plain word would give 65520.
  AFX_SIG_CHECK(void(int, int));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<short>(LOWORD(c.lParam)), static_cast<short>(HIWORD(c.lParam)));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vbw(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The UINT is 0 when a ShowWindow call caused the message, else an SW_ code for the reason.
  AFX_SIG_CHECK(void(BOOL, UINT));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vwWb(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The low word of wParam is the activation state and the high word the minimized flag, passed on
  // as it came: test it for nonzero, not for equality with TRUE. The window comes from lParam and
  // can be absent.
  AFX_SIG_CHECK(void(UINT, CWnd*, BOOL));
  (afx_detail::Target<T>(t)->*pfn)(LOWORD(c.wParam), afx_detail::WndOf(c.lParam), HIWORD(c.wParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bb(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The answer matters when wParam is FALSE: returning FALSE then stops the title bar from being
  // drawn inactive.
  AFX_SIG_CHECK(BOOL(BOOL));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(static_cast<BOOL>(c.wParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vb(CCmdTarget* t, const AFX_MSGCALL& c) {
  // Shared by WM_ENABLE and WM_ENDSESSION, whose flag is in wParam; lParam is dropped, so an
  // OnEndSession handler cannot see the logoff details.
  AFX_SIG_CHECK(void(BOOL));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<BOOL>(c.wParam));
  return TRUE;
}
// The window handle in wParam (focus messages) or lParam (WM_CAPTURECHANGED).
template <class T, auto pfn>
BOOL AfxSig_vWw(CCmdTarget* t, const AFX_MSGCALL& c) {
  // For WM_SETFOCUS this is the window that lost the focus, for WM_KILLFOCUS the one that gets it.
  AFX_SIG_CHECK(void(CWnd*));
  (afx_detail::Target<T>(t)->*pfn)(afx_detail::WndOf(c.wParam));
  return TRUE;
}
// Apart from AfxSig_vWw because both accept the same signature: only the map macro knows which
// parameter holds the handle.
template <class T, auto pfn>
BOOL AfxSig_vWl(CCmdTarget* t, const AFX_MSGCALL& c) {
  AFX_SIG_CHECK(void(CWnd*));
  (afx_detail::Target<T>(t)->*pfn)(afx_detail::WndOf(c.lParam));
  return TRUE;
}
// A pointer to P in lParam.
template <class T, auto pfn, class P>
BOOL AfxSig_vp(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The handler answers by changing the sender's structure in place, as with the limits in
  // MINMAXINFO. P comes from the macro, and the check ties the handler's parameter to it, so the
  // cast and the signature cannot disagree.
  AFX_SIG_CHECK(void(P*));
  (afx_detail::Target<T>(t)->*pfn)(reinterpret_cast<P*>(c.lParam));
  return TRUE;
}
// For the reflected WM_COMPAREITEM: the sign of the int is the sort order, and it is kept on
// widening to LRESULT.
template <class T, auto pfn, class P>
BOOL AfxSig_ip(CCmdTarget* t, const AFX_MSGCALL& c) {
  AFX_SIG_CHECK(int(P*));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(reinterpret_cast<P*>(c.lParam));
  return TRUE;
}
// The control id in wParam and a pointer to P in lParam (owner-draw messages).
template <class T, auto pfn, class P>
BOOL AfxSig_vip(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The id is 0 when the item belongs to a menu and not to a control. A measuring handler answers
  // through the structure, as nothing is stored in *pResult.
  AFX_SIG_CHECK(void(int, P*));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<int>(c.wParam), reinterpret_cast<P*>(c.lParam));
  return TRUE;
}
// The parent's form of AfxSig_ip, with the control id added so one handler can tell several
// controls apart.
template <class T, auto pfn, class P>
BOOL AfxSig_iip(CCmdTarget* t, const AFX_MSGCALL& c) {
  AFX_SIG_CHECK(int(int, P*));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(static_cast<int>(c.wParam), reinterpret_cast<P*>(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vNcCalcSize(CCmdTarget* t, const AFX_MSGCALL& c) {
  // With a FALSE flag, lParam points to a single RECT. The cast still fits because the structure
  // begins with its rectangle array, but then the handler may touch only rgrc[0].
  AFX_SIG_CHECK(void(BOOL, NCCALCSIZE_PARAMS*));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<BOOL>(c.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_wp(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The point is in screen coordinates, unlike that of the client-area mouse messages.
  AFX_SIG_CHECK(UINT(CPoint));
  *c.pResult = static_cast<LRESULT>((afx_detail::Target<T>(t)->*pfn)(afx_detail::PointOf(c.lParam)));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bWww(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The low word is the hit-test code and the high word the mouse message that caused it. TRUE
  // ends the processing, so the cursor set by the handler stays.
  AFX_SIG_CHECK(BOOL(CWnd*, UINT, UINT));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(afx_detail::WndOf(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vwp(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The UINT holds the MK_ key and button flags; the point is relative to the client area.
  AFX_SIG_CHECK(void(UINT, CPoint));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<UINT>(c.wParam), afx_detail::PointOf(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bwsp(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The wheel distance is signed: wParam 0xFF880000 has the high word 0xFF88, which as short is
  // -120, one notch towards the user. The point is in screen coordinates.
  AFX_SIG_CHECK(BOOL(UINT, short, CPoint));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(LOWORD(c.wParam), static_cast<short>(HIWORD(c.wParam)),
                                                afx_detail::PointOf(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vwww(CCmdTarget* t, const AFX_MSGCALL& c) {
  // Splits lParam into repeat count and flags: 0xC01E0001 gives count 1 and flags 0xC01E. The
  // flags include the scan code in their low byte, so compare single bits and not the whole word.
  AFX_SIG_CHECK(void(UINT, UINT, UINT));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vwl(CCmdTarget* t, const AFX_MSGCALL& c) {
  // wParam is passed unmasked. For WM_SYSCOMMAND the system uses its low four bits, so a handler
  // must compare (nID & 0xFFF0) with the SC_ values.
  AFX_SIG_CHECK(void(UINT, LPARAM));
  (afx_detail::Target<T>(t)->*pfn)(static_cast<UINT>(c.wParam), c.lParam);
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vWp(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The point is in screen coordinates. A menu asked for by keyboard arrives with lParam -1, so
  // both words are 0xFFFF and mark no real position.
  AFX_SIG_CHECK(void(CWnd*, CPoint));
  (afx_detail::Target<T>(t)->*pfn)(afx_detail::WndOf(c.wParam), afx_detail::PointOf(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vMwb(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The UINT is the position of the popup in its parent menu and the BOOL is nonzero for the
  // window menu. The CMenu can be a temporary, which does not destroy the menu.
  AFX_SIG_CHECK(void(CMenu*, UINT, BOOL));
  (afx_detail::Target<T>(t)->*pfn)(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), LOWORD(c.lParam),
                                   HIWORD(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vDrop(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The handle is passed on unwrapped and not released here: calling DragFinish is left to the
  // handler.
  AFX_SIG_CHECK(void(HDROP));
  (afx_detail::Target<T>(t)->*pfn)(reinterpret_cast<HDROP>(c.wParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bwd(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The second argument keeps pointer width because for some events it is the address of a
  // structure, and for others 0.
  AFX_SIG_CHECK(BOOL(UINT, DWORD_PTR));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(static_cast<UINT>(c.wParam), static_cast<DWORD_PTR>(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bWCDS(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The structure and its data belong to the sender and are valid only during the call; a handler
  // that needs them later must copy them.
  AFX_SIG_CHECK(BOOL(CWnd*, COPYDATASTRUCT*));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(afx_detail::WndOf(c.wParam), reinterpret_cast<COPYDATASTRUCT*>(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_CtlColor(CCmdTarget* t, const AFX_MSGCALL& c) {
  AFX_SIG_CHECK(HBRUSH(CDC*, CWnd*, UINT));
  // lParam is the address of the framework's own AFX_CTLCOLOR here, not a control's HWND as in the
  // Win32 WM_CTLCOLOR messages. One entry can thus serve all control kinds, told apart by
  // nCtlType.
  const auto* ctl = reinterpret_cast<const AFX_CTLCOLOR*>(c.lParam);
  // The control paints with the brush after the handler returns, so the brush must outlive this
  // call.
  HBRUSH brush = (afx_detail::Target<T>(t)->*pfn)(CDC::FromHandle(ctl->hDC), CWnd::FromHandle(ctl->hWnd), ctl->nCtlType);
  *c.pResult = reinterpret_cast<LRESULT>(brush);
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vScroll(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The position has just 16 bits: 70000 arrives as 4464. Long ranges need GetScrollInfo. The
  // window is absent when the message comes from a standard scroll bar of the window itself.
  AFX_SIG_CHECK(void(UINT, UINT, CWnd*));
  (afx_detail::Target<T>(t)->*pfn)(LOWORD(c.wParam), HIWORD(c.wParam), afx_detail::WndOf(c.lParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_iKeyToItem(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The arguments are reordered: key from the low word, list box from lParam, caret index from the
  // high word. The sign of the result counts: -1 asks for the default action, -2 for none, and 0
  // or more names an item.
  AFX_SIG_CHECK(int(UINT, CWnd*, UINT));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(LOWORD(c.wParam), afx_detail::WndOf(c.lParam), HIWORD(c.wParam));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_lwl(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The parameters go through uncracked, so the handler must decode them itself and return the
  // message's full result.
  AFX_SIG_CHECK(LRESULT(WPARAM, LPARAM));
  *c.pResult = (afx_detail::Target<T>(t)->*pfn)(c.wParam, c.lParam);
  return TRUE;
}

// Reflected messages (handled by the control itself).
template <class T, auto pfn>
BOOL AfxSig_CtlColorReflect(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The control handles its own color request, so the CWnd argument of AfxSig_CtlColor is left
  // out: it would be the object itself.
  AFX_SIG_CHECK(HBRUSH(CDC*, UINT));
  const auto* ctl = reinterpret_cast<const AFX_CTLCOLOR*>(c.lParam);
  *c.pResult = reinterpret_cast<LRESULT>((afx_detail::Target<T>(t)->*pfn)(CDC::FromHandle(ctl->hDC), ctl->nCtlType));
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_vww(CCmdTarget* t, const AFX_MSGCALL& c) {
  // Scroll code and position without the control's handle, which is the object itself. The
  // position is limited to 16 bits here too.
  AFX_SIG_CHECK(void(UINT, UINT));
  (afx_detail::Target<T>(t)->*pfn)(LOWORD(c.wParam), HIWORD(c.wParam));
  return TRUE;
}

// Commands and notifications.
template <class T, auto pfn>
BOOL AfxSig_vRange(CCmdTarget* t, const AFX_MSGCALL& c) {
  // One member serves a range of ids, so it is told which one arrived.
  AFX_SIG_CHECK(void(UINT));
  (afx_detail::Target<T>(t)->*pfn)(c.nID);
  return TRUE;
}
// _EX entries: the member's answer tells whether it handled the command.
template <class T, auto pfn>
BOOL AfxSig_bv_Ex(CCmdTarget* t, const AFX_MSGCALL&) {
  AFX_SIG_CHECK(BOOL());
  // The answer is returned, not stored in *pResult: FALSE reports the command as unhandled
  // although the member has run.
  return (afx_detail::Target<T>(t)->*pfn)();
}
template <class T, auto pfn>
BOOL AfxSig_bw_Ex(CCmdTarget* t, const AFX_MSGCALL& c) {
  AFX_SIG_CHECK(BOOL(UINT));
  return (afx_detail::Target<T>(t)->*pfn)(c.nID);
}
template <class T, auto pfn>
BOOL AfxSig_vNMHDRpl(CCmdTarget* t, const AFX_MSGCALL& c) {
  // The handler writes the notification's result through the pointer itself. The notification
  // counts as handled whatever it writes.
  AFX_SIG_CHECK(void(NMHDR*, LRESULT*));
  (afx_detail::Target<T>(t)->*pfn)(afx_detail::NotifyHeader(c), c.pResult);
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bNMHDRpl_Ex(CCmdTarget* t, const AFX_MSGCALL& c) {
  AFX_SIG_CHECK(BOOL(NMHDR*, LRESULT*));
  // Two separate answers: the returned BOOL says whether the notification was handled, and
  // *pResult holds what the control gets back.
  return (afx_detail::Target<T>(t)->*pfn)(afx_detail::NotifyHeader(c), c.pResult);
}
template <class T, auto pfn>
BOOL AfxSig_vwNMHDRpl(CCmdTarget* t, const AFX_MSGCALL& c) {
  AFX_SIG_CHECK(void(UINT, NMHDR*, LRESULT*));
  (afx_detail::Target<T>(t)->*pfn)(c.nID, afx_detail::NotifyHeader(c), c.pResult);
  return TRUE;
}
template <class T, auto pfn>
BOOL AfxSig_bwNMHDRpl_Ex(CCmdTarget* t, const AFX_MSGCALL& c) {
  AFX_SIG_CHECK(BOOL(UINT, NMHDR*, LRESULT*));
  return (afx_detail::Target<T>(t)->*pfn)(c.nID, afx_detail::NotifyHeader(c), c.pResult);
}

#undef AFX_SIG_CHECK

// The parentheses around the template keep its comma from splitting the macro argument. ThisClass
// must be in scope where the map is written. The handler must not be overloaded there, since an
// auto parameter cannot choose between overloads.
#define AFX_ON(message, sig, fn) AFX_MESSAGE_ENTRY(message, (&sig<ThisClass, &ThisClass::fn>))
// As AFX_ON, for the handlers that need the pointed-to structure type as a third template
// argument.
#define AFX_ON_P(message, sig, fn, P) AFX_MESSAGE_ENTRY(message, (&sig<ThisClass, &ThisClass::fn, P>))

// Window messages.
#define ON_WM_CREATE() AFX_ON(WM_CREATE, AfxSig_is, OnCreate)
// These macros fix the member's name as well as its signature: the class needs an accessible
// member called exactly OnDestroy.
#define ON_WM_DESTROY() AFX_ON(WM_DESTROY, AfxSig_vv, OnDestroy)
// The last message a window receives, after its children are gone; WM_DESTROY comes while they
// still exist.
#define ON_WM_NCDESTROY() AFX_ON(WM_NCDESTROY, AfxSig_vv, OnNcDestroy)
#define ON_WM_CLOSE() AFX_ON(WM_CLOSE, AfxSig_vv, OnClose)
#define ON_WM_PAINT() AFX_ON(WM_PAINT, AfxSig_vv, OnPaint)
#define ON_WM_NCPAINT() AFX_ON(WM_NCPAINT, AfxSig_vv, OnNcPaint)
#define ON_WM_ERASEBKGND() AFX_ON(WM_ERASEBKGND, AfxSig_bD, OnEraseBkgnd)
#define ON_WM_TIMER() AFX_ON(WM_TIMER, AfxSig_vTimer, OnTimer)
#define ON_WM_SIZE() AFX_ON(WM_SIZE, AfxSig_vwii, OnSize)
#define ON_WM_MOVE() AFX_ON(WM_MOVE, AfxSig_vii, OnMove)
#define ON_WM_SHOWWINDOW() AFX_ON(WM_SHOWWINDOW, AfxSig_vbw, OnShowWindow)
#define ON_WM_ACTIVATE() AFX_ON(WM_ACTIVATE, AfxSig_vwWb, OnActivate)
#define ON_WM_NCACTIVATE() AFX_ON(WM_NCACTIVATE, AfxSig_bb, OnNcActivate)
#define ON_WM_SETFOCUS() AFX_ON(WM_SETFOCUS, AfxSig_vWw, OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ON(WM_KILLFOCUS, AfxSig_vWw, OnKillFocus)
#define ON_WM_CAPTURECHANGED() AFX_ON(WM_CAPTURECHANGED, AfxSig_vWl, OnCaptureChanged)
#define ON_WM_ENABLE() AFX_ON(WM_ENABLE, AfxSig_vb, OnEnable)
// The structure type is named here because the signature template is shared and cannot derive it
// from the message.
#define ON_WM_GETMINMAXINFO() AFX_ON_P(WM_GETMINMAXINFO, AfxSig_vp, OnGetMinMaxInfo, MINMAXINFO)
#define ON_WM_WINDOWPOSCHANGING() AFX_ON_P(WM_WINDOWPOSCHANGING, AfxSig_vp, OnWindowPosChanging, WINDOWPOS)
#define ON_WM_WINDOWPOSCHANGED() AFX_ON_P(WM_WINDOWPOSCHANGED, AfxSig_vp, OnWindowPosChanged, WINDOWPOS)
#define ON_WM_NCCALCSIZE() AFX_ON(WM_NCCALCSIZE, AfxSig_vNcCalcSize, OnNcCalcSize)
#define ON_WM_NCHITTEST() AFX_ON(WM_NCHITTEST, AfxSig_wp, OnNcHitTest)
#define ON_WM_SETCURSOR() AFX_ON(WM_SETCURSOR, AfxSig_bWww, OnSetCursor)
#define ON_WM_MOUSEMOVE() AFX_ON(WM_MOUSEMOVE, AfxSig_vwp, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ON(WM_LBUTTONDOWN, AfxSig_vwp, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON(WM_LBUTTONUP, AfxSig_vwp, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ON(WM_LBUTTONDBLCLK, AfxSig_vwp, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON(WM_RBUTTONDOWN, AfxSig_vwp, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON(WM_RBUTTONUP, AfxSig_vwp, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_ON(WM_RBUTTONDBLCLK, AfxSig_vwp, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_ON(WM_MBUTTONDOWN, AfxSig_vwp, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_ON(WM_MBUTTONUP, AfxSig_vwp, OnMButtonUp)
#define ON_WM_MOUSEWHEEL() AFX_ON(WM_MOUSEWHEEL, AfxSig_bwsp, OnMouseWheel)
#define ON_WM_KEYDOWN() AFX_ON(WM_KEYDOWN, AfxSig_vwww, OnKeyDown)
#define ON_WM_KEYUP() AFX_ON(WM_KEYUP, AfxSig_vwww, OnKeyUp)
#define ON_WM_CHAR() AFX_ON(WM_CHAR, AfxSig_vwww, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_ON(WM_SYSKEYDOWN, AfxSig_vwww, OnSysKeyDown)
#define ON_WM_GETDLGCODE() AFX_ON(WM_GETDLGCODE, AfxSig_wv, OnGetDlgCode)
#define ON_WM_SYSCOMMAND() AFX_ON(WM_SYSCOMMAND, AfxSig_vwl, OnSysCommand)
#define ON_WM_QUERYDRAGICON() AFX_ON(WM_QUERYDRAGICON, AfxSig_hv, OnQueryDragIcon)
#define ON_WM_CONTEXTMENU() AFX_ON(WM_CONTEXTMENU, AfxSig_vWp, OnContextMenu)
#define ON_WM_INITMENUPOPUP() AFX_ON(WM_INITMENUPOPUP, AfxSig_vMwb, OnInitMenuPopup)
#define ON_WM_DROPFILES() AFX_ON(WM_DROPFILES, AfxSig_vDrop, OnDropFiles)
#define ON_WM_DEVICECHANGE() AFX_ON(WM_DEVICECHANGE, AfxSig_bwd, OnDeviceChange)
#define ON_WM_QUERYENDSESSION() AFX_ON(WM_QUERYENDSESSION, AfxSig_bv, OnQueryEndSession)
#define ON_WM_ENDSESSION() AFX_ON(WM_ENDSESSION, AfxSig_vb, OnEndSession)
#define ON_WM_COPYDATA() AFX_ON(WM_COPYDATA, AfxSig_bWCDS, OnCopyData)
// The four owner-draw entries are for the control's parent. A control that draws itself uses the
// _REFLECT forms, whose members have other names and no id.
#define ON_WM_DRAWITEM() AFX_ON_P(WM_DRAWITEM, AfxSig_vip, OnDrawItem, DRAWITEMSTRUCT)
#define ON_WM_MEASUREITEM() AFX_ON_P(WM_MEASUREITEM, AfxSig_vip, OnMeasureItem, MEASUREITEMSTRUCT)
#define ON_WM_COMPAREITEM() AFX_ON_P(WM_COMPAREITEM, AfxSig_iip, OnCompareItem, COMPAREITEMSTRUCT)
#define ON_WM_DELETEITEM() AFX_ON_P(WM_DELETEITEM, AfxSig_vip, OnDeleteItem, DELETEITEMSTRUCT)
#define ON_WM_CTLCOLOR() AFX_ON(WM_CTLCOLOR, AfxSig_CtlColor, OnCtlColor)
#define ON_WM_HSCROLL() AFX_ON(WM_HSCROLL, AfxSig_vScroll, OnHScroll)
#define ON_WM_VSCROLL() AFX_ON(WM_VSCROLL, AfxSig_vScroll, OnVScroll)
#define ON_WM_VKEYTOITEM() AFX_ON(WM_VKEYTOITEM, AfxSig_iKeyToItem, OnVKeyToItem)
#define ON_WM_CHARTOITEM() AFX_ON(WM_CHARTOITEM, AfxSig_iKeyToItem, OnCharToItem)
#define ON_WM_PARENTNOTIFY() AFX_ON(WM_PARENTNOTIFY, AfxSig_vwl, OnParentNotify)

// Any message: LRESULT memberFxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) AFX_ON(message, AfxSig_lwl, memberFxn)
// A registered message whose id the variable `nMessageVariable` (a UINT) holds when it arrives.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
  {AFX_REGISTERED_MESSAGE, 0, 0, 0, &nMessageVariable, (&AfxSig_lwl<ThisClass, &ThisClass::memberFxn>)},

// Reflected messages, in the control's own map.
#define ON_WM_CTLCOLOR_REFLECT() AFX_ON(WM_REFLECT_BASE + WM_CTLCOLOR, AfxSig_CtlColorReflect, CtlColor)
// WM_REFLECT_BASE shifts the number, so a control's own drawing is kept apart from a WM_DRAWITEM
// that its child controls send to it.
#define ON_WM_DRAWITEM_REFLECT() AFX_ON_P(WM_REFLECT_BASE + WM_DRAWITEM, AfxSig_vp, DrawItem, DRAWITEMSTRUCT)
#define ON_WM_MEASUREITEM_REFLECT() AFX_ON_P(WM_REFLECT_BASE + WM_MEASUREITEM, AfxSig_vp, MeasureItem, MEASUREITEMSTRUCT)
#define ON_WM_COMPAREITEM_REFLECT() AFX_ON_P(WM_REFLECT_BASE + WM_COMPAREITEM, AfxSig_ip, CompareItem, COMPAREITEMSTRUCT)
#define ON_WM_DELETEITEM_REFLECT() AFX_ON_P(WM_REFLECT_BASE + WM_DELETEITEM, AfxSig_vp, DeleteItem, DELETEITEMSTRUCT)
#define ON_WM_HSCROLL_REFLECT() AFX_ON(WM_REFLECT_BASE + WM_HSCROLL, AfxSig_vww, HScroll)
#define ON_WM_VSCROLL_REFLECT() AFX_ON(WM_REFLECT_BASE + WM_VSCROLL, AfxSig_vww, VScroll)
#define ON_WM_PARENTNOTIFY_REFLECT() AFX_ON(WM_REFLECT_BASE + WM_PARENTNOTIFY, AfxSig_vwl, ParentNotify)
// The ids are 0 because the entry sits in the control's own map and needs no id to find it; only
// the notification code selects it.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
  AFX_COMMAND_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, (&AfxSig_vv<ThisClass, &ThisClass::memberFxn>))
// The member returns BOOL, so the control can look at a notification and still report it as
// unhandled.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
  AFX_COMMAND_ENTRY(WM_REFLECT_BASE + WM_COMMAND, wNotifyCode, 0, 0, (&AfxSig_bv_Ex<ThisClass, &ThisClass::memberFxn>))
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
  AFX_COMMAND_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0, (&AfxSig_vNMHDRpl<ThisClass, &ThisClass::memberFxn>))
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
  AFX_COMMAND_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, wNotifyCode, 0, 0, (&AfxSig_bNMHDRpl_Ex<ThisClass, &ThisClass::memberFxn>))

// Commands (menus, accelerators, buttons) and control notifications.
#define ON_COMMAND(id, memberFxn) \
  AFX_COMMAND_ENTRY(WM_COMMAND, CN_COMMAND, id, id, (&AfxSig_vv<ThisClass, &ThisClass::memberFxn>))
// The member gets the id and its BOOL decides whether the command counts as handled, so several
// entries can share one member.
#define ON_COMMAND_EX(id, memberFxn) \
  AFX_COMMAND_ENTRY(WM_COMMAND, CN_COMMAND, id, id, (&AfxSig_bw_Ex<ThisClass, &ThisClass::memberFxn>))
// The single-id macros pass the id as both bounds, so the bounds are inclusive. With 100 and 109,
// command 103 calls memberFxn(103).
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  AFX_COMMAND_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, (&AfxSig_vRange<ThisClass, &ThisClass::memberFxn>))
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  AFX_COMMAND_ENTRY(WM_COMMAND, wNotifyCode, id, id, (&AfxSig_vv<ThisClass, &ThisClass::memberFxn>))
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  AFX_COMMAND_ENTRY(WM_COMMAND, wNotifyCode, id, idLast, (&AfxSig_vRange<ThisClass, &ThisClass::memberFxn>))
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
  AFX_COMMAND_ENTRY(WM_NOTIFY, wNotifyCode, id, id, (&AfxSig_vNMHDRpl<ThisClass, &ThisClass::memberFxn>))
// The member gets the id before the header, so it can tell the controls of the range apart without
// reading the NMHDR.
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
  AFX_COMMAND_ENTRY(WM_NOTIFY, wNotifyCode, id, idLast, (&AfxSig_vwNMHDRpl<ThisClass, &ThisClass::memberFxn>))
// Takes one id, yet the member has the id parameter too, so it can be shared among several
// entries.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn) \
  AFX_COMMAND_ENTRY(WM_NOTIFY, wNotifyCode, id, id, (&AfxSig_bwNMHDRpl_Ex<ThisClass, &ThisClass::memberFxn>))

// Shorthands for ON_CONTROL, each with a void member without arguments. The focus and double-click
// codes of ordinary push buttons arrive only with the BS_NOTIFY style.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
// Sent before the edit control shows the changed text, while EN_CHANGE comes after it.
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
// Static controls send their codes only with the SS_NOTIFY style, and list boxes theirs only with
// LBS_NOTIFY.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
// Only for combo boxes with an edit field: the drop-down list style does not send it.
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
