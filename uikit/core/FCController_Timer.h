#pragma once
// A thread timer for an object without a window (the animated items): the owner derives from
// FCController_Timer, implements OnTimer and calls StartTimer and StopTimer. All timer
// controllers of the process share one timer procedure and one map from timer id to
// controller, which exists while at least one controller does. UI thread only: OnTimer runs
// inside the message loop of the thread that started the timer.
#include <windows.h>

#include <map>

class FCController_Timer {
 public:
  typedef std::map<UINT_PTR, FCController_Timer*> TimerMap;

  FCController_Timer();
  virtual ~FCController_Timer();
  FCController_Timer(const FCController_Timer&) = delete;
  FCController_Timer& operator=(const FCController_Timer&) = delete;

  // Each expiry of the running timer.
  virtual void OnTimer() = 0;

  // Stops a running timer, then starts one with the interval under a new id; when the system
  // gives no timer the controller stays stopped.
  void StartTimer(UINT milliseconds);
  // Nothing when no timer runs. An expiry of a stopped timer that is already queued never
  // reaches the controller.
  void StopTimer();
  UINT_PTR GetTimerId() const { return m_nTimerId; }

  // The shared map; null while no timer controller exists.
  static const TimerMap* GetTimerMap();

 private:
  static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

  UINT_PTR m_nTimerId;
};
