// The engine vendor's scan engine, stand-in: its COM class, which the DLL registers itself.
#include "InprocServerRegistration.h"

const wchar_t* InprocServerClassId() { return L"{65416821-217D-44BD-9C61-F53398FB1B46}"; }
