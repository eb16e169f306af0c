#pragma once

#include <QAccessibleWidget>
#include <QString>

// What the program's text fields tell a screen reader have in common: they are found as
// text and as editable text, one selection is added by setting it, and inserting and
// deleting are replacing. The field's own description gives the rest.
namespace Kelvaro {

class TAccessibleTextWidget : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit TAccessibleTextWidget(QWidget* AWidget)
        : QAccessibleWidget(AWidget, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType AType) override {
        if (AType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (AType == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(AType);
    }

    void addSelection(int AStart, int AEnd) override { setSelection(0, AStart, AEnd); }
    void deleteText(int AStart, int AEnd) override { replaceText(AStart, AEnd, QString()); }
    void insertText(int AOffset, const QString& AText) override {
        replaceText(AOffset, AOffset, AText);
    }
};

} // namespace Kelvaro
