/*
 * Runs windowless thread timers and routes each expiry to its controller through a shared map
 * keyed by timer id.
 */
#include "FCController_Timer.h"

#include <memory>

namespace {

// The live timer controllers and the map they share, made by the first and deleted with the
// last.
int g_nControllers = 0;
std::unique_ptr<FCController_Timer::TimerMap> g_pTimers;

}  // namespace

FCController_Timer::FCController_Timer() : m_nTimerId(0) {
  if (g_nControllers++ == 0) g_pTimers.reset(new TimerMap());
}

FCController_Timer::~FCController_Timer() {
  StopTimer();
  if (--g_nControllers == 0) g_pTimers.reset();
}

void FCController_Timer::StartTimer(UINT milliseconds) {
  StopTimer();
  // Without a window, SetTimer ignores the id passed in and returns a new one, which becomes the
  // map key.
  const UINT_PTR id = ::SetTimer(nullptr, 0, milliseconds, TimerProc);
  if (!id) return;
  m_nTimerId = id;
  (*g_pTimers)[id] = this;
}

void FCController_Timer::StopTimer() {
  if (!m_nTimerId) return;
  // With the entry gone, TimerProc finds nothing for a WM_TIMER still queued.
  g_pTimers->erase(m_nTimerId);
  ::KillTimer(nullptr, m_nTimerId);
  m_nTimerId = 0;
}

const FCController_Timer::TimerMap* FCController_Timer::GetTimerMap() { return g_pTimers.get(); }

void CALLBACK FCController_Timer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_pTimers) return;
  const auto found = g_pTimers->find(id);
  // The entry is not touched after the call, so OnTimer may stop or restart its own timer.
  if (found != g_pTimers->end()) found->second->OnTimer();
}
