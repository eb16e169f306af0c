/*
 * Describes line edits to screen readers through Qt's accessibility interface.
 * InstallLineEditAccessible registers a factory, which Qt calls when it needs the description of
 * an object and which answers for line edits alone. Queries for the text, its length and its
 * character rectangles go through shownText, so they agree with each other and with what is on the
 * screen, while replaceText works on the field's real text.
 */
#include "ui/LineEditAccessible.h"

#include "ui/AccessibleTextWidget.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace Kelvaro {
namespace {

class TLineEditAccessible : public TAccessibleTextWidget {
public:
    explicit TLineEditAccessible(QLineEdit* AEdit) : TAccessibleTextWidget(AEdit) {}

    QString text(QAccessible::Text AText) const override {
        if (AText == QAccessible::Value)
            return shownText();
        return QAccessibleWidget::text(AText);
    }

    void setText(QAccessible::Text AText, const QString& AValue) override {
        // A read-only field does not take a new value; the call goes to the base class instead, as
        // do the other kinds of text.
        if (AText == QAccessible::Value && !edit()->isReadOnly())
            edit()->setText(AValue);
        else
            QAccessibleWidget::setText(AText, AValue);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.selectableText = true;
        // Every echo mode but Normal counts as a password field, the same test by which shownText
        // chooses what to reveal.
        s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        return s;
    }

    // ---- text ----

    QString attributes(int AOffset, int* AStart, int* AEnd) const override {
        // One run over the whole text: a line edit has no formatting of its own.
        const int count = characterCount();
        // The offset behind the last character is accepted, since the cursor can stand there: in
        // "müller" each offset from 0 to 6 gives the run 0 to 6, and 7 gives -1 and -1.
        if (AOffset < 0 || AOffset > count) {
            *AStart = *AEnd = -1;
            return QString();
        }
        *AStart = 0;
        *AEnd = count;
        return QString();
    }

    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int APosition) override { edit()->setCursorPosition(APosition); }
    int characterCount() const override { return static_cast<int>(shownText().size()); }

    QRect characterRect(int AOffset) const override {
        const QString shown = shownText();
        // Unlike in attributes, the offset behind the last character is refused here, as there is
        // no character to measure.
        if (AOffset < 0 || AOffset >= shown.size())
            return QRect();
        const QRect contents = contentsRect();
        const QFontMetrics metrics = edit()->fontMetrics();
        const int left = contents.left() + metrics.horizontalAdvance(shown.left(AOffset));
        const int width = metrics.horizontalAdvance(shown.at(AOffset));
        const QRect local(left, contents.top(), width, contents.height());
        // The interface wants screen coordinates, so the corner is mapped and the size kept.
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }

    int offsetAtPoint(const QPoint& APoint) const override {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(APoint));
    }

    void selection(int AIndex, int* AStart, int* AEnd) const override {
        *AStart = *AEnd = -1;
        // A line edit has at most one selection, so index 0 is the only one; otherwise both ends
        // stay -1.
        if (AIndex != 0 || !edit()->hasSelectedText())
            return;
        *AStart = edit()->selectionStart();
        *AEnd = edit()->selectionEnd();
    }

    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }

    void removeSelection(int AIndex) override {
        if (AIndex == 0)
            edit()->deselect();
    }

    void setSelection(int AIndex, int AStart, int AEnd) override {
        // The interface gives an end that is not included, QLineEdit wants a length: 2 to 5
        // becomes start 2, length 3.
        if (AIndex == 0)
            edit()->setSelection(AStart, AEnd - AStart);
    }

    QString text(int AStart, int AEnd) const override {
        const QString shown = shownText();
        // A range that does not fit gives an empty string, not a shortened piece. AEnd is not
        // included: 1 to 4 in "müller" gives "üll".
        if (AStart < 0 || AEnd > shown.size() || AStart > AEnd)
            return QString();
        return shown.mid(AStart, AEnd - AStart);
    }

    void scrollToSubstring(int AStart, int AEnd) override {
        // Moving the cursor to the end and back brings the whole piece into view.
        edit()->setCursorPosition(AEnd);
        // Coming last, this leaves the user's cursor at the start of the piece.
        edit()->setCursorPosition(AStart);
    }

    // ---- editing ----

    void replaceText(int AStart, int AEnd, const QString& AText) override {
        // The range is checked against the real text, because that is what gets changed; a field
        // without echo shows nothing and still has text.
        if (edit()->isReadOnly() || AStart < 0 || AEnd > edit()->text().size() || AStart > AEnd)
            return;
        QString changed = edit()->text();
        changed.replace(AStart, AEnd - AStart, AText);
        // This puts the cursor at the end of the field, so the next line moves it behind the new
        // piece: replacing 1 to 3 with "abc" leaves it at 4.
        edit()->setText(changed);
        edit()->setCursorPosition(AStart + static_cast<int>(AText.size()));
    }

private:
    // The cast holds because the constructor accepts nothing but a QLineEdit.
    QLineEdit* edit() const { return static_cast<QLineEdit*>(object()); }

    // What the field shows: for a password field its bullets, never the secret.
    QString shownText() const {
        return edit()->echoMode() == QLineEdit::Normal ? edit()->text() : edit()->displayText();
    }

    // The text area in the widget's own coordinates. QLineEdit keeps its initStyleOption
    // protected, so the option is filled in here before the style is asked.
    QRect contentsRect() const {
        QStyleOptionFrame option;
        option.initFrom(edit());
        option.lineWidth = edit()->hasFrame() ? 1 : 0;
        QRect r = edit()->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit());
        const QMargins margins = edit()->textMargins();
        return r.marginsRemoved(margins);
    }
};

QAccessibleInterface* lineEditAccessible(const QString& AClassName, QObject* AObject) {
    // Qt tries the names of an object's base classes too, so a subclass of QLineEdit also gets
    // here. Qt takes over the new interface; nullptr lets it ask elsewhere.
    if (AClassName == QLatin1String("QLineEdit"))
        if (auto* edit = qobject_cast<QLineEdit*>(AObject))
            return new TLineEditAccessible(edit);
    return nullptr;
}

} // namespace

void InstallLineEditAccessible() {
    // The initialiser of a static local runs once, so further calls register nothing.
    static const bool installed = [] {
        QAccessible::installFactory(lineEditAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace Kelvaro
