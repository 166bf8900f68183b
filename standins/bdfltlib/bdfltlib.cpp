// The engine vendor's filter-driver library, stand-in: its COM class, which the DLL registers
// itself.
#include "InprocServerRegistration.h"

const wchar_t* InprocServerClassId() { return L"{0128F9B2-8DAB-4E2D-A999-66DD9C4C83B2}"; }
