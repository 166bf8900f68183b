// The Security Center registration through a recording WMI, and the system's WMI under Wine.
#include "SecurityCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WmiSecurityCenter.h"

namespace {

// One request as the code under test made it; a deletion leaves the properties empty.
struct Call {
  std::string kind;  // "write" or "delete"
  SecurityCenterNamespace space;
  std::wstring target;  // instance identifier or object path
  std::vector<WmiProperty> properties;
};

// Stands in for WMI: it records the requests in order and gives each namespace a fixed answer, so
// a test can make either one fail or stay unreached.
class RecordingWmi : public ISecurityCenterWmi {
 public:
  WmiWriteResult WriteProduct(SecurityCenterNamespace space, const std::wstring& instanceGuid,
                              const std::vector<WmiProperty>& properties) override {
    calls.push_back({"write", space, instanceGuid, properties});
    return Answer(space);
  }
  WmiWriteResult DeleteProduct(SecurityCenterNamespace space, const std::wstring& objectPath) override {
    calls.push_back({"delete", space, objectPath, {}});
    return Answer(space);
  }
  WmiWriteResult Answer(SecurityCenterNamespace space) const {
    // The answer depends on the namespace, not on the position of the call. On NT 6 registration
    // asks for second before first, and removal the other way round.
    return space == SecurityCenterNamespace::kSecurityCenter ? first : second;
  }

  std::vector<Call> calls;
  WmiWriteResult first = WmiWriteResult::kStored;   // root\securitycenter
  WmiWriteResult second = WmiWriteResult::kStored;  // root\securitycenter2
};

const SecurityCenterSystem kXp{true, false};
const SecurityCenterSystem kNt6{false, true};

// Path and version are replaced by fixed texts because the real ones depend on the test program;
// their lengths, 16 and 7, appear in the expected lists below.
SecurityCenterEntry Entry(bool on, bool upToDate) {
  SecurityCenterEntry entry = SecurityCenterEntry::ForThisProduct(on, upToDate);
  entry.productPath = L"C:\\Zyn\\Zynrp.exe";
  entry.versionNumber = L"1.0.0.1";
  return entry;
}

// Turns a property into a short line such as productState=u:462864. A string is reduced to its
// length, so different texts of equal length look the same here and need a comparison of their
// own.
std::string Describe(const WmiProperty& p) {
  std::string name(p.name.begin(), p.name.end());
  switch (p.type) {
    case WmiProperty::Type::kString:
      return name + "=s:" + std::to_string(p.text.size());
    case WmiProperty::Type::kUInt32:
      return name + "=u:" + std::to_string(p.number);
    case WmiProperty::Type::kBoolean:
      return name + "=b:" + (p.flag ? "true" : "false");
  }
  return name;
}

std::vector<std::string> Describe(const std::vector<WmiProperty>& properties) {
  std::vector<std::string> out;
  for (const WmiProperty& p : properties) out.push_back(Describe(p));
  return out;
}

// Gives null for a name that is not there. The tests dereference the result at once, so they may
// look up only names which that namespace receives.
const WmiProperty* Find(const std::vector<WmiProperty>& properties, const wchar_t* name) {
  for (const WmiProperty& p : properties)
    if (p.name == name) return &p;
  return nullptr;
}

TEST(SecurityCenter, NtSixWritesBothNamespacesWithTheirProperties) {
  RecordingWmi wmi;
  EXPECT_TRUE(RegisterSecurityCenter(wmi, kNt6, Entry(true, false)));
  ASSERT_EQ(wmi.calls.size(), 2u);
  EXPECT_EQ(wmi.calls[0].space, SecurityCenterNamespace::kSecurityCenter2);
  EXPECT_EQ(wmi.calls[0].target, L"{D737F2DE-FA43-4036-AF5B-911612E2D674}");
  // The order of the list counts as well as its content. 462864 is 0x71010, the state for
  // protection on with an outdated library.
  EXPECT_EQ(Describe(wmi.calls[0].properties),
            (std::vector<std::string>{"displayName=s:5", "instanceGuid=s:38", "pathToSignedProductExe=s:16",
                                      "pathToSignedReportingExe=s:16", "productState=u:462864"}));
  EXPECT_EQ(wmi.calls[1].space, SecurityCenterNamespace::kSecurityCenter);
  EXPECT_EQ(Describe(wmi.calls[1].properties),
            (std::vector<std::string>{"displayName=s:5", "instanceGuid=s:38", "pathToSignedProductExe=s:16",
                                      "pathToSignedReportingExe=s:16", "productWantsWscNotifications=b:false",
                                      "productHasNotifiedUser=b:true", "companyName=s:7",
                                      "onAccessScanningEnabled=b:true", "productUptoDate=b:false",
                                      "versionNumber=s:7"}));
  // The lists above check only the lengths 5 and 7, so the two texts are compared in full here.
  EXPECT_EQ(Find(wmi.calls[1].properties, L"displayName")->text, L"Zyn杀毒");
  EXPECT_EQ(Find(wmi.calls[1].properties, L"companyName")->text, L"Zyn安全中心");
}

TEST(SecurityCenter, XpWritesOnlyTheFirstNamespace) {
  RecordingWmi wmi;
  EXPECT_TRUE(RegisterSecurityCenter(wmi, kXp, Entry(true, true)));
  ASSERT_EQ(wmi.calls.size(), 1u);
  EXPECT_EQ(wmi.calls[0].space, SecurityCenterNamespace::kSecurityCenter);
  // A system of neither kind succeeds without a single request.
  RecordingWmi none;
  EXPECT_TRUE(RegisterSecurityCenter(none, SecurityCenterSystem{false, false}, Entry(true, true)));
  EXPECT_TRUE(none.calls.empty());
}

TEST(SecurityCenter, ProductStateFollowsProtectionAndLibrary) {
  EXPECT_EQ(SecurityCenterEntry::ProductState(false, true), 0x70000u);
  // Both update states give the same number while protection is off.
  EXPECT_EQ(SecurityCenterEntry::ProductState(false, false), 0x70000u);
  EXPECT_EQ(SecurityCenterEntry::ProductState(true, true), 0x71000u);
  EXPECT_EQ(SecurityCenterEntry::ProductState(true, false), 0x71010u);
  RecordingWmi wmi;
  RegisterSecurityCenter(wmi, kNt6, Entry(false, true));
  // The same state has to reach both namespaces: as a number in the first call, to
  // securitycenter2, and as a flag in the second, to securitycenter.
  EXPECT_EQ(Find(wmi.calls[0].properties, L"productState")->number, 0x70000u);
  EXPECT_FALSE(Find(wmi.calls[1].properties, L"onAccessScanningEnabled")->flag);
}

TEST(SecurityCenter, ResultIsThatOfTheLastStoreThatRan) {
  RecordingWmi failsLast;
  // securitycenter is written last on NT 6, so its failure outweighs the success of
  // securitycenter2.
  failsLast.first = WmiWriteResult::kFailed;
  EXPECT_FALSE(RegisterSecurityCenter(failsLast, kNt6, Entry(true, true)));
  // Here the last write never ran, so the earlier failure has to survive it.
  RecordingWmi notReached;
  notReached.second = WmiWriteResult::kFailed;
  notReached.first = WmiWriteResult::kNotRun;
  EXPECT_FALSE(RegisterSecurityCenter(notReached, kNt6, Entry(true, true)));
  // With no store run at all, nothing has failed and the answer is non-zero.
  RecordingWmi noneRan;
  noneRan.first = noneRan.second = WmiWriteResult::kNotRun;
  EXPECT_TRUE(RegisterSecurityCenter(noneRan, kNt6, Entry(true, true)));
}

TEST(SecurityCenter, UnregisterDeletesTheEntryByItsPath) {
  RecordingWmi wmi;
  EXPECT_TRUE(UnregisterSecurityCenter(wmi, kNt6));
  ASSERT_EQ(wmi.calls.size(), 2u);
  // Removal begins with securitycenter, unlike registration, which begins with securitycenter2.
  EXPECT_EQ(wmi.calls[0].space, SecurityCenterNamespace::kSecurityCenter);
  EXPECT_EQ(wmi.calls[0].target,
            L"\\\\.\\ROOT\\securitycenter:AntiVirusProduct.instanceGuid=\"{D737F2DE-FA43-4036-AF5B-"
            L"911612E2D674}\"");
  EXPECT_EQ(wmi.calls[1].target,
            L"\\\\.\\ROOT\\securitycenter2:AntiVirusProduct.instanceGuid=\"{D737F2DE-FA43-4036-AF5B-"
            L"911612E2D674}\"");
  RecordingWmi xp;
  // On Windows XP only securitycenter is addressed.
  UnregisterSecurityCenter(xp, kXp);
  EXPECT_EQ(xp.calls.size(), 1u);
}

TEST(SecurityCenter, TheEntryNamesTheRunningProgramAndItsVersion) {
  const SecurityCenterEntry entry = SecurityCenterEntry::ForThisProduct(true, true);
  // The buffer and the call match those in ForThisProduct, so both sides hold the same text even
  // if the path were cut off.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  EXPECT_EQ(entry.productPath, path);
  EXPECT_TRUE(entry.versionNumber.empty());  // the test program has no version resource
}

// Wine has neither namespace: the registration answers as if nothing had run.
TEST(SecurityCenter, TheSystemsWmiFailsQuietlyWhereTheNamespacesAreMissing) {
  IWbemServices* services = nullptr;
  EXPECT_FALSE(CWmiSecurityCenter::ConnectSecurityCenter(&services, TRUE));
  EXPECT_FALSE(CWmiSecurityCenter::ConnectSecurityCenter(&services, FALSE));
  // The failed connections become kNotRun in both namespaces, which the public functions report as
  // success. These two calls use the real WMI, so on a system that has the namespaces they would
  // address the actual entry.
  EXPECT_TRUE(RegisterSecurityCenter(TRUE, TRUE));
  EXPECT_TRUE(UnregisterSecurityCenter());
}

}  // namespace
