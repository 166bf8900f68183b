/*
 * Defines the single application object, which logs each prompt and answers IDOK.
 */
#include "TestApp.h"

namespace {
CTestApp theApp;
}

int CTestApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
  m_prompts.push_back({lpszPrompt, nType, nIDPrompt});
  return IDOK;
}

CTestApp& TestApp() { return theApp; }
