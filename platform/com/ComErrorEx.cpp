// _com_issue_errorex, which comdef.h declares for the wrappers of COM interfaces. (Its sibling
// _com_issue_error is inline in comdef.h.)
#include <comdef.h>

// Raises hr through the handler that _set_com_error_handler chose (by default: throw
// _com_error), with the error information of the object when it offers some for `iid`.
void WINAPI _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid) {
  IErrorInfo* errorInfo = nullptr;
  ISupportErrorInfo* support = nullptr;
  if (object &&
      SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)))) {
    if (support->InterfaceSupportsErrorInfo(iid) != S_OK || ::GetErrorInfo(0, &errorInfo) != S_OK)
      errorInfo = nullptr;
    support->Release();
  }
  __mingw_com_error_handler(hr, errorInfo);
}
