/*
 * Saves before notifying, so that a receiver reading the settings file after the notice finds the
 * new values.
 */
#include "SettingsNotice.h"

#include "NotifyWindowList.h"
#include "RunValues.h"

void SendSettingsNotice(int flag) {
  CZynvgRunValues& run = CZynvgRunValues::Get();
  if (flag == 0) {
    run.m_settings.Save();
    if (run.m_pOnAccess) run.m_pOnAccess->SendSO(run.m_settings.m_nProtectionOn, run.NextSOSequence());
  }
  BroadcastSettingsApplied(flag);
}
