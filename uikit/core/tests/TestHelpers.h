#pragma once
// Helpers of the toolkit's tests that drive controllers and items: an element parsed from XML
// text, a message pump that waits for a condition, and a memory canvas to draw on.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FCAttrTree.h"
#include "FCController_Event.h"

namespace uikittest {

// The root element of UTF-8 XML text, e.g. TestElement element("<e x=\"12px\"/>").
class TestElement {
 public:
  explicit TestElement(const char* utf8);
  TestElement(const TestElement&) = delete;
  TestElement& operator=(const TestElement&) = delete;
  ~TestElement() { m_node.Release(); }

  // Null when the text did not parse.
  FCAttrNode* Node() { return m_node.m_hNode ? &m_node : nullptr; }

 private:
  FCAttrTreePtr m_tree;
  FCAttrNode m_node;
};

// A memory DC holding a width x height 32-bit bitmap, first filled with `background`
// (0xRRGGBB).
class TestCanvas {
 public:
  TestCanvas(int width, int height, unsigned background = 0xFFFFFF);
  TestCanvas(const TestCanvas&) = delete;
  TestCanvas& operator=(const TestCanvas&) = delete;
  ~TestCanvas();

  HDC GetDC() const { return m_dc; }
  // The pixel as 0xRRGGBB (GDI finished first).
  unsigned Rgb(int x, int y) const;
  // Every pixel's bytes (blue, green, red, unused; rows from the top), GDI finished first.
  std::vector<BYTE> Snapshot() const;

 private:
  int m_width, m_height;
  HDC m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  const BYTE* m_bits;
};

// The shell behind OpenInExplorer, recording what it is asked; installed for its lifetime.
class RecordingShell : public IFCShellSystem {
 public:
  RecordingShell() : m_pPrevious(SetShellSystem(this)) {}
  ~RecordingShell() override { SetShellSystem(m_pPrevious); }

  INT_PTR Execute(LPCWSTR file, LPCWSTR parameters, int show) override;
  bool BrowseWithInternetExplorer(LPCWSTR address) override;

  // "file|parameters|show" per call; the addresses given to the browser.
  std::vector<std::wstring> executed, browsed;
  INT_PTR executeResult = 42;  // above 32: opened
  bool browseResult = true;

 private:
  IFCShellSystem* m_pPrevious;
};

// What RecordingShell records when Explorer is asked to open `address`.
std::wstring ExplorerCall(const std::wstring& address);

// Dispatches the thread's messages until `done` holds or `timeoutMs` passed; answers `done`.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);

}  // namespace uikittest
