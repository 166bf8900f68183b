// The window layer's tests run with one application object, which records the framework's
// prompts (AfxMessageBox) instead of showing them.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

struct RecordedPrompt {
  std::wstring text;
  UINT type;
  UINT promptId;
};

class CTestApp : public CWinApp {
 public:
  int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
  std::vector<RecordedPrompt> m_prompts;
};

CTestApp& TestApp();
