#pragma once

#include <QString>

#include <cstdint>

namespace Kelvaro {

// Writes a realistic German address and phone list of the given number of entry lines
// (plus the title) in Windows-1252 with CR LF: names, streets, postcodes, cities, phone
// numbers, umlauts and ß, with a few untrimmed, blank and case-duplicate lines. The
// same arguments always give the same file. False when the file cannot be written.
bool GenerateDataFile(const QString& path, std::int64_t entries, std::uint32_t seed = 1);

} // namespace Kelvaro
