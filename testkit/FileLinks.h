// Links to folders, as a local user makes them to redirect what a privileged program does in a
// path: a junction or symbolic link on Windows, a Unix symbolic link under Wine (which shows it as
// a reparse point and follows it).
#pragma once

#include <string>

namespace zyntest {

// Makes `link` (which must not exist) a link to the folder `target`; both absolute, inside the
// test's own folders. False when it could not be made.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
// Removes the link itself, never what it points to.
void RemoveFolderLink(const std::wstring& link);
// Gives the link itself the name `target` (which must not exist), as Windows moves a reparse
// point; Wine's own move would move what it points to.
bool MoveFolderLink(const std::wstring& link, const std::wstring& target);

}  // namespace zyntest
