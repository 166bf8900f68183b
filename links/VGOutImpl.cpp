/*
 * Loads the white-list binding; TRUE even when the library is missing.
 */
#include "VGOutImpl.h"

BOOL CVGOutImpl::Init() {
  m_wlist.Load();
  return TRUE;
}
