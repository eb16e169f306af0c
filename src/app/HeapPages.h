#pragma once

// The C library's heap in large pages.
//
// A big data file and the editor's document take hundreds of megabytes from the heap. In
// pages of 4 KiB, every first touch of a page is a fault of its own, and on virtual
// machines a costly one; in pages of 2 MiB there are 512 times fewer. The C library asks
// the system for large pages only when told so in its environment at the start of the
// process, so the program starts itself once more with that setting.
namespace Kelvaro {

// To be called first in main, before any thread or library is started, with main's argv.
// Replaces the process by the same program file with the same arguments, asking the C
// library for large heap pages (the process keeps its id). In the new start the caller's
// environment is put back as it was, so programs started from here see the original one,
// and the call returns true. Returns false and changes nothing when the system offers no
// large pages on request, when the environment already says how to use them, or when the
// program cannot be started again.
bool StartWithLargeHeapPages(char** argv);

} // namespace Kelvaro
