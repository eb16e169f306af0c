#pragma once

#include <QLineEdit>

// The font dialog's preview line.
namespace Kelvaro {

// A line whose text entering it selects nothing (the dialog makes it read-only).
class TPreviewEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* AEvent) override;
};

} // namespace Kelvaro
