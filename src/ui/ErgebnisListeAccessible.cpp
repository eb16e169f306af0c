#include "ui/ErgebnisListeAccessible.h"

#include "ui/ErgebnisListe.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWindow>

namespace Kelvaro {
namespace {

// One line of the list: its text, place and state are read from the view when asked,
// so a line interface stays right while the list is filled anew.
class TErgebnisZeileAccessible : public QAccessibleInterface {
public:
    TErgebnisZeileAccessible(TErgebnisListe* AList, int ARow) : FList(AList), FRow(ARow) {}

    bool isValid() const override {
        return FList && FList->model() && FRow < FList->model()->rowCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FList ? FList->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return FList ? QAccessible::queryAccessibleInterface(FList.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text AText) const override {
        if (AText != QAccessible::Name || !isValid())
            return {};
        return Index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect place = FList->visualRect(Index());
        return QRect(FList->viewport()->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QModelIndex index = Index();
        s.selectable = true;
        s.focusable = true;
        s.selected = FList->selectionModel() && FList->selectionModel()->isSelected(index);
        s.focused = FList->hasFocus() && FList->currentIndex() == index;
        if (!FList->viewport()->rect().intersects(FList->visualRect(index)))
            s.offscreen = true;
        return s;
    }

    int Row() const { return FRow; }
    const TErgebnisListe* List() const { return FList.data(); }

private:
    QModelIndex Index() const { return FList->model()->index(FRow, 0); }

    QPointer<TErgebnisListe> FList;
    int FRow;
};

class TErgebnisListeAccessible : public QAccessibleWidget {
public:
    explicit TErgebnisListeAccessible(TErgebnisListe* AList)
        : QAccessibleWidget(AList, QAccessible::List) {}
    ~TErgebnisListeAccessible() override {
        for (const QAccessible::Id id : std::as_const(FLines))
            QAccessible::deleteAccessibleInterface(id);
    }
    TErgebnisListeAccessible(const TErgebnisListeAccessible&) = delete;
    TErgebnisListeAccessible& operator=(const TErgebnisListeAccessible&) = delete;

    // The view names a line to the accessibility layer (focus, selection) by its place in
    // a table with a header row and a header column, hidden or not; the list keeps those
    // places, and the header places are empty.
    int childCount() const override { return (Lines() + 1) * Places(); }
    // A line's interface is made when a reader first asks for it and kept for the list's
    // life: the bridges refer to it by its identity.
    QAccessibleInterface* child(int AIndex) const override {
        const int row = AIndex / Places() - 1;
        if (AIndex < 0 || AIndex % Places() != 1 || row < 0 || row >= Lines())
            return nullptr;
        if (const auto known = FLines.constFind(row); known != FLines.cend())
            return QAccessible::accessibleInterface(*known);
        auto* line = new TErgebnisZeileAccessible(List(), row);
        FLines.insert(row, QAccessible::registerAccessibleInterface(line));
        return line;
    }
    int indexOfChild(const QAccessibleInterface* AChild) const override {
        const auto* line = dynamic_cast<const TErgebnisZeileAccessible*>(AChild);
        return line && line->List() == List() ? PlaceOf(line->Row()) : -1;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = List()->currentIndex();
        return List()->hasFocus() && current.isValid() ? child(PlaceOf(current.row())) : nullptr;
    }
    QAccessibleInterface* childAt(int AX, int AY) const override {
        const QModelIndex index =
            List()->indexAt(List()->viewport()->mapFromGlobal(QPoint(AX, AY)));
        return index.isValid() ? child(PlaceOf(index.row())) : nullptr;
    }

private:
    TErgebnisListe* List() const { return static_cast<TErgebnisListe*>(widget()); }
    int Lines() const { return List()->model() ? List()->model()->rowCount() : 0; }
    // Places in a row of the view's table: the header column and the list's one column.
    static constexpr int Places() { return 2; }
    static constexpr int PlaceOf(int ARow) { return (ARow + 1) * Places() + 1; }

    mutable QHash<int, QAccessible::Id> FLines;
};

QAccessibleInterface* ergebnisListeAccessible(const QString& AClassName, QObject* AObject) {
    if (AClassName == QLatin1String(TErgebnisListe::staticMetaObject.className()))
        if (auto* list = qobject_cast<TErgebnisListe*>(AObject))
            return new TErgebnisListeAccessible(list);
    return nullptr;
}

} // namespace

void InstallErgebnisListeAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(ergebnisListeAccessible);
        return true;
    }();
    (void)installed;
}

QAccessibleInterface* NewErgebnisListeAccessible(TErgebnisListe* AList) {
    return new TErgebnisListeAccessible(AList);
}

} // namespace Kelvaro
