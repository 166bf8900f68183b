// Registration of the product with the Windows Security Center: an AntiVirusProduct instance in
// root\securitycenter (Windows XP and Server 2003) and, on NT 6 and later, root\securitycenter2.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class SecurityCenterNamespace {
  kSecurityCenter,   // root\securitycenter
  kSecurityCenter2,  // root\securitycenter2
};

// One property of the instance with its WMI type.
struct WmiProperty {
  enum class Type { kString, kUInt32, kBoolean };
  std::wstring name;
  Type type;
  std::wstring text;  // kString
  DWORD number;       // kUInt32
  bool flag;          // kBoolean
};

enum class WmiWriteResult {
  kNotRun,  // the namespace could not be reached or no instance could be found or made
  kStored,
  kFailed,  // the store (or deletion) ran and failed
};

// What the registration needs of WMI.
class ISecurityCenterWmi {
 public:
  virtual ~ISecurityCenterWmi() = default;
  // Finds the AntiVirusProduct instance whose instanceGuid is `instanceGuid` (else spawns a new
  // one), puts the properties and stores it (create or update).
  virtual WmiWriteResult WriteProduct(SecurityCenterNamespace space, const std::wstring& instanceGuid,
                                      const std::vector<WmiProperty>& properties) = 0;
  // Deletes the object at `objectPath` from the namespace.
  virtual WmiWriteResult DeleteProduct(SecurityCenterNamespace space, const std::wstring& objectPath) = 0;
};

// The values of one registration.
struct SecurityCenterEntry {
  std::wstring companyName;
  std::wstring displayName;
  std::wstring instanceGuid;
  bool onAccessScanningEnabled;
  std::wstring productPath;
  bool notifiedTheUser;
  DWORD productState;
  bool upToDate;
  bool wantsNotifications;
  std::wstring versionNumber;

  // The entry of this product: the running executable, its file version, the two states.
  static SecurityCenterEntry ForThisProduct(bool protectionOn, bool upToDate);
  // 0x70000 off; 0x71000 on and up to date; 0x71010 on and not up to date.
  static DWORD ProductState(bool protectionOn, bool upToDate);
  std::vector<WmiProperty> PropertiesFor(SecurityCenterNamespace space) const;
};

// Which namespaces the system reads.
struct SecurityCenterSystem {
  bool xpOr2003;
  bool vistaOrLater;
  static SecurityCenterSystem Current();
};

// Writes the entry (NT 6 and later: securitycenter2, then securitycenter); non-zero when the
// last store that ran succeeded, also when none ran; 0 when anything throws.
BOOL RegisterSecurityCenter(BOOL protectionOn, BOOL upToDate);
BOOL RegisterSecurityCenter(ISecurityCenterWmi& wmi, const SecurityCenterSystem& system,
                            const SecurityCenterEntry& entry);
// Deletes the entry from securitycenter and, on NT 6 and later, securitycenter2; non-zero when
// the last deletion that ran succeeded.
BOOL UnregisterSecurityCenter();
BOOL UnregisterSecurityCenter(ISecurityCenterWmi& wmi, const SecurityCenterSystem& system);

// 1 when the system's major version is 5 and its minor version is not 0.
BOOL IsWindowsXpOr2003();

// The instance identifier of the product's entry.
extern const wchar_t kSecurityCenterInstanceGuid[];
