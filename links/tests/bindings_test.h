// What the binding tests share: files of the build's bin folder, and the MD5 digests of the test
// contents they use.
#pragma once

#include <windows.h>

#include <string>

#include "TestFiles.h"

namespace bindingstest {

// A file of the build's bin folder, which the test was staged from.
std::wstring BinFile(const wchar_t* name);

// A file of the staged program folder.
std::wstring ProgramFile(const wchar_t* name);

constexpr char kCleanContent[] = "clean program content";
constexpr char kCleanMd5[] = "c6ec224dfc3c71083e6c7754b3dcd6ac";

}  // namespace bindingstest
