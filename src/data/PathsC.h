#pragma once

// The program's name and version: the main window's caption, the message boxes' title and
// the name of the single-instance lock.
namespace Kelvaro {

inline constexpr char16_t ProgramCaption[] = u"Kelvaro V1.0";

} // namespace Kelvaro
