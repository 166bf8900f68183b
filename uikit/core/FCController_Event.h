#pragma once
// "event": the text a skinned element sends its window when it is used, and the web addresses
// that "url:" events open for the user through OpenInExplorer.
#include <comutil.h>
#include <windows.h>

#include <cstddef>

#include "FCAttrTree.h"
#include "FCPropertyMap.h"

// What OpenInExplorer asks of the system. Tests install one that records the calls
// (SetShellSystem); the running system's is the default.
class IFCShellSystem {
 public:
  virtual ~IFCShellSystem() = default;
  // ShellExecuteW with an empty verb; the result as an integer (above 32: success).
  virtual INT_PTR Execute(LPCWSTR file, LPCWSTR parameters, int show) = 0;
  // The Internet Explorer automation object: brought to the front maximised and, for a
  // non-empty address, navigated to it. False when the object cannot be made or used.
  virtual bool BrowseWithInternetExplorer(LPCWSTR address) = 0;

  // The running system (FCShellSystem).
  static IFCShellSystem& Default();
};

class FCShellSystem : public IFCShellSystem {
 public:
  INT_PTR Execute(LPCWSTR file, LPCWSTR parameters, int show) override;
  bool BrowseWithInternetExplorer(LPCWSTR address) override;
};

// The system OpenInExplorer uses, and the one it used before; null puts the default back.
IFCShellSystem& GetShellSystem();
IFCShellSystem* SetShellSystem(IFCShellSystem* system);

// Opens a web address or a path for the user: Explorer with the address in double quotes
// (kept with both quotes within kExplorerParametersLength characters, a longer address cut),
// else Internet Explorer. An address holding a double quote is refused (it would end the
// quotes and add switches to Explorer's command line): false, nothing opened.
enum { kExplorerParametersLength = 1024 };
bool OpenInExplorer(LPCWSTR address);

class FCController_Event {
 public:
  static constexpr const wchar_t* kEvent = L"event";
  static constexpr const wchar_t* kUrlPrefix = L"url:";

  FCController_Event() { Reset(); }
  void Reset() { m_event = L""; }
  void LoadAttrib(const FCAttrNode* node) { FCAttrAccessor(node).GetString(kEvent, &m_event); }
  static void RegisterProperties(FCPropertyMap* map, ptrdiff_t offset);

  const _bstr_t& GetEvent() const { return m_event; }
  void SetEvent(const _bstr_t& event) { m_event = event; }

  // An event longer than "url:" that starts with it exactly (case-sensitive) names a web
  // address. Only http:// and https:// addresses are opened (the text comes from the skin);
  // true when one was. Any other event, "url:" ones included, is left to the window.
  bool RunUrlEvent() const;

 protected:
  _bstr_t m_event;
};
