/*
 * Builds the one record on first use, loading its settings then.
 */
#include "RunValues.h"

CZynvgRunValues::CZynvgRunValues() { m_settings.Load(); }

CZynvgRunValues& CZynvgRunValues::Get() {
  static CZynvgRunValues values;
  return values;
}
