#pragma once

#include <cstddef>
#include <string_view>

namespace Kelvaro {

// Position of the first occurrence of needle in hay, or std::string_view::npos.
// Scans large texts at memory speed: candidate places where the first and the last byte
// of the needle both fit are found many bytes at a time, and only those are compared.
std::size_t FindBytes(std::string_view hay, std::string_view needle);

} // namespace Kelvaro
