// The quarantine viewer's application object: hooks the crash reporter in and out, lets one
// copy run per machine (a second one raises the first one's window and ends), selects the
// skin and runs the main dialog modal. The program ends when the dialog closes.
#pragma once

#include <afxwin.h>

class CZynRidadApp : public CWinApp {
 public:
  CZynRidadApp() = default;

  // Always FALSE: the main dialog runs its own modal loop, and the program then ends.
  BOOL InitInstance() override;
};
