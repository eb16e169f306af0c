/*
 * Serves the font names to a view as one column under a fixed heading. Names and mark are replaced
 * together within one reset, so a view cannot pair a new list with the old mark; a mark of -1 fits
 * no row.
 */
#include "ui/FontListModel.h"

namespace Kelvaro {

void TFontListModel::SetFonts(const QStringList& AFaces, int AMarked) {
    beginResetModel();
    FFaces = AFaces;
    FMarked = AMarked;
    endResetModel();
}

QString TFontListModel::Line(int ARow) const {
    // With row 2 marked, "Serif" in that row reads "*Serif". value() gives an empty string for a
    // row outside the list.
    return ARow == FMarked ? CurrentMark + FFaces.value(ARow) : FFaces.value(ARow);
}

int TFontListModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FFaces.size());
}

int TFontListModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : 1;
}

QVariant TFontListModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid() || ARole != Qt::DisplayRole)
        return {};
    return Line(AIndex.row());
}

QVariant TFontListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (AOrientation != Qt::Horizontal || ASection != 0)
        return {};
    if (ARole == Qt::DisplayRole)
        return Column;
    // Without this the view would centre the heading, as Qt does with horizontal headers.
    if (ARole == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags TFontListModel::flags(const QModelIndex& AIndex) const {
    return AIndex.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                            : Qt::NoItemFlags;
}

} // namespace Kelvaro
