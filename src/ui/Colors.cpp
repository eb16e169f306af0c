/*
 * Holds the fixed colour table and copies it into a list of named entries when a TColors is built.
 * Lookups by colour or index and the names for the lists all use that one order, so a row in a
 * filled list is also the index for Get.
 */
#include "ui/Colors.h"

#include <algorithm>
#include <array>

namespace Kelvaro {
namespace {

struct TColorEntry {
    const char16_t* Name;
    std::int32_t Color;
};

// Blue is the high byte: 0xF0CAA6 is blue F0, green CA, red A6. The first entry is also what Get
// returns for a bad index.
const std::array<TColorEntry, 17> ColorTable = {{
    {u"Schwarz", 0x000000},
    {u"Weiß", 0xFFFFFF},
    {u"Gelb", 0x00FFFF},
    {u"Blau", 0xFF0000},
    {u"Marineblau", 0x800000},
    {u"Himmelblau", 0xF0CAA6},
    {u"Blaugrün", 0x808000},
    {u"Grün", 0x008000},
    {u"Minzgrün", 0xC0DCC0},
    {u"Gelbgrün", 0x00FF00},
    {u"Olivgrün", 0x008080},
    {u"Grau", 0x808080},
    {u"Rot", 0x0000FF},
    {u"Violett", 0x800080},
    {u"Lila", 0xFF00FF},
    {u"Silber", 0xC0C0C0},
    {u"Braun", 0x000080},
}};

} // namespace

TColors::TColors() {
    FList.reserve(ColorTable.size());
    // The list's size before each insertion becomes the index, from 0 for Schwarz to 16 for Braun.
    for (const TColorEntry& entry : ColorTable)
        FList.push_back(TColorName{static_cast<int>(FList.size()), entry.Color,
                                   QString::fromUtf16(entry.Name)});
}

void TColors::FillStringList(QStringList& Sl, bool IsBackground) const {
    Sl.clear();
    for (const TColorName& entry : FList)
        Sl << (IsBackground ? entry.Name + QStringLiteral(" (Hintergrund)") : entry.Name);
}

// Colours must match exactly. A negative system colour is never found, and ColorName keeps its old
// value when the result is false.
bool TColors::FindColor(std::int32_t Color, TColorName& ColorName) const {
    const auto found = std::find_if(FList.begin(), FList.end(),
                                    [&](const TColorName& entry) { return entry.Color == Color; });
    if (found == FList.end())
        return false;
    ColorName = *found;
    return true;
}

TColorName TColors::Get(int Index) const {
    if (Index < 0 || Index >= Count())
        return FList.front();
    return FList[static_cast<std::size_t>(Index)];
}

} // namespace Kelvaro
