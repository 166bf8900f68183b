// Data exchange between a dialog's members and its controls.
#include "afximpl.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>
#include <limits>

void CWnd::DoDataExchange(CDataExchange*) {}

// Runs one exchange: TRUE reads the controls into the members, FALSE writes the members to the
// controls. DoDataExchange returns nothing, so getting past it counts as success, and the
// exception thrown by Fail ends here as FALSE. Members assigned before the failing control keep
// their new values.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  // The controls' notifications caused by the exchange itself are not dispatched.
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  // The old value is put back at the end, so that an exchange started inside another one leaves
  // the outer window's lockout in place.
  HWND oldLockout = state->m_hLockoutNotifyWindow;
  state->m_hLockoutNotifyWindow = m_hWnd;
  BOOL ok = FALSE;
  try {
    DoDataExchange(&dx);
    ok = TRUE;
  } catch (CUserException* e) {
    e->Delete();  // the user has been told
  } catch (CException* e) {
    // This handler must stay after the one for CUserException, a derived class; placed first, it
    // would report again what the user was already told.
    e->ReportError(MB_ICONEXCLAMATION, AFX_IDP_INTERNAL_FAILURE);
    e->Delete();
  }
  state->m_hLockoutNotifyWindow = oldLockout;
  return ok;
}

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(nullptr), m_bEditLastControl(FALSE) {}

// Remembers the control for Fail, which focuses the one prepared last, so an exchange has to
// prepare its control before it validates. An ID without a control throws, so callers use the
// returned handle unchecked.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
  if (!control) AfxThrowNotSupportedException();
  m_hWndLastControl = control;
  m_bEditLastControl = FALSE;
  return control;
}

// PrepareCtrl clears the edit flag, so it is set afterwards; Fail then selects the text and
// DDV_MaxChars can limit it.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND control = PrepareCtrl(nIDC);
  m_bEditLastControl = TRUE;
  return control;
}

// Does not return: the throw ends the whole exchange, so any message has to be shown before the
// call. While the controls are being filled the focus is left alone.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

// The reported length may exceed the real one, so the string is cut to the count actually copied.
// The extra 1 in the call is for the terminator.
CString WindowText(HWND hWnd) {
  CString text;
  int length = ::GetWindowTextLengthW(hWnd);
  int copied = ::GetWindowTextW(hWnd, text.GetBufferSetLength(length), length + 1);
  text.ReleaseBuffer(copied);
  return text;
}

// Sets the text only when it differs, so that the control does not flicker.
void SetWindowTextIfChanged(HWND hWnd, LPCTSTR text) {
  if (WindowText(hWnd) != text) ::SetWindowTextW(hWnd, text);
}

const wchar_t* SkipBlanks(const wchar_t* text) {
  while (*text == L' ' || *text == L'\t') ++text;
  return text;
}

// A whole text read as a decimal number between minimum and maximum: blanks around it are
// allowed, anything else (or nothing, or a number out of range) is not.
bool ParseSigned(const wchar_t* text, long long minimum, long long maximum, long long* value) {
  text = SkipBlanks(text);
  if (!*text) return false;
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  long long parsed = wcstoll(text, &end, 10);
  // end == text means that no digits were read. Only blanks may follow the number: "12 " passes,
  // "12a" stops at the letter and fails.
  if (end == text || errno == ERANGE || *SkipBlanks(end) != L'\0') return false;
  if (parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

// Like ParseSigned, but a leading minus is refused first, since wcstoull accepts one and wraps:
// "-1" would come back as the largest value with no error.
bool ParseUnsigned(const wchar_t* text, unsigned long long maximum, unsigned long long* value) {
  text = SkipBlanks(text);
  if (*text == L'-' || !*text) return false;
  wchar_t* end = nullptr;
  errno = 0;
  unsigned long long parsed = wcstoull(text, &end, 10);
  if (end == text || errno == ERANGE || *SkipBlanks(end) != L'\0' || parsed > maximum) return false;
  *value = parsed;
  return true;
}

// wcstod also reads words such as "inf" and "nan", which isfinite turns away. The limit is on the
// magnitude, so one maximum bounds negative numbers too.
bool ParseReal(const wchar_t* text, double maximum, double* value) {
  text = SkipBlanks(text);
  if (!*text) return false;
  wchar_t* end = nullptr;
  errno = 0;
  double parsed = wcstod(text, &end);
  if (end == text || errno == ERANGE || *SkipBlanks(end) != L'\0' || !std::isfinite(parsed) ||
      std::fabs(parsed) > maximum)
    return false;
  *value = parsed;
  return true;
}

// T's limits give the accepted range, so the cast cannot lose anything: 40000 is refused for a
// short, whose maximum is 32767. After a refusal Fail throws and value keeps its old content.
template <class T>
void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value, UINT prompt) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long parsed = 0;
    if (!ParseSigned(WindowText(control), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &parsed)) {
      AfxMessageBox(prompt);
      pDX->Fail();
    }
    value = static_cast<T>(parsed);
  } else {
    CString text;
    text.Format(L"%lld", static_cast<long long>(value));
    SetWindowTextIfChanged(control, text);
  }
}

// With T as BYTE the maximum is 255, so "255" is stored and "256" brings up the prompt. The
// widening cast matches %llu whatever the size of T.
template <class T>
void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, UINT prompt) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    unsigned long long parsed = 0;
    if (!ParseUnsigned(WindowText(control), std::numeric_limits<T>::max(), &parsed)) {
      AfxMessageBox(prompt);
      pDX->Fail();
    }
    value = static_cast<T>(parsed);
  } else {
    CString text;
    text.Format(L"%llu", static_cast<unsigned long long>(value));
    SetWindowTextIfChanged(control, text);
  }
}

// The digit count hides conversion noise: with FLT_DIG, 0.1f is shown as 0.1 and not with the
// extra digits it has as a double.
template <class T>
void ExchangeReal(CDataExchange* pDX, int nIDC, T& value, double maximum, int digits) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double parsed = 0;
    if (!ParseReal(WindowText(control), maximum, &parsed)) {
      AfxMessageBox(AFX_IDP_PARSE_REAL);
      pDX->Fail();
    }
    value = static_cast<T>(parsed);
  } else {
    CString text;
    text.Format(L"%.*g", digits, static_cast<double>(value));
    SetWindowTextIfChanged(control, text);
  }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = WindowText(control);
  else
    SetWindowTextIfChanged(control, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_BYTE); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value) { ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT); }
void DDX_Text(CDataExchange* pDX, int nIDC, float& value) { ExchangeReal(pDX, nIDC, value, FLT_MAX, FLT_DIG); }
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { ExchangeReal(pDX, nIDC, value, DBL_MAX, DBL_DIG); }

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
  } else {
    // The states are 0 unchecked, 1 checked and 2 indeterminate. Another value is reset in the
    // member itself, not just in the control.
    if (value < 0 || value > 2) value = 0;
    ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  }
}

// nIDC names the first button of the group. The walk follows the next windows until one has
// WS_GROUP or none is left, and counts radio buttons alone. If the third of three is checked,
// button runs 0, 1, 2 and value becomes 2; if none is, value stays -1.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = -1;
  int button = 0;
  do {
    if (::SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
      if (pDX->m_bSaveAndValidate) {
        if (value == -1 && ::SendMessageW(control, BM_GETCHECK, 0, 0) != 0) value = button;
      } else {
        ::SendMessageW(control, BM_SETCHECK, button == value, 0);
      }
      ++button;
    }
    // Stepping on before the style is tested lets the first button carry WS_GROUP without ending
    // the loop.
    control = ::GetWindow(control, GW_HWNDNEXT);
  } while (control && !(::GetWindowLongW(control, GWL_STYLE) & WS_GROUP));
}

namespace {

// The selected item's text of a list box (or of a combo box's list), empty when none.
CString SelectedText(HWND control, UINT getSel, UINT getLength, UINT getText, LRESULT error) {
  CString text;
  LRESULT index = ::SendMessageW(control, getSel, 0, 0);
  if (index == error) return text;
  LRESULT length = ::SendMessageW(control, getLength, static_cast<WPARAM>(index), 0);
  if (length == error) return text;
  LRESULT copied = ::SendMessageW(control, getText, static_cast<WPARAM>(index),
                                  reinterpret_cast<LPARAM>(text.GetBufferSetLength(static_cast<int>(length))));
  text.ReleaseBuffer(copied == error ? 0 : static_cast<int>(copied));
  return text;
}

// Filling searches from the top, as -1 asks for. An exact search needs the whole item to match;
// otherwise a prefix is enough, so "App" selects "Apple". When nothing matches, the selection
// stays as it was.
void ExchangeListString(CDataExchange* pDX, int nIDC, CString& value, bool exact) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = SelectedText(control, LB_GETCURSEL, LB_GETTEXTLEN, LB_GETTEXT, LB_ERR);
  } else if (exact) {
    LRESULT index = ::SendMessageW(control, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    if (index != LB_ERR) ::SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  } else {
    ::SendMessageW(control, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
  }
}

// Filling tries the list first and falls back to the edit part when no item matches, so a combo
// box with an edit field can show text that is not in its list.
void ExchangeComboString(CDataExchange* pDX, int nIDC, CString& value, bool exact) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // The edit text; a drop list has none of its own, its text is the selected item's.
    value = WindowText(control);
    if (value.IsEmpty()) value = SelectedText(control, CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_ERR);
    return;
  }
  auto text = reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value));
  if (exact) {
    LRESULT index = ::SendMessageW(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text);
    if (index != CB_ERR) {
      ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      return;
    }
  } else if (::SendMessageW(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), text) != CB_ERR) {
    return;
  }
  SetWindowTextIfChanged(control, value);  // ignored by drop lists
}

// An index of -1 stands for no selection in both directions.
void ExchangeIndex(CDataExchange* pDX, int nIDC, int& index, UINT getSel, UINT setSel) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessageW(control, getSel, 0, 0));
  else
    ::SendMessageW(control, setSel, static_cast<WPARAM>(index), 0);
}

}  // namespace

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) { ExchangeListString(pDX, nIDC, value, false); }
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) { ExchangeListString(pDX, nIDC, value, true); }
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) { ExchangeIndex(pDX, nIDC, index, LB_GETCURSEL, LB_SETCURSEL); }
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) { ExchangeComboString(pDX, nIDC, value, false); }
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) { ExchangeComboString(pDX, nIDC, value, true); }
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) { ExchangeIndex(pDX, nIDC, index, CB_GETCURSEL, CB_SETCURSEL); }

void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = ::GetScrollPos(control, SB_CTL);
  else
    ::SetScrollPos(control, SB_CTL, value, TRUE);
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) {
  HWND control = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageW(control, TBM_GETPOS, 0, 0));
  else
    ::SendMessageW(control, TBM_SETPOS, TRUE, value);
}

// The direction does not matter: the first exchange subclasses the control and later ones return
// at once. They also skip PrepareCtrl, so the control remembered for Fail does not change.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  if (rControl.m_hWnd) return;  // attached by an earlier exchange
  HWND control = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(control)) AfxThrowNotSupportedException();
}

// Has to follow the DDX_Text of the same control, because Fail and the limit both act on the
// control prepared last. With nChars at 10, saving 11 characters prompts and fails; otherwise the
// edit is told to accept no more than 10 typed characters.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
    CString count;
    count.Format(L"%d", nChars);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, count);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
    pDX->Fail();
  } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
    ::SendMessageW(pDX->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
  }
}
