#pragma once

#include "data/LineStore.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Reading a whole data file into a line store: a big file in two halves at once.
namespace Kelvaro {

// Result of reading a data file's text.
struct ParsedDataFile {
    QString Titel;
    std::shared_ptr<const LineStore> Store;
    std::vector<LineId> FileOrder; // entries: first line of each lower-case text
    std::vector<LineId> Sorted;    // the same, ordered by text
};

// Reads a data file's bytes: puts up to n bytes from offset on at to and says how many
// (0 at the end), or nullopt when reading failed. A big file is read by two threads at
// once, each in its own part of the file.
using ReadPiece =
    std::function<std::optional<std::size_t>(std::size_t offset, char* to, std::size_t n)>;

// How a file's text is parsed: a big one in two halves, each on its own core.
struct ParseOptions {
    // Smaller texts take one thread: below about 4 MiB a second one costs more than it
    // saves (a fresh thread's core has none of the texts in its caches).
    std::size_t TwoHalvesFrom = std::size_t{8} << 20;
    // Cores to count on; 0: as many as the machine has. One core parses in one piece.
    unsigned Cores = 0;
    // The second half begins with the first line that starts after this byte; nullopt:
    // after the middle byte.
    std::optional<std::size_t> SplitNear;
};

// Splits a file's text into title and lines, trims them, finds the entries and sorts
// them, reading the bytes in pieces so that the whole file is never held beside its
// texts. bytes and maxLines (the title counted) are what a survey of the file found;
// bytes beyond them are not read. utf8 false means Windows-1252 bytes. nullopt when the
// memory could not be had, reading failed, or the bytes no longer match the survey (more
// lines, UTF-8 no longer valid: the file changed while it was read).
std::optional<ParsedDataFile> ParseDataFile(const ReadPiece& read, std::size_t bytes,
                                            std::size_t maxLines, bool utf8,
                                            const ParseOptions& options = {});
// The same for a text held whole.
std::optional<ParsedDataFile> ParseDataFileText(std::string_view text, bool utf8,
                                                const ParseOptions& options = {});

} // namespace Kelvaro
