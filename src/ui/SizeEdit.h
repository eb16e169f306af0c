#pragma once

#include <QLineEdit>

// The font dialog's size field.
namespace Kelvaro {

// Digits only, at most two. Nothing can be pasted into it (a paste beeps); Up and Down
// step the arrows beside it.
class TSizeEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TSizeEdit(QWidget* AParent);

signals:
    void PasteRefused();
    void Stepped(int AStep);

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
};

} // namespace Kelvaro
