#pragma once

#include <QString>

#include <cstdint>

namespace Kelvaro::Bench {

// The generated data file of the given size, made once and kept for later runs.
QString DataFile(std::int64_t entries = 1000000);
// Resident memory of this process in bytes (VmRSS).
std::int64_t ResidentBytes();
// Size of a file in bytes.
std::int64_t FileSize(const QString& path);

} // namespace Kelvaro::Bench
