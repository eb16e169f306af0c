#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

// The installed fonts as the lines of the font dialog's list.
namespace Kelvaro {

// The fonts' names as the lines of the font list, the current font marked with "*". One
// model over a list of names: the view asks only for the lines it shows.
class TFontListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The list's one column, and the mark in front of the current font (and colours).
    static inline const QString Column = QStringLiteral("Schriftart");
    static inline const QString CurrentMark = QStringLiteral("*");

    using QAbstractTableModel::QAbstractTableModel;

    void SetFonts(const QStringList& AFaces, int AMarked);
    QString Face(int ARow) const { return FFaces.value(ARow); }
    QString Line(int ARow) const;
    int Marked() const { return FMarked; }

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

private:
    QStringList FFaces;
    int FMarked = -1;
};

} // namespace Kelvaro
