// A quarantine store in memory behind the viewer's library seam: it records every call, can
// refuse restores, be slow to list, and hold a restore until the test lets it go.
#pragma once

#include <BoundedText.h>
#include <StowbinLib.h>
#include <ZynHandle.h>
#include <afxmt.h>

#include <set>
#include <string>
#include <vector>

namespace viewertest {

inline QuarantineRecord MakeRecord(DWORD serial, const wchar_t* formerPath, const wchar_t* storeName,
                                   WORD minute = 0) {
  QuarantineRecord record = {};
  record.dwNumber1 = serial;
  record.dwNumber2 = serial * 7;
  record.dwNumber3 = FILE_ATTRIBUTE_ARCHIVE;
  record.stTime = {2024, 5, 0, 17, 9, minute, 0, 0};
  CopyBoundedText(record.szFormerPath, formerPath);
  CopyBoundedText(record.szSource, L"Zyn杀毒");
  CopyBoundedText(record.szThreat, L"EICAR-Test-File");
  CopyBoundedText(record.szStoreName, storeName);
  return record;
}

class FakeStowbin : public IStowbinLib {
 public:
  static constexpr DWORD kStore = 0x5100;
  static constexpr DWORD kFind = 0x5200;

  // What the store holds and how it behaves; set before the store object is made.
  std::vector<QuarantineRecord> records;
  DWORD openResult = kStore;
  DWORD nextDelayMs = 0;
  std::set<std::wstring> refused;
  // A restore of this name signals `entered` and waits for `release`.
  std::wstring heldName;
  ZynKernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  ZynKernelHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

  // What was asked, one text a call: "open", "close 5100", "first", "next", "findclose",
  // "restore NAME|DEST|5100", "delete NAME|5100".
  std::vector<std::wstring> Calls() {
    CSingleLock lock(&m_lock, TRUE);
    return m_calls;
  }
  size_t Count(const std::wstring& prefix) {
    size_t count = 0;
    for (const std::wstring& call : Calls()) count += call.compare(0, prefix.size(), prefix) == 0;
    return count;
  }

  DWORD OpenStore(LPCWSTR) override { return Record(L"open"), openResult; }
  void CloseStore(DWORD store) override { Record(L"close " + Hex(store)); }
  BOOL RestoreItem(LPCWSTR name, LPCWSTR destination, DWORD store) override {
    Record(L"restore " + std::wstring(name) + L"|" + destination + L"|" + Hex(store));
    if (name == heldName) {
      SetEvent(entered.Get());
      WaitForSingleObject(release.Get(), INFINITE);
    }
    return refused.count(name) == 0;
  }
  DWORD FindFirstItem(DWORD) override {
    Record(L"first");
    m_next = 0;
    return records.empty() ? 0 : kFind;
  }
  BOOL FindNextItem(DWORD, QuarantineRecord* record, DWORD) override {
    Record(L"next");
    if (nextDelayMs) Sleep(nextDelayMs);
    if (m_next >= records.size()) return FALSE;
    *record = records[m_next++];
    return TRUE;
  }
  void FindClose(DWORD find, DWORD) override { Record(L"findclose " + Hex(find)); }
  BOOL DeleteItem(LPCWSTR name, DWORD store) override {
    Record(L"delete " + std::wstring(name) + L"|" + Hex(store));
    return TRUE;
  }

 private:
  static std::wstring Hex(DWORD value) {
    wchar_t text[16];
    swprintf(text, 16, L"%lx", value);
    return text;
  }
  void Record(const std::wstring& call) {
    CSingleLock lock(&m_lock, TRUE);
    m_calls.push_back(call);
  }

  CCriticalSection m_lock;
  std::vector<std::wstring> m_calls;
  size_t m_next = 0;
};

}  // namespace viewertest
