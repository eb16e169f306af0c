/*
 * Supplies the chooser's lines straight from the data folder in memory, keeping no copy, so a
 * change to that list has to run between the two reset calls.
 */
#include "ui/TxtFilesModel.h"

#include "data/DatenC.h"

namespace Kelvaro {

TTxtFilesModel::TTxtFilesModel(const TDaten& ADaten, QObject* AParent)
    : QAbstractListModel(AParent), FDaten(ADaten) {}

int TTxtFilesModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : FDaten.Count();
}

QVariant TTxtFilesModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid() || AIndex.row() >= FDaten.Count())
        return {};
    if (ARole != Qt::DisplayRole && ARole != Qt::AccessibleTextRole)
        return {};
    const TDatendatei& datei = FDaten.Items(AIndex.row());
    // Comparing rows instead of names leaves a second data file of the same name without the "*".
    const bool marked = !FMarked.isEmpty() && AIndex.row() == MarkedRow();
    return datei.GetItemString(marked ? QStringLiteral("*") : QString());
}

void TTxtFilesModel::Change(const std::function<void()>& AChange) {
    // The reset makes an attached view drop its selection, so a caller that needs one must select
    // again afterwards.
    beginResetModel();
    AChange();
    endResetModel();
}

int TTxtFilesModel::MarkedRow() const {
    if (FMarked.isEmpty())
        return -1;
    // Only the first data file of that name is marked.
    for (int i = 0; i < FDaten.Count(); ++i)
        if (SameFileName(FDaten.Items(i).Filename(), FMarked))
            return i;
    return -1;
}

} // namespace Kelvaro
