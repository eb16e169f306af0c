#pragma once

#include <QLineEdit>

namespace Kelvaro {

// A text field that keeps its caret where it is when the user tabs into it, instead of
// selecting the whole text.
class TCaretKeepingEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* AEvent) override;
};

} // namespace Kelvaro
