// The per-thread state. Its pointer is a plain thread-local variable, so that it stays readable
// while the program's static objects are destroyed after the main thread's thread-local ones;
// a second thread-local object deletes the state when the thread ends.
#include "afximpl.h"

namespace {

thread_local _AFX_THREAD_STATE* t_state = nullptr;
thread_local bool t_reaped = false;

struct ThreadStateReaper {
  ~ThreadStateReaper() {
    _AFX_THREAD_STATE* state = t_state;
    t_state = nullptr;
    t_reaped = true;
    delete state;
  }
};
thread_local ThreadStateReaper t_reaper;

}  // namespace

_AFX_THREAD_STATE* AfxGetThreadState() {
  if (!t_state) {
    t_state = new _AFX_THREAD_STATE;
    // Using the reaper registers its destructor for this thread; a state made after it ran
    // (by a destructor at the thread's very end) is left to the system.
    if (!t_reaped) static_cast<void>(&t_reaper);
  }
  return t_state;
}
