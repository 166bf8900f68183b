/*
 * Adapts the scan engine's throwing C++ interface to calls that answer with plain numbers. A use
 * count decides when the engine stops, and each BDEngineInstance pairs one engine object with its
 * options, callbacks and caller context. The usual order is Initialize, CreateInstance, SetOptions
 * and SetCallbacks, ApplyOptions, the scans, DestroyInstance and Uninitialize. Options and
 * callbacks are only stored when set; ApplyOptions passes them to the engine, and ScanSystemAreas
 * registers the callbacks again and sets options of its own. Engine results come back through two
 * trampolines, which translate the codes with bdcodes before the caller's callback sees them.
 */
#include "BDScanner.h"

#include <cstring>
#include <new>

#include "ThreatScanner.h"

namespace {

const wchar_t kRegistryObjectPrefix[] = L"<System>=>HKEY_";

// Runs one call into the engine: 0, engineCode for an exception of the engine (released with
// ThreatScanner_DeleteException), 2 for any other exception.
template <typename Call>
int EngineCall(int engineCode, Call call) {
  try {
    // What the call itself returns is dropped; a caller that needs it captures a variable by
    // reference, as CreateInstance does with status.
    call();
    return 0;
  } catch (ThreatScannerException* error) {
    ThreatScanner_DeleteException(error);
    return engineCode;
  } catch (...) {
    return 2;
  }
}

ULONGLONG LastWriteTime(const CString& path, bool* exists) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  const bool found = GetFileAttributesExW(path, GetFileExInfoStandard, &data) != FALSE;
  if (exists) *exists = found;
  // A missing file counts as time 0, older than any real one. Without update.txt an existing cache
  // is therefore never judged outdated.
  if (!found) return 0;
  return static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

void EmptyFile(const CString& path) {
  // CREATE_ALWAYS also creates the file when it is missing. Sharing is 0, so the open fails while
  // another handle is in use, and the file then stays as it was.
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

int InitializeEngine(const CString& folder, const CString& argument) {
  try {
    return ThreatScanner_Initialize(folder, argument);
  } catch (ThreatScannerException* error) {
    ThreatScanner_DeleteException(error);
  } catch (...) {
  }
  // An exception looks the same as a returned -1; StartEngine gives that value special treatment.
  return -1;
}

void __stdcall OnEngineResult(int kind, const wchar_t* path, const wchar_t* name, int valueB, int verdict,
                              int action, const wchar_t* threat, int* answer, void* context) {
  // The context is the instance, not the caller's own pointer, because RegisterTrampolines passes
  // it that way. Its one record is overwritten by each result.
  BDEngineInstance* instance = static_cast<BDEngineInstance*>(context);
  BDEngineResult& record = instance->record;
  record.kind = bdcodes::Kind(kind, name);
  record.valueB = static_cast<DWORD>(valueB);
  record.verdict = bdcodes::Verdict(verdict);
  record.action = bdcodes::Action(action);
  // Uses the translated values, so an engine action outside 0 to 7 has already become 0. Verdict 3
  // with action 0 sets the flag, verdict 3 with action 2 does not.
  record.threatFlag = (record.verdict == 3 || record.verdict == 4) && record.action == 0;
  record.path = path;
  record.name = name;
  record.threat = threat;
  // Stays 0 when there is no callback or it gives no answer, and bdcodes::Answer turns 0 into
  // kAnswerContinue.
  int callerAnswer = 0;
  if (instance->resultCallback) instance->resultCallback(&record, &callerAnswer, instance->context);
  if (answer) *answer = bdcodes::Answer(callerAnswer);
}

// The text is copied only when the buffer holds it with its terminator.
int __stdcall OnEngineTextRequest(int kind, int number, wchar_t* buffer, int* length, void* context) {
  BDEngineInstance* instance = static_cast<BDEngineInstance*>(context);
  int answer = 0;
  if (instance->textCallback)
    instance->textCallback(static_cast<int>(bdcodes::Kind(kind, nullptr)), number, &instance->text, &answer,
                           instance->context);
  if (!length) return 0;
  // An answer of 0, which is also what remains without a callback, means there is no text to give.
  if (answer == 0) {
    *length = 0;
    return 0;
  }
  // Counts characters without the terminator. For a text of 5, a *length of 5 is too small and 5
  // is returned; with 6 the text is copied, *length becomes 5 and 0 is returned.
  const int needed = instance->text.GetLength();
  if (!buffer || *length <= needed) {
    *length = 0;
    return needed;
  }
  memcpy(buffer, static_cast<LPCWSTR>(instance->text), (needed + 1) * sizeof(wchar_t));
  *length = needed;
  return 0;
}

// Takes over the threat string: it is freed when there is no result to fill, otherwise the result
// owns it. Callers must not free it afterwards.
void FillScanResult(BDScanResult* result, int verdict, int action, BSTR threat) {
  if (!result) {
    SysFreeString(threat);
    return;
  }
  result->verdict = bdcodes::Verdict(verdict);
  result->action = bdcodes::Action(action);
  // The false makes _bstr_t adopt the string instead of copying it. A null becomes an empty text,
  // so threatName can be read without a check.
  result->threatName = threat ? _bstr_t(threat, false) : _bstr_t(L"");
}

// Fills the date fields from a FILETIME number in local time; false when it cannot be converted.
bool FillDate(ULONGLONG time, BDEngineDate* date) {
  FILETIME utc, local;
  utc.dwLowDateTime = static_cast<DWORD>(time);
  utc.dwHighDateTime = static_cast<DWORD>(time >> 32);
  SYSTEMTIME st;
  // Both conversions come before the first assignment, so a failure leaves the caller's date
  // untouched.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) return false;
  date->year = st.wYear;
  date->month = st.wMonth;
  date->day = st.wDay;
  date->dayOfWeek = st.wDayOfWeek;
  date->hour = st.wHour;
  date->minute = st.wMinute;
  date->second = st.wSecond;
  return true;
}

}  // namespace

namespace bdcodes {

// Numbers outside the known range become 0 instead of reaching callers that know only 0 to 10: 11
// and -1 both give 0.
DWORD Verdict(int engineVerdict) { return engineVerdict >= 0 && engineVerdict <= 10 ? engineVerdict : 0; }

DWORD Action(int engineAction) { return engineAction >= 0 && engineAction <= 7 ? engineAction : 0; }

DWORD Kind(int engineKind, const wchar_t* name) {
  // The name outweighs the engine's kind. 15 is the length of the prefix without its terminator,
  // so the two have to change together.
  if (name && wcsncmp(name, kRegistryObjectPrefix, 15) == 0) return 3;
  return engineKind >= 0 && engineKind <= 6 ? engineKind : 0;
}

int Answer(int callerAnswer) {
  switch (callerAnswer) {
    case 0: return kAnswerContinue;
    case 1: return kAnswerLeave;
    case 2: return kAnswerDisinfect;
    case 3: return kAnswerDelete;
    case 4: return kAnswerDisinfectOrDelete;
    case 10: return kAnswerStop;
    // Unlisted numbers, such as 5 to 9, let the scan continue; only 10 stops it.
    default: return kAnswerContinue;
  }
}

}  // namespace bdcodes

CBDScanner::CBDScanner(const CString& secondArgument, const CString& engineFolder)
    : m_secondArgument(secondArgument), m_engineFolder(engineFolder) {}

CString CBDScanner::CachePath() const { return m_engineFolder + L"Plugins\\cache.000"; }

int CBDScanner::Initialize() {
  // Counted even when the engine is already up, so each user can call Uninitialize once without
  // stopping it for the others.
  InterlockedIncrement(&m_useCount);
  if (m_initialized) return 0;
  try {
    return StartEngine();
  } catch (...) {
    return 2;
  }
}

int CBDScanner::StartEngine() {
  const CString cache = CachePath();
  bool cacheExisted = false;
  const ULONGLONG updateTime = LastWriteTime(m_engineFolder + L"Plugins\\update.txt", nullptr);
  // cacheExisted keeps the state from before EmptyFile, which may create the file; the error
  // handling below depends on that.
  const ULONGLONG cacheTime = LastWriteTime(cache, &cacheExisted);
  // A cache older than the last update is emptied, so that the engine builds it again.
  if (!cacheExisted || cacheTime < updateTime) EmptyFile(cache);
  const int result = InitializeEngine(m_engineFolder, m_secondArgument);
  if (result != 0) {
    // With a cache from an earlier run, -1 leads to no second attempt: the file is marked for
    // deletion at the next reboot and 5 tells the caller to wait for that.
    if (result == -1 && cacheExisted) {
      MoveFileExW(cache, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      return 5;
    }
    // Other failures, and -1 without an earlier cache, get one more attempt with the cache
    // removed. If that fails too, the answer is 2.
    DeleteFileW(cache);
    if (InitializeEngine(m_engineFolder, m_secondArgument) != 0) return 2;
  }
  InterlockedExchange(&m_initialized, 1);
  StartCrashReport();
  return 0;
}

int CBDScanner::Uninitialize() {
  // While the count stays above 0 the flag is not touched. The exchange returns non-zero to one
  // caller only, so the engine is shut down once: after two Initialize calls, the second
  // Uninitialize does it.
  if (InterlockedDecrement(&m_useCount) <= 0 && InterlockedExchange(&m_initialized, 0) != 0) {
    try {
      ThreatScanner_Uninitialize();
    } catch (...) {
    }
  }
  return 0;
}

// The maker's crash reporter, when it is installed beside the engine.
void CBDScanner::StartCrashReport() const {
  // The library stays loaded once found. If it or its Initialize export is missing, the engine
  // simply runs without it.
  const HMODULE module = LoadLibraryW(m_engineFolder + L"CrashReport.dll");
  if (!module) return;
  typedef int (*InitializeFunction)();
  const auto initialize = reinterpret_cast<InitializeFunction>(GetProcAddress(module, "Initialize"));
  if (initialize) initialize();
}

int CBDScanner::CreateInstance(BDEngineInstance** instance) {
  if (!instance) return 2;
  *instance = nullptr;
  IThreatScanner* engine = nullptr;
  int status = 0;
  const int result = EngineCall(2, [&] { status = ThreatScanner_CreateInstance(&engine); });
  // The engine can fail by exception, by status or by leaving the pointer null; all three end as 2
  // with *instance null.
  if (result != 0 || status != 0 || !engine) return 2;
  BDEngineInstance* block = new (std::nothrow) BDEngineInstance();
  if (!block) {
    ThreatScanner_DestroyInstance(engine);
    return 2;
  }
  block->engine = engine;
  // Words 1 to 12 start switched on; word 0 is not set here.
  for (int word = 1; word <= 12; ++word) block->options.words[word] = 1;
  *instance = block;
  return 0;
}

int CBDScanner::DestroyInstance(BDEngineInstance* instance) {
  if (!instance) return 0;
  // The outcome is ignored on purpose of the delete that follows: the block goes even when the
  // engine throws.
  EngineCall(0, [&] { ThreatScanner_DestroyInstance(instance->engine); });
  delete instance;
  return 0;
}

int CBDScanner::GetUpdateTime(BDEngineInstance* instance, BDEngineDate* date) {
  if (!instance || !date) return 2;
  ULONGLONG time = 0;
  const int result = EngineCall(4, [&] { instance->engine->GetUpdateTime(&time); });
  if (result != 0) return result;
  FillDate(time, date);
  // Success is 1 here, while GetSignatureInfo answers 0; 2 and 4 are failures in both.
  return 1;
}

int CBDScanner::GetSignatureInfo(BDEngineInstance* instance, BDEngineDate* date) {
  if (!instance || !date) return 2;
  DWORD count = 0;
  ULONGLONG time = 0;
  const int result = EngineCall(4, [&] { instance->engine->GetSignatureInfo(&count, &time); });
  if (result != 0) return result;
  memset(date->reserved, 0, sizeof(date->reserved));
  date->count = count;
  if (!FillDate(time, date)) {
    // An unconvertible time still counts as success: the date fields become 0 and the signature
    // count remains valid.
    date->year = date->month = date->day = date->dayOfWeek = date->hour = date->minute = date->second = 0;
  }
  return 0;
}

int CBDScanner::Reinitialize(BDEngineInstance** instance) {
  if (!instance) return 2;
  try {
    if (m_initialized) {
      // The instance holds an engine object, so it has to go before Uninitialize may shut the
      // engine down. With a use count of 1 the engine really restarts; with 2 it keeps running and
      // only the instance is new.
      DestroyInstance(*instance);
      *instance = nullptr;
      Uninitialize();
    }
    if (Initialize() != 0) return 2;
    return CreateInstance(instance);
  } catch (ThreatScannerException* error) {
    ThreatScanner_DeleteException(error);
    return 4;
  } catch (...) {
    return 2;
  }
}

int CBDScanner::SetOptions(BDEngineInstance* instance, const EngineOptions* options) {
  if (!instance || !options) return 2;
  // A copy, so the caller may reuse its structure. The engine's settings change only at the next
  // ApplyOptions or ScanSystemAreas.
  instance->options = *options;
  return 0;
}

int CBDScanner::GetOptions(BDEngineInstance* instance, EngineOptions* options) {
  if (!instance || !options) return 2;
  *options = instance->options;
  return 0;
}

int CBDScanner::SetCallbacks(BDEngineInstance* instance, const BDCallbacks* callbacks) {
  if (!instance || !callbacks) return 2;
  // The trampolines read these pointers at each event, so swapping one callback for another works
  // at once. Going from none to one needs a new registration through ApplyOptions or
  // ScanSystemAreas.
  instance->resultCallback = callbacks->result;
  instance->textCallback = callbacks->text;
  return 0;
}

void CBDScanner::RegisterTrampolines(BDEngineInstance* instance, void* context) {
  instance->context = context;
  IThreatScanner* engine = instance->engine;
  engine->SetResultCallback(instance->resultCallback ? OnEngineResult : nullptr, instance);
  engine->SetTextCallback(instance->textCallback ? OnEngineTextRequest : nullptr, instance);
}

namespace {

const wchar_t* TextOrEmpty(const _bstr_t& text) {
  // An empty _bstr_t converts to a null pointer, so an unset text is passed on as an empty string.
  const wchar_t* value = static_cast<const wchar_t*>(text);
  return value ? value : L"";
}

}  // namespace

int CBDScanner::ApplyOptions(BDEngineInstance* instance, void* context) {
  if (!instance) return 2;
  return EngineCall(3, [&] {
    RegisterTrampolines(instance, context);
    IThreatScanner* engine = instance->engine;
    const DWORD* words = instance->options.words;
    engine->SetNumberOption(82, 1);
    engine->SetNumberOption(76, 0);
    // The words do not follow the order of the option numbers: 26, 87, 27 and 25 take words 1, 4,
    // 3 and 2. An exception skips the remaining options and gives 3.
    engine->SetNumberOption(26, words[1]);
    engine->SetNumberOption(87, words[4]);
    engine->SetNumberOption(27, words[3]);
    engine->SetNumberOption(25, words[2]);
    engine->SetNumberOption(4078, words[5]);
    engine->SetTextOption(43, TextOrEmpty(instance->options.texts[0]));
    engine->SetTextOption(44, TextOrEmpty(instance->options.texts[1]));
    engine->SetTextOption(86, TextOrEmpty(instance->options.texts[2]));
    engine->SetNumberOption(4080, 1);
  });
}

int CBDScanner::ScanSystemAreas(BDEngineInstance* instance, int flag, void* context) {
  if (!instance) return 2;
  const int registered = EngineCall(4, [&] { RegisterTrampolines(instance, context); });
  if (registered != 0) return registered;
  const DWORD* words = instance->options.words;
  // With words 6, 7 and 8 all zero, no area is selected, and the call ends with 2 before the
  // engine scans.
  if (words[6] == 0 && words[7] == 0 && words[8] == 0) return 2;
  IThreatScanner* engine = instance->engine;
  EngineCall(0, [&] {  // a refused option leaves the engine's own value; the scan still runs
    // Options 26 and 87 get fixed values here instead of words 1 and 4. An exception ends the
    // loop, so the options after the refused one are not set either.
    const struct {
      int id;
      DWORD value;
    } options[] = {{82, 1},        {26, 1},         {87, 0},       {76, 1},       {27, words[3]},  {25, words[2]},
                   {80, words[6]}, {78, words[8]},  {79, words[7]}, {4077, words[10]}, {4078, words[5]}, {4080, 1}};
    for (const auto& option : options) engine->SetNumberOption(option.id, static_cast<int>(option.value));
  });
  return EngineCall(3, [&] {
    int verdict = 0, action = 0;
    BSTR threat = nullptr;
    engine->Scan(kScanModeFile, THREATSCANNER_SYSTEM_TARGET, flag, &verdict, &action, &threat, 0, nullptr);
    // The overall verdict and threat are dropped; callers learn of findings through the result
    // callback.
    SysFreeString(threat);
    // Option 76 was 1 for this scan and returns to 0, the value ApplyOptions gives it.
    engine->SetNumberOption(76, 0);
  });
}

int CBDScanner::ScanFile(BDEngineInstance* instance, const wchar_t* path, const wchar_t* secondName, int flag,
                         BDScanResult* result) {
  if (!instance || !path) return 2;
  return EngineCall(4, [&] {
    int verdict = 0, action = 0;
    BSTR threat = nullptr;
    // A missing or empty second name is replaced by the path itself. The return value says only
    // whether the scan ran; the verdict is in result, which may be null.
    instance->engine->Scan(kScanModeFile, path, flag, &verdict, &action, &threat, GetCurrentProcessId(),
                           secondName && *secondName ? secondName : path);
    FillScanResult(result, verdict, action, threat);
  });
}

int CBDScanner::ScanPath(BDEngineInstance* instance, const wchar_t* path, int flag, BDScanResult* result) {
  if (!instance || !path) return 2;
  return EngineCall(4, [&] {
    int verdict = 0, action = 0;
    BSTR threat = nullptr;
    // Unlike ScanFile, this uses kScanModePath and passes neither a process id nor a second name.
    instance->engine->Scan(kScanModePath, path, flag, &verdict, &action, &threat, 0, nullptr);
    FillScanResult(result, verdict, action, threat);
  });
}

int CBDScanner::ScanHandle(BDEngineInstance* instance, HANDLE file, const wchar_t* path, int flag,
                           BDScanResult* result) {
  if (!instance || !path) return 2;
  // Answers 0 without touching result, so a caller that reads it should have set it beforehand.
  if (!file || file == INVALID_HANDLE_VALUE) return 0;  // nothing to scan
  return EngineCall(4, [&] {
    int verdict = 0, action = 0;
    BSTR threat = nullptr;
    instance->engine->ScanHandle(file, path, flag, &verdict, &action, &threat, 0);
    FillScanResult(result, verdict, action, threat);
  });
}

int CBDScanner::Abort(BDEngineInstance* instance) {
  // The request travels as an option of the instance, and an exception from the engine is
  // swallowed. The answer is 0 in each case, also for a null instance.
  if (instance) EngineCall(0, [&] { instance->engine->SetNumberOption(kOptionAbort, 1); });
  return 0;
}

int CBDScanner::DeleteCache() {
  const CString cache = CachePath();
  if (GetFileAttributesW(cache) != INVALID_FILE_ATTRIBUTES) {
    DeleteFileW(cache);
    // Covers a cache that DeleteFileW could not remove because it is still in use. Neither outcome
    // is reported.
    MoveFileExW(cache, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  return 0;
}
