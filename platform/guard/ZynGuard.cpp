// The structured-exception side of ZynGuardedCall.
//
// A frame of our own goes on the thread's SEH chain (NT_TIB::ExceptionList) for the length of
// the call, so the system offers it every structured exception that the callee leaves
// unhandled, after the callee's own handlers. Its handler unwinds the frames above it (running
// their termination handlers) and returns to the guard through longjmp, which puts the chain
// back as it was before the guard; the guard then answers false. Nothing is global: each guard
// keeps its state in its own stack frame, so guards nest and threads do not meet.
#include "ZynGuard.h"

#include <csetjmp>

namespace zyn_guard_detail {
namespace {

struct GuardFrame {
  EXCEPTION_REGISTRATION_RECORD registration;  // first: the system passes its address
  jmp_buf resume;
};

// The head of the thread's SEH chain, NT_TIB::ExceptionList at fs:[0].
EXCEPTION_REGISTRATION_RECORD* ChainHead() {
  EXCEPTION_REGISTRATION_RECORD* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(EXCEPTION_REGISTRATION_RECORD* head) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* record, void* establisher, CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  GuardFrame* frame = static_cast<GuardFrame*>(establisher);
  // Unwinds the frames above ours; afterwards our frame is the head of the chain.
  ::RtlUnwind(establisher, nullptr, record, nullptr);
  longjmp(frame->resume, 1);
}

}  // namespace

bool RunWithSehFrame(bool (*thunk)(void*), void* context) {
  GuardFrame frame;
  frame.registration.Next = ChainHead();
  frame.registration.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&GuardHandler);
  if (setjmp(frame.resume) != 0) {
    // Here after a structured exception: the chain is restored to the state before the guard.
    SetChainHead(frame.registration.Next);
    return false;
  }
  SetChainHead(&frame.registration);
  bool answer = thunk(context);
  SetChainHead(frame.registration.Next);
  return answer;
}

}  // namespace zyn_guard_detail
