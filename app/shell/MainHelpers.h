// Small functions of the main program that many of its windows use: string-table texts, the
// program's version, running a program and waiting for it, the Windows panel for removing
// programs, the system drive's free space, the working-set trim, the engine's files and the
// binding of dialog controls to member slots.
#pragma once

#include <afxwin.h>

// The text of the program's string table; empty when the string is missing.
CString LoadResString(UINT id);

// "%d.%d.%d.%d" of the running program's file version; empty when it has none.
CString GetOwnVersion();

// The characters CreateProcessW may be handed, terminator included.
constexpr int kRunCommandChars = 1024;
// The command line with its program quoted, so that a path with blanks names one program: an
// unquoted program ends at its first ".exe" followed by a blank or the end, else at its first
// blank. A command that starts with a quote is kept as it is.
CString QuoteProgramPath(LPCWSTR commandLine);
// Runs the command line (its program quoted, see above) in `folder` with SW_SHOW and waits up to
// waitMs for it, showing the wait cursor after the first second. FALSE, and nothing run, when
// the quoted command does not fit in kRunCommandChars; else CreateProcessW's result.
BOOL RunAndWait(LPCWSTR commandLine, LPCWSTR folder, DWORD waitMs);

// Opens the Windows panel for adding and removing programs; TRUE when it opened.
BOOL OpenAddRemovePrograms();

// Free space of the system drive in MB.
int GetSystemDriveFreeMB();

// Sets the working-set bounds of the program's own process; FALSE when it cannot be opened.
BOOL TrimWorkingSet(SIZE_T minimum, SIZE_T maximum);

// Program folder + "Plugins\update.txt" / "Plugins\cache.000".
CString GetUpdateInfoPath();
CString GetEngineCachePath();

// For a dialog's data exchange: when the slot is empty, records control `id` as the last control
// (not an edit control) and puts the control's own window object into the slot. A control that
// has no object of its own (a plain dialog control seen only through a temporary object) leaves
// the slot empty, so that no slot ever holds an object the framework frees when idle.
void BindDlgItem(CDataExchange* pDX, int id, CWnd** slot);
