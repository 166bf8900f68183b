// The window layer of the suite's MFC subset (library zyn_mfc_window): windows, dialogs,
// controls, GDI objects, menus and the application, with MFC 4.2's names and behaviour. The
// core classes (CString, files, exceptions) come with it through afx.h. Part headers:
//   afxtypes.h   CPoint, CSize, CRect
//   afxmsgmap.h  message maps and CCmdTarget; afxmsg_.h the ON_ entry macros
//   afxwnd.h     CWnd: attachment, creation, messages, reflection
//   afxgdi.h     CGdiObject, CPen, CBrush, CFont, CBitmap, CRgn, CDC, CPaintDC, CClientDC, CWindowDC
//   afxmenu.h    CMenu
//   afxctrl.h    CStatic, CButton, CEdit, CListBox, CComboBox
//   afxdlg.h     CDialog, CDataExchange and the DDX_ functions
//   afxapp.h     CWinThread, CWinApp, AfxMessageBox, window classes, resources
// The common controls are in afxcmn.h, CFileDialog in afxdlgs.h, CBitmapButton in afxext.h.
#pragma once

#include "afx.h"
#include "afxtypes.h"
#include "afxmsgmap.h"
#include "afxwnd.h"
#include "afxgdi.h"
#include "afxmenu.h"
#include "afxmsg_.h"
#include "afxctrl.h"
#include "afxdlg.h"
#include "afxapp.h"
