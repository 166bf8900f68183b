#pragma once
// Where the toolkit's tests find the sample skins of uikit/tests/skingen.py, as Wine sees the
// build folder, and small helpers over them.
#include <windows.h>

#include <string>

class FCObjImage;

namespace uikittest {

// "<build>\uikit\samples\" on drive Z:, followed by `relative` ("/" or "\" separated).
std::wstring SamplePath(const std::wstring& relative = std::wstring());

// The whole file (empty when it cannot be read).
std::string ReadFileBytes(const std::wstring& path);

bool FileExists(const std::wstring& path);

// The UTF-16 text of UTF-8 text, for expectations written in UTF-8 source, and back (for
// output to the host).
std::wstring Wide(const char* utf8);
std::string Utf8(const wchar_t* text);

// The manager's folders: ROOT\skin and ROOT\custom.
void UseSkinFolders(const std::wstring& root);
// Applies the sample skin Default (2052) of full/, with its custom entry C1.
bool SelectSampleSkin();

// The colour of a pixel as 0xRRGGBB.
unsigned Rgb(const FCObjImage& image, int x, int y);

}  // namespace uikittest
