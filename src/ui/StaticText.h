#pragma once

#include <QLabel>

// A static text the user can tab to (the title and the status line): a label that takes
// the focus and shows that it has it, as every other control does.
namespace Kelvaro {

class TStaticText : public QLabel {
    Q_OBJECT

public:
    explicit TStaticText(QWidget* AParent = nullptr);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

} // namespace Kelvaro
