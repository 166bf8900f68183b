#pragma once
// The suite's owner of kernel handles is the base library's ZBHandle.
#include "ZBHandle.h"

typedef ZBHandle CWinHandle;
