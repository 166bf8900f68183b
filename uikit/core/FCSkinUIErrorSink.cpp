/*
 * Passes a failure on to the installed callback; the channel is checked to be 0 or 1 first because
 * it indexes the two-element flag array.
 */
#include "FCSkinUIErrorSink.h"

namespace {
bool IsChannel(int channel) { return channel == FC_SKINUI_ERROR_DDX || channel == FC_SKINUI_ERROR_MISSING_STRING; }
}  // namespace

void FCSkinUIErrorSink::EnableChannel(int channel, BOOL enable) {
  if (IsChannel(channel)) m_bEnabled[channel] = enable;
}

void FCSkinUIErrorSink::Report(int channel, LPCWSTR text, void* arguments) const {
  if (m_pfnCallback && IsChannel(channel) && m_bEnabled[channel]) m_pfnCallback(channel, text, arguments, m_pUserData);
}
