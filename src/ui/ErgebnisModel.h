#pragma once

#include "data/DatenHelperC.h"
#include "search/SuchThreadC.h"

#include <QAbstractListModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The lines of the result list. A fill hands over an entry array and the positions to
// show (a search's index list); the model keeps both as they are and produces a line's
// text only when the view asks for it, so showing a million entries costs no copying.
// Commands that change single lines (an edited entry, a new one) patch texts in; only
// then are the rows written out one by one.
namespace Kelvaro {

class TErgebnisModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TErgebnisModel(QObject* AParent = nullptr);

    // Shows the entries of AList at the positions of AIndex, in that order.
    void SetRows(TDatensatzDynArray AList, TIndexList AIndex);
    void Clear();

    int Count() const;
    QString Text(int ARow) const;

    // Replaces the text of line ARow.
    void SetText(int ARow, const QString& AText);
    // Adds a line at the end.
    void AppendText(const QString& AText);
    // Removes line ARow.
    void RemoveLine(int ARow);

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    // The list shows no headers, and a screen reader must not name them: a hidden header
    // still counts for Qt's table, and its default text (the row number) went to braille.
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

private:
    // Turns the rows into one explicit list: an entry position (>= 0) or a patched
    // text (-1 - its position in FTexts).
    void materialize();

    TDatensatzDynArray FList;
    TIndexList FIndex;
    std::optional<std::vector<std::int32_t>> FRows;
    std::vector<QString> FTexts;
};

} // namespace Kelvaro
