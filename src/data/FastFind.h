#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Kelvaro {

// Position of the first occurrence of needle in hay, or std::string_view::npos.
// Scans large texts at memory speed: candidate places where the first and the last byte
// of the needle both fit are found many bytes at a time, and only those are compared.
std::size_t FindBytes(std::string_view hay, std::string_view needle);

// How many bytes of text are byte: at memory speed, for the lines of a whole file.
std::size_t CountBytes(std::string_view text, char byte);

// The places of the occurrences of needle in hay that start at from or later, overlapping
// ones too, in ascending order: writes up to out.size() of them and returns how many.
// *next is where a further call goes on: beyond the last place written when out was
// filled, else hay.size(). For scans that meet many occurrences: the text is gone
// through once instead of once per call.
std::size_t FindAllBytes(std::string_view hay, std::string_view needle, std::size_t from,
                         std::span<std::uint32_t> out, std::size_t* next);

// For two UTF-8 texts of equal length: sets bit i % 64 of bits[i / 64] where a[i] and
// b[i] differ, and clears the other bits (beyond the end too) of the (a.size() + 63) / 64
// words. False, and the words undefined, when a character starts at a place in one text
// and not in the other: then the texts' characters do not stand at the same places.
bool MarkChangedBytes(std::string_view a, std::string_view b, std::uint64_t* bits);

} // namespace Kelvaro
