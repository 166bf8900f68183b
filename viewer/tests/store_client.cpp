// The viewer's store access for the end-to-end tests: staged as ZynRidad.exe beside the real
// service, it reads the store once as the viewer does (newest first), runs its steps on those
// items, dropping the ones it restored or deleted as the viewer's list does, and writes what
// happened to the output file, one line each (UTF-8):
//   ITEM <store name>|<former path>|<source>|<threat>|<time text>
//   RESTORE <store name> restored|folder-missing|refused
//   DELETE <store name> <result>             EMPTY <items deleted>
//   BEGIN <count>   PROGRESS <former path>   REMOVED <store name>   SUMMARY <successes> <failures>
//   TRUSTED <path> <0|1>
//
//   store_client.exe OUT STEP...
//   list                        every item
//   restore=NAME|FOLDER|TRUST   into FOLDER ("-": the former folder), TRUST 1 puts it on the list
//   delete=NAME                 deletes the item
//   empty                       deletes every item
//   restoreall=TRUST|PREFIX     the restore-all worker over the items whose former path begins
//                               with PREFIX, this thread being its window thread
//   trusted=PATH                whether the path is on the trusted list
#include <TrustList.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QuarantineRestore.h"
#include "QuarantineStore.h"
#include "RestoreAllJob.h"
#include "Utf8Text.h"

namespace {

using zyne2e::WriteUtf8Line;

constexpr DWORD kListMs = 60000;

std::wstring Text(const CString& text) { return std::wstring(static_cast<LPCWSTR>(text)); }

std::vector<std::wstring> Split(const std::wstring& text) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (size_t bar; (bar = text.find(L'|', start)) != std::wstring::npos; start = bar + 1)
    parts.push_back(text.substr(start, bar - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The viewer's list: the items, and what the window does with them.
class CStoreClient : public IRestoreAllView {
 public:
  explicit CStoreClient(FILE* out) : m_out(out) {
    m_store.StartEnumeration(m_items);
    for (DWORD waited = 0; !m_store.IsEnumerationDone() && waited < kListMs; waited += 10) Sleep(10);
    SortNewestFirst(m_items);
  }

  bool Run(const std::wstring& step) {
    const size_t equals = step.find(L'=');
    const std::wstring name = step.substr(0, equals);
    const std::vector<std::wstring> args = Split(equals == std::wstring::npos ? L"" : step.substr(equals + 1));
    if (name == L"list") {
      for (const QuarantineItem& item : m_items)
        Log(L"ITEM " + Text(item.storeName) + L"|" + Text(item.formerPath) + L"|" + Text(item.source) + L"|" +
            Text(item.threat) + L"|" + Text(item.TimeText()));
    } else if (name == L"restore" && args.size() == 3) {
      Restore(args[0], args[1], args[2] == L"1");
    } else if (name == L"delete") {
      const QuarantineItem item = Find(args[0]);
      Log(L"DELETE " + args[0] + L" " + std::to_wstring(m_store.Delete(item.storeName)));
      Drop(item);
    } else if (name == L"empty") {
      for (const QuarantineItem& item : m_items) m_store.Delete(item.storeName);
      Log(L"EMPTY " + std::to_wstring(m_items.size()));
      m_items.clear();
    } else if (name == L"restoreall" && args.size() == 2) {
      RestoreAll(args[0] == L"1", args[1]);
    } else if (name == L"trusted") {
      Log(L"TRUSTED " + args[0] + L" " + (CTrustList(TRUE).Contains(args[0].c_str()) ? L"1" : L"0"));
    } else {
      return false;
    }
    return true;
  }

  void OnRestoreAllBegin(int count) override { Log(L"BEGIN " + std::to_wstring(count)); }
  void OnRestoreAllProgress(const QuarantineItem& item) override { Log(L"PROGRESS " + Text(item.formerPath)); }
  void OnItemRestored(const QuarantineItem& item) override {
    Log(L"REMOVED " + Text(item.storeName));
    Drop(item);
  }
  void OnRestoreAllFinished(int successes, int failures) override {
    Log(L"SUMMARY " + std::to_wstring(successes) + L" " + std::to_wstring(failures));
  }

 private:
  // The listed item of that store name; a made-up one (no numbers, no texts) when none is.
  QuarantineItem Find(const std::wstring& storeName) const {
    for (const QuarantineItem& item : m_items)
      if (storeName == static_cast<LPCWSTR>(item.storeName)) return item;
    QuarantineItem item;
    item.storeName = storeName.c_str();
    return item;
  }
  void Drop(const QuarantineItem& item) {
    const int index = IndexOfItem(m_items, item);
    if (index >= 0) m_items.erase(m_items.begin() + index);
  }

  void Restore(const std::wstring& storeName, const std::wstring& folder, bool trust) {
    const QuarantineItem item = Find(storeName);
    const CString target = folder == L"-" ? SplitFormerPath(item.formerPath).folder : CString(folder.c_str());
    const RestoreOutcome outcome = RestoreToFolder(m_store, item, target, trust);
    const wchar_t* text = outcome == RestoreOutcome::kRestored        ? L"restored"
                          : outcome == RestoreOutcome::kFolderMissing ? L"folder-missing"
                                                                      : L"refused";
    Log(L"RESTORE " + storeName + L" " + text);
    if (outcome == RestoreOutcome::kRestored) Drop(item);
  }

  void RestoreAll(bool trust, const std::wstring& prefix) {
    QuarantineItems chosen;
    for (const QuarantineItem& item : m_items)
      if (std::wstring(item.formerPath).compare(0, prefix.size(), prefix) == 0) chosen.push_back(item);
    RestoreAllJob job(chosen, m_store, *this);
    if (!job.Start(trust)) return;
    // The window thread's loop while the dialog is open.
    while (job.IsRunning()) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    job.WaitForEnd();
  }

  void Log(const std::wstring& line) { WriteUtf8Line(m_out, line); }

  FILE* m_out;
  QuarantineStore m_store;
  QuarantineItems m_items;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return 2;
  int code = 0;
  {
    CStoreClient client(out);
    for (int i = 2; i < argc; ++i)
      if (!client.Run(argv[i])) code = 2;
  }
  fclose(out);
  return code;
}
