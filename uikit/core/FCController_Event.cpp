/*
 * Turns a "url:" event into an opened web page and hides the system calls for it behind a
 * replaceable object. RunUrlEvent checks the prefix and scheme, then OpenInExplorer quotes the
 * address and tries Explorer first and the Internet Explorer automation object second. Both
 * attempts go through the process-wide object that SetShellSystem installs.
 */
#include "FCController_Event.h"

#include <exdisp.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>

namespace {

// The automation object of Internet Explorer and the interface it is driven through.
const CLSID kClsidInternetExplorer = {0x0002DF01, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIidWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

struct ComReleaser {
  void operator()(IUnknown* object) const { object->Release(); }
};

// Not owned: an installed object must outlive its use here, until another one or null is set.
IFCShellSystem* g_pShellSystem = nullptr;

// http:// or https:// (in any letter case) followed by something.
bool IsWebAddress(const wchar_t* address) {
  for (const wchar_t* scheme : {L"http://", L"https://"}) {
    const size_t length = std::wcslen(scheme);
    if (::_wcsnicmp(address, scheme, length) == 0 && address[length]) return true;
  }
  return false;
}

}  // namespace

IFCShellSystem& IFCShellSystem::Default() {
  static FCShellSystem system;
  return system;
}

INT_PTR FCShellSystem::Execute(LPCWSTR file, LPCWSTR parameters, int show) {
  return reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"", file, parameters, nullptr, show));
}

bool FCShellSystem::BrowseWithInternetExplorer(LPCWSTR address) {
  try {
    IWebBrowser2* created = nullptr;
    // COM must already be initialised on the calling thread; otherwise this fails and the method
    // returns false.
    if (FAILED(::CoCreateInstance(kClsidInternetExplorer, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                  kIidWebBrowser2, reinterpret_cast<void**>(&created))) ||
        !created)
      return false;
    // Holds the one reference from creation and releases it on each way out, including a
    // _com_error thrown while the variants are built.
    const std::unique_ptr<IWebBrowser2, ComReleaser> browser(created);
    SHANDLE_PTR handle = 0;
    if (SUCCEEDED(browser->get_HWND(&handle)) && handle) {
      HWND window = reinterpret_cast<HWND>(handle);
      ::SetForegroundWindow(window);
      ::ShowWindow(window, SW_SHOWMAXIMIZED);
    }
    if (*address) {
      _variant_t target(address), empty;
      // The result is ignored, so true means the browser was obtained, not that the page loaded.
      browser->Navigate2(&target, &empty, &empty, &empty, &empty);
    }
    return true;
  } catch (const _com_error&) {
    return false;
  }
}

IFCShellSystem& GetShellSystem() { return g_pShellSystem ? *g_pShellSystem : IFCShellSystem::Default(); }

IFCShellSystem* SetShellSystem(IFCShellSystem* system) {
  // Taken before the change and never null: with nothing installed it is the default object, which
  // may be passed back to restore the earlier state.
  IFCShellSystem* previous = &GetShellSystem();
  g_pShellSystem = system;
  return previous;
}

bool OpenInExplorer(LPCWSTR address) {
  if (!address) address = L"";
  if (std::wcschr(address, L'"')) return false;
  // Both quotes and the terminator always fit; a longer address is cut before a whole
  // character.
  wchar_t parameters[kExplorerParametersLength];
  // At most 1021 characters are taken: with two quotes and the terminator they fill the 1024
  // exactly.
  size_t length = ::wcsnlen(address, kExplorerParametersLength - 3);
  // A cut between the halves of a surrogate pair would leave half a character, so the first half
  // goes too.
  if (length && IS_HIGH_SURROGATE(address[length - 1])) --length;
  parameters[0] = L'"';
  std::wmemcpy(parameters + 1, address, length);
  parameters[length + 1] = L'"';
  parameters[length + 2] = L'\0';
  IFCShellSystem& system = GetShellSystem();
  const INT_PTR kLastShellExecuteError = 32;  // ShellExecuteW fails with 32 and below
  if (system.Execute(L"Explorer", parameters, SW_SHOW) > kLastShellExecuteError) return true;
  // The fallback gets the whole address, without quotes or cut.
  return system.BrowseWithInternetExplorer(address);
}

void FCController_Event::RegisterProperties(FCPropertyMap* map, ptrdiff_t offset) {
  FCRegisterFieldProperty<&FCController_Event::m_event>(map, kEvent, offset);
}

bool FCController_Event::RunUrlEvent() const {
  const size_t prefix = std::wcslen(kUrlPrefix);
  // The length test comes first, so an event without text never reaches the comparison.
  if (m_event.length() <= prefix || std::wcsncmp(m_event, kUrlPrefix, prefix) != 0) return false;
  const wchar_t* address = static_cast<const wchar_t*>(m_event) + prefix;
  if (!IsWebAddress(address)) return false;
  OpenInExplorer(address);  // handled, whether the address opened or not
  return true;
}
