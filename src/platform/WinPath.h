#pragma once

#include <QString>

#include <string>

// Paths as the Windows file functions take them.
namespace Kelvaro {

// APath with backslashes; an absolute path gets the "\\?\" form, which lifts the limit of
// 260 characters and takes every name literally (a file named "NUL" or "aux.txt" is a
// file, not a device). "." and ".." are resolved first, as the literal form does not.
std::wstring WinPath(const QString& APath);

// A name or path as Windows gives it back.
QString FromWinPath(const wchar_t* APath);

} // namespace Kelvaro
