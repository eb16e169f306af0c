#pragma once

#include <QWidget>

#include <algorithm>

class QStyleOptionSpinBox;

// The arrows beside the font dialog's size field.
namespace Kelvaro {

// A position within a range, stepped by a click on the upper or lower half. They take no
// focus; the size field's Up and Down keys step them too.
class TUpDown : public QWidget {
    Q_OBJECT

public:
    TUpDown(int AMin, int AMax, QWidget* AParent);

    int Position() const { return FPosition; }
    int Bound(int AValue) const { return std::clamp(AValue, FMin, FMax); }
    void SetPosition(int AValue);

    QSize sizeHint() const override;

signals:
    void Stepped(int AStep);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QStyleOptionSpinBox optionNow() const;

    const int FMin, FMax;
    int FPosition = 0;
    bool FPressed = false;
    bool FPressedUp = false;
};

} // namespace Kelvaro
