/*
 * Checks the texts and answers of the German message boxes by opening a real modal box, reading
 * its buttons and clicking one of them.
 */
#include "UiTestSupport.h"

#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Kelvaro;

namespace {

// Reads the buttons of the modal box that the call opens, then presses the one with
// the given text (without "&").
QStringList answerBox(const std::function<void()>& open, const QString& press) {
    QStringList texts;
    DriveModal(open, [&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            // The "&" marks the keyboard shortcut; removing it lets "&Ja" match "Ja" whichever
            // letter carries the mark.
            texts << b->text().remove(u'&');
            if (texts.last() == press)
                pressed = b;
        }
        ASSERT_NE(pressed, nullptr) << press;
        // The click waits until the loop is done, so the list holds the texts of all buttons
        // before the box closes.
        pressed->click();
    });
    return texts;
}

} // namespace

TEST(MessageBoxes, ButtonsAreGerman) {
    TMessageBoxes& boxes = DefaultMessageBoxes();
    bool answer = false;
    QStringList buttons = answerBox(
        [&] { answer = boxes.Confirm(nullptr, "Soll das Programm geschlossen werden?"); }, "Nein");
    // Button order follows the platform's dialog layout, so the texts are sorted before comparing.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Ja", "Nein"}));
    EXPECT_FALSE(answer);
    answerBox([&] { answer = boxes.WarningQuestion(nullptr, "Trotzdem?"); }, "Ja");
    EXPECT_TRUE(answer);
    EXPECT_EQ(
        answerBox([&] { boxes.Error(nullptr, "Fehler beim Laden der Einstellungen!"); }, "OK"),
        QStringList({"OK"}));
}
