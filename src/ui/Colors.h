#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The named colours the font and colour dialog offers for text and background.
namespace Kelvaro {

// One named colour of the table; Color is $00BBGGRR.
struct TColorName {
    int Index = 0;
    std::int32_t Color = 0;
    QString Name;
};

// The seventeen colours the dialog offers, in their fixed order.
class TColors {
public:
    TColors();
    // Clears ASl and adds every name in table order, with " (Hintergrund)" appended when
    // AIsBackground.
    void FillStringList(QStringList& Sl, bool IsBackground) const;
    // The first entry with exactly AColor; false when there is none.
    bool FindColor(std::int32_t Color, TColorName& ColorName) const;
    // The entry at AIndex; entry 0 for an index outside the table.
    TColorName Get(int Index) const;
    int Count() const { return static_cast<int>(FList.size()); }

private:
    std::vector<TColorName> FList;
};

} // namespace Kelvaro
