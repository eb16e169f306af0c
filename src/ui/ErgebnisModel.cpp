/*
 * Keeps the result rows in one of two forms: the entry array with its index list as handed over,
 * or, after the first change to a single line, a vector of signed codes in which negative values
 * point into the patched texts. Text() reads both forms, SetRows() always returns to the first
 * one, and changes to the rows run between Qt's begin and end calls so that attached views stay in
 * step.
 */
#include "ui/ErgebnisModel.h"

#include <utility>

namespace Kelvaro {

TErgebnisModel::TErgebnisModel(QObject* AParent) : QAbstractListModel(AParent) {}

void TErgebnisModel::SetRows(TDatensatzDynArray AList, TIndexList AIndex) {
    beginResetModel();
    FList = std::move(AList);
    FIndex = std::move(AIndex);
    FRows.reset();
    FTexts.clear();
    endResetModel();
}

void TErgebnisModel::Clear() {
    // An empty model sends no reset. Once the rows have been written out, the reset runs even with
    // no rows left, because patched texts may still be held.
    if (Count() == 0 && !FRows)
        return;
    SetRows(TDatensatzDynArray(), TIndexList());
}

int TErgebnisModel::Count() const {
    return FRows ? static_cast<int>(FRows->size()) : FIndex.size();
}

QString TErgebnisModel::Text(int ARow) const {
    if (ARow < 0 || ARow >= Count())
        return QString();
    const std::int32_t code = FRows ? (*FRows)[static_cast<std::size_t>(ARow)] : FIndex[ARow];
    // Code -1 stands for FTexts[0], code -3 for FTexts[2].
    if (code < 0)
        return FTexts[static_cast<std::size_t>(-1 - code)];
    std::string room;
    const std::string_view text = FList.textCaseSensitive(code, room);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void TErgebnisModel::materialize() {
    // Neither the count nor a text changes here, so no model signal is needed.
    if (FRows)
        return;
    std::vector<std::int32_t> rows(static_cast<std::size_t>(FIndex.size()));
    for (std::int32_t i = 0; i < FIndex.size(); ++i)
        rows[static_cast<std::size_t>(i)] = FIndex[i];
    FRows = std::move(rows);
}

void TErgebnisModel::SetText(int ARow, const QString& AText) {
    if (ARow < 0 || ARow >= Count())
        return;
    materialize();
    // Pushed first, so that minus the new size is its code: the third patch gets -3. A replaced
    // text stays in FTexts, since erasing it would shift the positions that other codes refer to.
    FTexts.push_back(AText);
    (*FRows)[static_cast<std::size_t>(ARow)] = -static_cast<std::int32_t>(FTexts.size());
    const QModelIndex changed = index(ARow);
    emit dataChanged(changed, changed);
}

void TErgebnisModel::AppendText(const QString& AText) {
    materialize();
    // Taken before the push: beginInsertRows() wants the position the new line will have.
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    FTexts.push_back(AText);
    FRows->push_back(-static_cast<std::int32_t>(FTexts.size()));
    endInsertRows();
}

void TErgebnisModel::RemoveLine(int ARow) {
    if (ARow < 0 || ARow >= Count())
        return;
    materialize();
    beginRemoveRows(QModelIndex(), ARow, ARow);
    FRows->erase(FRows->begin() + ARow);
    endRemoveRows();
}

int TErgebnisModel::rowCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : Count();
}

QVariant TErgebnisModel::headerData(int, Qt::Orientation, int) const {
    return {};
}

QVariant TErgebnisModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid() || AIndex.column() != 0)
        return QVariant();
    if (ARole == Qt::DisplayRole || ARole == Qt::AccessibleTextRole)
        return Text(AIndex.row());
    return QVariant();
}

} // namespace Kelvaro
