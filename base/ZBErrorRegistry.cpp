/*
 * Gives the modules of one process a shared set of per-thread error nodes. At module start, Create
 * takes a mutex named after the process, follows an environment variable to the registry or builds
 * and publishes a new one, and counts the module in. GetThreadRecord answers from a TLS slot and
 * takes the mutex when that slot is empty, and then it also frees nodes of ended threads. Release
 * counts the module out, and the last one removes the variable before freeing the registry.
 */
#include "ZBErrorRegistry.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <new>

#include "ZBString.h"

namespace {

// Name of the process environment variable that leads every module to the registry.
constexpr wchar_t kVariable[] = L"(\">)^&~,$?`.;/@\\+|!<[%*]_ {'}#:";
static_assert(sizeof(kVariable) / sizeof(wchar_t) - 1 == 31, "the variable name has 31 characters");
constexpr wchar_t kMutexPrefix[] = L"ZBErrorRegistry";
// Two 32-bit numbers in %x form need at most 8 digits each, so with the colon a value has up to 17
// characters.
constexpr DWORD kMaxValueChars = 30;

ZBErrorRegistry* s_registry = nullptr;  // the registry this module joined

// The registry named by the variable, when another module of this process created it.
ZBErrorRegistry* FindExisting() {
  wchar_t value[kMaxValueChars + 2] = {};
  const DWORD length = GetEnvironmentVariableW(kVariable, value, kMaxValueChars + 2);
  // The call answers 0 for a missing variable and the needed size when the buffer is too small, so
  // this also rejects an unfilled buffer.
  if (length == 0 || length > kMaxValueChars) return nullptr;
  unsigned processId = 0;
  unsigned address = 0;
  if (swscanf(value, L"%x:%x", &processId, &address) != 2) return nullptr;
  // A child process inherits the variable, but the address in it belongs to the parent; the
  // process id tells them apart.
  if (processId != GetCurrentProcessId() || address == 0) return nullptr;
  return reinterpret_cast<ZBErrorRegistry*>(static_cast<uintptr_t>(address));
}

void FreeNodes(ZBErrorRegistry* registry) {
  while (!registry->sentinel.IsAlone()) {
    ZBTLLink* link = registry->sentinel.next;
    link->Unlink();
    ZBFree(static_cast<ZBErrorNode*>(link));
  }
}

void Destroy(ZBErrorRegistry* registry) {
  if (registry->tlsSlot != TLS_OUT_OF_INDEXES) TlsFree(registry->tlsSlot);
  FreeNodes(registry);
  registry->~ZBErrorRegistry();
  ZBFree(registry);
}

// A new registry holding `mutex`, published through the variable; null (all undone) on failure.
ZBErrorRegistry* CreateNew(HANDLE mutex) {
  void* memory = ZBAlloc(sizeof(ZBErrorRegistry));
  if (!memory) return nullptr;
  auto* registry = new (memory) ZBErrorRegistry{};
  registry->mutex = nullptr;
  registry->tlsSlot = TlsAlloc();
  registry->cursor = &registry->sentinel;
  registry->moduleCount = 0;
  wchar_t value[kMaxValueChars + 1];
  // Process 4660 with a registry at 0xA1B2C0 publishes "1234:a1b2c0".
  swprintf(value, kMaxValueChars + 1, L"%x:%x", static_cast<unsigned>(GetCurrentProcessId()),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(registry)));
  if (registry->tlsSlot == TLS_OUT_OF_INDEXES || !SetEnvironmentVariableW(kVariable, value)) {
    SetEnvironmentVariableW(kVariable, nullptr);
    Destroy(registry);
    return nullptr;
  }
  registry->mutex = mutex;
  return registry;
}

// Unlinks and frees `node` when its thread no longer exists.
void ReapIfDead(ZBErrorNode* node) {
  // An id without a thread gives ERROR_INVALID_PARAMETER; after another error, such as denied
  // access, the node stays.
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, node->threadId);
  if (thread) {
    CloseHandle(thread);
  } else if (GetLastError() == ERROR_INVALID_PARAMETER) {
    node->Unlink();
    ZBFree(node);
  } else {
    OutputDebugStringW(L"****** 其它错误 ******\n");
  }
}

// Walks every node, reaping those of dead threads; answers the calling thread's node or null.
ZBErrorNode* FindOwnNode(ZBErrorRegistry* registry, DWORD threadId) {
  ZBErrorNode* own = nullptr;
  registry->cursor = registry->sentinel.next;
  while (registry->cursor != &registry->sentinel) {
    auto* node = static_cast<ZBErrorNode*>(registry->cursor);
    registry->cursor = registry->cursor->next;  // before the node may be freed
    if (node->threadId == threadId) {
      // Can be found although the slot was empty: Windows reuses the ids of ended threads, and the
      // new thread takes over the old node.
      own = node;
    } else {
      ReapIfDead(node);
    }
  }
  return own;
}

ZBErrorNode* NewNode(ZBErrorRegistry* registry, DWORD threadId) {
  void* memory = ZBAlloc(sizeof(ZBErrorNode));
  if (!memory) return nullptr;
  auto* node = new (memory) ZBErrorNode{};
  node->threadId = threadId;
  ZBTLRing<ZBErrorNode>(&registry->sentinel).PushFront(node);
  return node;
}

// Early among the module's static objects, so that their constructors can already record errors.
struct ModuleRegistration {
  ModuleRegistration() { ZBErrorRegistry::Create(); }
  ~ModuleRegistration() { ZBErrorRegistry::Release(); }
} s_moduleRegistration __attribute__((init_priority(200)));

}  // namespace

void ZBErrorRegistry::Create() {
  if (s_registry) return;
  wchar_t mutexName[65];
  swprintf(mutexName, 65, L"%ls %u", kMutexPrefix, static_cast<unsigned>(GetCurrentProcessId()));
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName);
  if (!mutex) return;
  // An existing mutex ignores the request for initial ownership, so it must be waited for here.
  if (GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED) {
    CloseHandle(mutex);
    return;
  }
  ZBErrorRegistry* registry = FindExisting();
  const bool joined = registry != nullptr;
  if (!joined) registry = CreateNew(mutex);
  if (registry) {
    ++registry->moduleCount;
    s_registry = registry;
  }
  ReleaseMutex(mutex);
  // A new registry keeps this handle for all modules; a joining module closes its own and uses
  // registry->mutex.
  if (joined || !registry) CloseHandle(mutex);
}

void ZBErrorRegistry::Release() {
  ZBErrorRegistry* registry = s_registry;
  if (!registry) return;
  s_registry = nullptr;
  // Copied because Destroy frees the registry before the mutex is released.
  HANDLE mutex = registry->mutex;
  if (WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED) return;
  // If the variable cannot be removed, the registry must stay, since a later module would still
  // follow the address to it.
  if (--registry->moduleCount != 0 || !SetEnvironmentVariableW(kVariable, nullptr)) {
    ReleaseMutex(mutex);
    return;
  }
  Destroy(registry);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

ZBErrorNode* ZBErrorRegistry::GetThreadRecord() {
  ZBErrorRegistry* registry = s_registry;
  if (!registry) return nullptr;
  if (registry->tlsSlot != TLS_OUT_OF_INDEXES) {
    if (auto* node = static_cast<ZBErrorNode*>(TlsGetValue(registry->tlsSlot))) return node;
  }
  if (WaitForSingleObject(registry->mutex, INFINITE) == WAIT_FAILED) return nullptr;
  const DWORD threadId = GetCurrentThreadId();
  ZBErrorNode* node = FindOwnNode(registry, threadId);
  if (!node) node = NewNode(registry, threadId);
  // A node the slot cannot hold is taken back, and the caller gets null.
  if (node && (registry->tlsSlot == TLS_OUT_OF_INDEXES || !TlsSetValue(registry->tlsSlot, node))) {
    node->Unlink();
    ZBFree(node);
    node = nullptr;
  }
  ReleaseMutex(registry->mutex);
  return node;
}

ZBErrorRegistry* ZBErrorRegistry::Current() { return s_registry; }
