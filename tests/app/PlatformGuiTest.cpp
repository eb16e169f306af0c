/*
 * Runs the window and measuring helpers against real widgets, with a main of its own because
 * widgets need a QApplication first. The tests of the foreground wait until the window system has
 * activated a window before they go on. Sizes are compared with each other and not with fixed
 * pixel counts, since those depend on the installed fonts.
 */
#include "AppTestSupport.h"
#include "app/ZqUtils.h"
#include "app/gui/ZqUtilsGui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Kelvaro;

TEST(ForceForegroundWindow, RestoresRaisesAndActivates) {
    QWidget main;
    main.setWindowTitle("Haupt");
    QWidget other;
    other.setWindowTitle("Anderes");
    main.show();
    other.show();
    other.activateWindow();
    // Activation arrives through events. Without the wait main might still be active, and the
    // check below would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));

    EXPECT_TRUE(ForceForegroundWindow(&main));
    EXPECT_TRUE(main.isActiveWindow());

    // Now main is minimized and behind the other window, so the call has to restore it as well as
    // activate it.
    main.showMinimized();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));
    // A child widget stands for its window.
    QLabel child("x", &main);
    EXPECT_TRUE(ForceForegroundWindow(&child));
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(main.isActiveWindow());

    EXPECT_TRUE(ForceForegroundWindow(&main)) << "already in front";
    EXPECT_FALSE(ForceForegroundWindow(nullptr));
}

TEST(ControlHeight, AddsTheMarginOfTheControlsKind) {
    QFont font("Arial");
    font.setPointSize(12);
    QLabel label;
    // A label adds no margin, so h is the bare height for this font and the base for the table
    // below.
    const int h = ControlHeight(font, &label);
    EXPECT_GT(h, 0);

    QLineEdit edit;
    QPlainTextEdit text;
    QSpinBox spin;
    QPushButton button;
    QStatusBar status;
    QCheckBox check;
    QListView list;
    QComboBox combo;
    // The margin is added to h: were h 20, a button would give 32 and a status bar 26. Lists,
    // combo boxes and a null control get h alone.
    const struct {
        const char* Kind;
        const QWidget* Control;
        int Margin;
    } cases[] = {
        {"edit", &edit, 8},      {"text", &text, 8},         {"spin box", &spin, 8},
        {"button", &button, 12}, {"status bar", &status, 6}, {"check box", &check, 8},
        {"list", &list, 0},      {"combo box", &combo, 0},   {"none", nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlHeight(font, c.Control), h + c.Margin) << c.Kind;

    QFont big = font;
    big.setPointSize(24);
    EXPECT_GT(ControlHeight(big, &label), h);
}

TEST(TextWidth, MeasuresTheTextAndOneBlank) {
    QFont font("Arial");
    font.setPointSize(12);
    const int blank = TextWidth(font, "");
    EXPECT_GT(blank, 0) << "an empty text is one blank wide";
    EXPECT_LT(blank, TextWidth(font, "M"));
    EXPECT_LT(TextWidth(font, "M"), TextWidth(font, "MM"));
    // Plain text: neither accelerator marks nor markup are interpreted.
    EXPECT_GT(TextWidth(font, "S&chließen"), TextWidth(font, "Schließen"));
    // Read as markup this would be an empty text and just one blank wide.
    EXPECT_GT(TextWidth(font, "<b></b>"), blank);
    QFont big = font;
    big.setPointSize(24);
    EXPECT_GT(TextWidth(big, "Abbrechen"), TextWidth(font, "Abbrechen"));
}

TEST(PublishWindowCaption, FollowsTheWindowTitleForItsLifetime) {
    TestUserFolders folders;
    const QString title = "Kelvaro V1.0";
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("Kelvaro wird gestartet");
    PublishWindowCaption(window.get());
    PublishWindowCaption(window.get()); // once is enough
    // The caption published so far does not contain the title.
    EXPECT_FALSE(FindWindowByTitle(title).has_value());

    window->setWindowTitle("Telefon - Kelvaro V1.0");
    // The title is only the end of the new caption, which is enough for a match.
    const auto found = FindWindowByTitle(title);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Pid, ::getpid());
    EXPECT_EQ(found->Caption, "Telefon - Kelvaro V1.0");
    // Publishing twice must leave a single file for the window.
    EXPECT_EQ(QDir(folders.runtime() + "kelvaro-windows").entryList(QDir::Files).size(), 1);

    window.reset();
    EXPECT_FALSE(FindWindowByTitle(title).has_value());
}

int main(int argc, char** argv) {
    // Test discovery runs the program without the test environment; it needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform while this object is constructed, so the variable has to be set
    // before. Qt also takes its own arguments out of argv here, before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
