// The engine object that ThreatScanner_CreateInstance hands out: options, callbacks and the scans
// of files, handles, boot sectors and the system areas, with the actions the result callback asks
// for (disinfection by cutting a body signature's bytes out of the file, deletion).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveMembers.h"
#include "ByteSource.h"
#include "EngineTestSwitches.h"
#include "ObjectScanner.h"
#include "SignatureDatabase.h"
#include "ThreatScanner.h"
#include "ZipArchive.h"

namespace scanengine {

class ThreatScannerObject final : public IThreatScanner {
 public:
  ThreatScannerObject(std::shared_ptr<const SignatureDatabase> database, EngineTestSwitches switches);
  ~ThreatScannerObject() = default;

  void SetResultCallback(ThreatScannerResultCallback callback, void* context) override;
  void SetTextCallback(ThreatScannerTextCallback callback, void* context) override;
  void Scan(int mode, const wchar_t* target, int flag, int* verdict, int* action, BSTR* threat, DWORD processId,
            const wchar_t* secondName) override;
  void ScanHandle(HANDLE file, const wchar_t* path, int flag, int* verdict, int* action, BSTR* threat,
                  int reserved) override;
  void SetNumberOption(int id, int value) override;
  void SetTextOption(int id, const wchar_t* text) override;
  void GetUpdateTime(ULONGLONG* time) override;
  void GetSignatureInfo(DWORD* count, ULONGLONG* time) override;

  // Archives nested deeper are not opened; the members and expanded bytes of one object's
  // archives are bounded by ArchiveBudget.
  static constexpr int kMaxArchiveDepth = 3;

 private:
  // Where an object ended up, and what the caller answered for it.
  struct Result {
    int verdict = kVerdictNotScanned;
    int action = kActionNone;
    std::string threat;
    int answer = kAnswerContinue;
    ObjectOutcome outcome;
    bool limited = false;  // an archive limit left part of it unread
  };

  Result ScanPath(const std::wstring& file, const std::wstring& reportPath, const std::wstring& name, int kind,
                  int flag);
  // A new object: the abort and the archive budget start afresh.
  void BeginObject();
  // `partial`: the bytes are a member cut short by the archive budget.
  Result ScanSource(RandomSource& source, int kind, const std::wstring& path, const std::wstring& name, int depth,
                    bool partial = false);
  Result ScanSystemAreas();
  Result ScanBootSector(const std::wstring& root);
  Result WalkArchive(RandomSource& source, const std::wstring& path, const std::wstring& name, int depth);
  Result ScanArchiveEntry(ZipArchive& zip, const ZipEntry& entry, const std::wstring& path,
                          const std::wstring& name, int depth);
  bool OpenArchiveEntry(ZipArchive& zip, const ZipEntry& entry);
  // Disinfects or deletes the object through `file` (the caller's handle, or one opened on the
  // scanned path), as the callback answered.
  void Act(Result& result, int kind, HANDLE file, const std::wstring& reportPath,
           const std::wstring& name);
  bool Disinfect(HANDLE file, ObjectOutcome outcome);
  int Report(int kind, const std::wstring& path, const std::wstring& name, int depth, int verdict, int action,
             const std::string& threat);
  bool IsSkipped(const std::wstring& path, int flag) const;
  void CheckThrowSwitch(const std::wstring& path) const;
  bool NumberOption(int id, bool fallback) const;
  static void Merge(Result& into, const Result& from);
  static void Output(const Result& result, int* verdict, int* action, BSTR* threat);

  std::shared_ptr<const SignatureDatabase> m_database;
  EngineTestSwitches m_switches;
  ObjectScanner m_scanner;
  ThreatScannerResultCallback m_resultCallback = nullptr;
  void* m_resultContext = nullptr;
  ThreatScannerTextCallback m_textCallback = nullptr;
  void* m_textContext = nullptr;
  std::map<int, int> m_numbers;
  std::map<int, std::wstring> m_texts;
  std::vector<std::wstring> m_extensions;  // lower case, no dots
  std::vector<std::wstring> m_exclusions;  // without trailing backslashes
  std::atomic<bool> m_abort{false};  // set by Abort for the whole object being scanned
  bool m_stop = false;  // the callback answered kAnswerStop
  ArchiveBudget m_budget;
  MemberBuffers m_members;
};

}  // namespace scanengine
