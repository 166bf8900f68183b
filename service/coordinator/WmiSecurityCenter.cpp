/*
 * Carries out the Security Center writes and deletions through WMI's COM interfaces. Each
 * operation starts COM for its scope, connects to the chosen namespace and then either fills and
 * stores an AntiVirusProduct instance or deletes one by path. Failing before the store or deletion
 * gives kNotRun, failing in it gives kFailed, and the callers treat the two differently. The small
 * owner classes release whatever was obtained on each way out, in reverse order of declaration.
 */
#include "WmiSecurityCenter.h"

#include <objbase.h>

namespace {

// {CB8555CC-9128-11D1-AD9B-00C04FD8FDFF}, the administrative WMI locator.
const CLSID kWbemAdministrativeLocator = {
    0xcb8555cc, 0x9128, 0x11d1, {0xad, 0x9b, 0x00, 0xc0, 0x4f, 0xd8, 0xfd, 0xff}};
const IID kIWbemLocator = {0xdc12a687, 0x737f, 0x11cf, {0x88, 0x4d, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};

// Owner of one COM interface pointer.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (m_p) m_p->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  // Hands the bare slot to a call that fills it. Nothing held before is released, so it is meant
  // for a reference that is still empty.
  T** Out() { return &m_p; }
  T* operator->() const { return m_p; }
  T* Get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// Owner of a BSTR.
class Bstr {
 public:
  // The length is passed explicitly, so the copy does not depend on a terminator in the source
  // text.
  explicit Bstr(const std::wstring& text)
      : m_b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(m_b); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return m_b; }

 private:
  BSTR m_b;
};

// COM on the calling thread for a scope (a thread already in another apartment keeps it).
class ComScope {
 public:
  // S_FALSE, for a thread already initialised in the same mode, counts as success and needs its
  // own CoUninitialize. RPC_E_CHANGED_MODE is a failure, and undoing it would take away an
  // initialisation that belongs to someone else.
  ComScope() : m_initialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (m_initialized) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  const bool m_initialized;
};

// Sets the process's COM security once; later calls find it set.
bool EnsureProcessSecurity() {
  const HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT,
                                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
  // RPC_E_TOO_LATE means that the process already has its security settings, set explicitly or by
  // COM itself; the connection goes on with those.
  return SUCCEEDED(hr) || hr == RPC_E_TOO_LATE;
}

// The instance of the product in the namespace, found by its identifier, else a new one.
bool FindOrSpawnProduct(IWbemServices* services, const std::wstring& instanceGuid,
                        IWbemClassObject** instance) {
  const Bstr language(L"WQL");
  const Bstr query(L"Select * from AntiVirusProduct where instanceGuid='" + instanceGuid + L"'");
  ComRef<IEnumWbemClassObject> found;
  // With WBEM_FLAG_RETURN_IMMEDIATELY the query can fail as late as Next, so a successful
  // ExecQuery proves nothing yet. An error at either point and an empty result both lead on to
  // spawning a new instance.
  if (SUCCEEDED(services->ExecQuery(language.Get(), query.Get(),
                                    WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_ENSURE_LOCATABLE, nullptr,
                                    found.Out()))) {
    ULONG count = 0;
    found->Reset();
    if (found->Next(WBEM_INFINITE, 1, instance, &count) == WBEM_S_NO_ERROR && count == 1) return true;
  }
  const Bstr className(L"AntiVirusProduct");
  ComRef<IWbemClassObject> productClass;
  // The new instance is blank and exists only in memory until WriteProduct fills and stores it.
  return SUCCEEDED(services->GetObject(className.Get(), 0, nullptr, productClass.Out(), nullptr)) &&
         SUCCEEDED(productClass->SpawnInstance(0, instance));
}

void PutProperty(IWbemClassObject* instance, const WmiProperty& property) {
  VARIANT value;
  VariantInit(&value);
  CIMTYPE type = CIM_STRING;
  switch (property.type) {
    case WmiProperty::Type::kString:
      value.vt = VT_BSTR;
      value.bstrVal = SysAllocStringLen(property.text.data(), static_cast<UINT>(property.text.size()));
      break;
    case WmiProperty::Type::kUInt32:
      // WMI passes a uint32 as VT_I4, so the declared type has to be given separately as
      // CIM_UINT32.
      value.vt = VT_I4;
      value.lVal = static_cast<LONG>(property.number);
      type = CIM_UINT32;
      break;
    case WmiProperty::Type::kBoolean:
      value.vt = VT_BOOL;
      value.boolVal = property.flag ? VARIANT_TRUE : VARIANT_FALSE;
      type = CIM_BOOLEAN;
      break;
  }
  // The outcome of a single Put is not looked at; WriteProduct judges by PutInstance alone.
  instance->Put(property.name.c_str(), 0, &value, type);
  VariantClear(&value);
}

}  // namespace

BOOL CWmiSecurityCenter::ConnectSecurityCenter(IWbemServices** services, BOOL secondNamespace) {
  ComRef<IWbemLocator> locator;
  // COM must already be running on the calling thread, which ComScope sees to in WriteProduct and
  // DeleteProduct. Security comes first because the locator and its connection rely on it.
  if (!EnsureProcessSecurity() ||
      FAILED(CoCreateInstance(kWbemAdministrativeLocator, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              kIWbemLocator, reinterpret_cast<void**>(locator.Out()))))
    return FALSE;
  const Bstr name(secondNamespace ? L"root\\securitycenter2" : L"root\\securitycenter");
  return SUCCEEDED(
             locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services))
             ? TRUE
             : FALSE;
}

WmiWriteResult CWmiSecurityCenter::WriteProduct(SecurityCenterNamespace space,
                                                const std::wstring& instanceGuid,
                                                const std::vector<WmiProperty>& properties) {
  // Declared before the interface references so that it is destroyed after them: releasing an
  // interface after CoUninitialize would be invalid.
  const ComScope com;
  ComRef<IWbemServices> services;
  ComRef<IWbemClassObject> instance;
  if (!ConnectSecurityCenter(services.Out(), space == SecurityCenterNamespace::kSecurityCenter2) ||
      !FindOrSpawnProduct(services.Get(), instanceGuid, instance.Out()))
    return WmiWriteResult::kNotRun;
  for (const WmiProperty& property : properties) PutProperty(instance.Get(), property);
  // One flag serves both cases, updating an instance that the query found and creating one that
  // was spawned.
  return SUCCEEDED(services->PutInstance(instance.Get(), WBEM_FLAG_CREATE_OR_UPDATE, nullptr, nullptr))
             ? WmiWriteResult::kStored
             : WmiWriteResult::kFailed;
}

WmiWriteResult CWmiSecurityCenter::DeleteProduct(SecurityCenterNamespace space,
                                                 const std::wstring& objectPath) {
  const ComScope com;
  ComRef<IWbemServices> services;
  if (!ConnectSecurityCenter(services.Out(), space == SecurityCenterNamespace::kSecurityCenter2))
    return WmiWriteResult::kNotRun;
  const Bstr path(objectPath);
  // An entry that does not exist makes DeleteInstance fail, so removing an unregistered product
  // gives kFailed, not kNotRun.
  return SUCCEEDED(services->DeleteInstance(path.Get(), 0, nullptr, nullptr)) ? WmiWriteResult::kStored
                                                                              : WmiWriteResult::kFailed;
}
