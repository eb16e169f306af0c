#pragma once

#include <QAbstractListModel>
#include <QString>

#include <functional>

// The lines of the data file chooser's list: one per data file of the data folder, in its
// order, so that line i is data file i. The line of the data file that was current when
// the chooser opened carries the "*" marker.
namespace Kelvaro {

class TDaten;

class TTxtFilesModel : public QAbstractListModel {
    Q_OBJECT

public:
    TTxtFilesModel(const TDaten& ADaten, QObject* AParent = nullptr);

    int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;

    // Runs AChange, which changes the data folder's list, and shows the list anew.
    void Change(const std::function<void()>& AChange);
    // The same in two halves: before and after the list changes.
    void BeginChange() { beginResetModel(); }
    void EndChange() { endResetModel(); }
    // The data file with full path AFilename (compared ignoring the case of A to Z) is
    // marked; an empty name marks none. Called within Change.
    void SetMarked(const QString& AFilename) { FMarked = AFilename; }
    // The marked line, -1 when no line is marked.
    int MarkedRow() const;
    const QString& Marked() const { return FMarked; }

private:
    const TDaten& FDaten;
    QString FMarked;
};

} // namespace Kelvaro
