/*
 * Tests the font and colour dialog in three layers: the colour table TColors, the arithmetic of
 * ComputeBackFontLayout, and the live TBackFontDlg. The dialog tests share BackFontDlgTest, whose
 * Run opens the dialog modally, lets a lambda work on it with keys and clicks, and returns a
 * TOutcome copied before the dialog is destroyed. The lambda has to close the dialog, since exec
 * returns only then. Speech, questions and beeps are read from the fixture's F, where answers are
 * also set beforehand. Colours go in and out as integers in blue-green-red order.
 */
#include "UiTestSupport.h"

#include "ui/BackFontDlg.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace Kelvaro;

// A colour is written 0xBBGGRR, so 0xF0CAA6, Himmelblau, has red A6, green CA and blue F0. The
// order of the table matters beyond this test: the dialog tests choose combo box lines by these
// indexes.
TEST(Colors, TableOrderNamesAndBlueGreenRedValues) {
    const TColors colors;
    ASSERT_EQ(colors.Count(), 17);
    QStringList names, back;
    colors.FillStringList(names, false);
    back << "stays not";
    colors.FillStringList(back, true);
    ASSERT_EQ(names.size(), 17);
    ASSERT_EQ(back.size(), 17) << "the list is cleared first";
    EXPECT_EQ(names.front(), "Schwarz");
    EXPECT_EQ(names.back(), "Braun");
    EXPECT_EQ(back[1], QString::fromUtf8("Weiß (Hintergrund)"));

    const struct {
        std::int32_t color;
        bool found;
        int index;
        const char* name;
    } cases[] = {
        {0x0000FF, true, 12, "Rot"},   {0xFF0000, true, 3, "Blau"},
        {0x00FFFF, true, 2, "Gelb"},   {0xF0CAA6, true, 5, "Himmelblau"},
        {0x000080, true, 16, "Braun"}, {0x123456, false, 0, ""},
        {-2147483643, false, 0, ""}, // a system colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        // The start values are no table entry, so a match has to fill in all three fields, and
        // after a miss the old name shows that it was left alone.
        TColorName found{-1, -1, "unverändert"};
        EXPECT_EQ(colors.FindColor(c.color, found), c.found);
        if (c.found) {
            EXPECT_EQ(found.Index, c.index);
            EXPECT_EQ(found.Color, c.color);
            EXPECT_EQ(found.Name, QString::fromUtf8(c.name));
            EXPECT_EQ(names[c.index], found.Name);
        } else {
            EXPECT_EQ(found.Name, QString::fromUtf8("unverändert"));
        }
    }
    // An index outside 0 to 16 falls back to the first entry; 17 is the first one past the end.
    for (const int outside : {-1, 17, 1000})
        EXPECT_EQ(colors.Get(outside).Name, "Schwarz") << outside;
    EXPECT_EQ(colors.Get(16).Color, 0x000080);
}

TEST(BackFontLayout, ListLeftFieldsRightPreviewRoomAndButtonsBelowCentred) {
    TBackFontMetrics m;
    m.Screen = QRect(0, 0, 1000, 800);
    m.ListWidth = 200;
    m.ButtonWidth = 100;
    m.ButtonHeight = 30;
    m.EditHeight = 24;
    m.SizeWidth = 30;
    m.SizeLabelWidth = 120;
    m.UpDownWidth = 16;
    m.CheckWidth = 60;
    m.CheckHeight = 24;
    m.ComboHeight = 26;
    const TBackFontLayout l = ComputeBackFontLayout(m);
    // The expected numbers follow from margins of 10 and gaps of 20 between rows. The size row is
    // at 10 + (180 - 24) / 3 = 62, and the combo boxes come at 62 + 24 + 20 = 106 and 106 + 26 +
    // 20 = 152.
    EXPECT_EQ(l.LvFonts, QRect(10, 10, 200, 180)); // six buttons high
    EXPECT_EQ(l.SizeLabel, QRect(220, 62, 120, 24));
    EXPECT_EQ(l.LeSize, QRect(345, 62, 30, 24)); // a third down the list
    EXPECT_EQ(l.UpDown1, QRect(375, 62, 16, 24));
    EXPECT_EQ(l.CbBold, QRect(401, 62, 60, 24));
    // The check box ends the right-hand column at 401 + 60 = 461. The combo boxes and the test
    // field stretch to that edge: 461 - 220 = 241 and 461 - 10 = 451.
    EXPECT_EQ(l.CoBoColors, QRect(220, 106, 241, 26));
    EXPECT_EQ(l.CoBoBackColors, QRect(220, 152, 241, 26));
    EXPECT_EQ(l.EditTest, QRect(10, 210, 451, 24));
    EXPECT_EQ(l.PreviewRoom, 120); // five lines
    // The buttons are at 210 + 120 + 20 = 350. A client width of 461 + 10 = 471 leaves 271 beside
    // two buttons, which makes three gaps of 90, rounded down; the second button starts at 90 +
    // 100 + 90 = 280.
    EXPECT_EQ(l.Btn1OK, QRect(90, 350, 100, 30));
    EXPECT_EQ(l.Btn2Cancel, QRect(280, 350, 100, 30));

    // The window is centred with its frame, and the client area lies inside that. Without a frame,
    // (1000 - 471) / 2 is 264 rounded down, and the expected left is one less, 263. With the frame
    // the outer width is 475: (1280 - 475) / 2 gives 402, one less is 401, and the frame's 2 makes
    // 403. A screen that is too small leaves the size as it is and puts the corner at the screen's
    // corner, not at a negative position.
    const struct {
        const char* name;
        QRect screen;
        QMargins frame;
        QRect client;
    } placements[] = {
        {"no frame", QRect(0, 0, 1000, 800), QMargins(), QRect(263, 204, 471, 390)},
        {"framed, below a panel", QRect(0, 40, 1280, 984), QMargins(2, 24, 2, 2),
         QRect(403, 347, 471, 390)},
        {"larger than the screen: at its top left", QRect(0, 0, 300, 200), QMargins(),
         QRect(0, 0, 471, 390)},
    };
    for (const auto& p : placements) {
        SCOPED_TRACE(p.name);
        // Only Screen and Frame change from case to case, so the client area stays 471 by 390.
        m.Screen = p.screen;
        m.Frame = p.frame;
        EXPECT_EQ(ComputeBackFontLayout(m).Client, p.client);
    }
}

namespace {

// The installed fonts in the order the dialog lists them.
QStringList InstalledFaces() {
    QStringList faces = QFontDatabase::families();
    // Private families have to go, or the count would differ from that of the dialog's list.
    faces.removeIf([](const QString& face) { return QFontDatabase::isPrivateFamily(face); });
    // Stable, so that faces differing only in case keep the order of the font database.
    std::stable_sort(faces.begin(), faces.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return faces;
}

constexpr std::int32_t Black = 0x000000;
constexpr std::int32_t White = 0xFFFFFF;
// As 32 bits this is 0x80000005. The top bit makes it negative, so it cannot equal a
// blue-green-red value and the colour table does not find it.
constexpr std::int32_t SystemWindow = -2147483643;     // the window background
constexpr std::int32_t SystemWindowText = -2147483640; // the window text

// The text as it appears in F.Boxes.Shown, with the kind of box in front of the question.
const QString IdenticalQuestion = QString::fromUtf8(
    "Confirm: Schriftfarbe und Hintergrundfarbe sind identisch!\r\nSoll trotzdem fortgesetzt "
    "werden?");

// The -1 values mean that nothing was copied yet: QDialog's own results are 0 for Rejected and 1
// for Accepted, and -1 is no colour of the table.
struct TOutcome {
    int Result = -1;
    QFont Font;
    std::int32_t FontColor = -1;
    std::int32_t BackColor = -1;
};

class BackFontDlgTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The search for a face starts at the
    // second one, so the size is checked before it, and the iterator is checked before it is read.
    void SetUp() override {
        F.Tolk.Load();
        Owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
        Faces = InstalledFaces();
        ASSERT_GE(Faces.size(), 2) << "the tests need two installed fonts";
        // Not the first line, which is chosen when nothing matches; and a face without a
        // foundry, whose name the font database may still qualify differently later.
        const auto plain = std::find_if(Faces.cbegin() + 1, Faces.cend(),
                                        [](const QString& face) { return !face.contains('['); });
        ASSERT_NE(plain, Faces.cend());
        Installed = *plain;
    }

    // The dialog gets the fixture's own services, which is why F.Said and F.Boxes show what it
    // spoke and asked.
    TDialogEnv Env() {
        return TDialogEnv{&Owner, TDialogLook{QFont(), Qt::black, Qt::white},
                          TUiServices{F.Tolk, F.Player, F.Boxes}};
    }

    QFont MainFont(int ASize = 12, bool ABold = true) const {
        QFont font(Installed, ASize);
        font.setBold(ABold);
        return font;
    }

    // Opens the dialog, lets AAct work on it once it is active and its font list has the
    // focus, and returns the modal result and what the dialog gives back.
    TOutcome Run(std::int32_t ABack, const QFont& AFont, std::int32_t AFontColor,
                 const std::function<void(TBackFontDlg&)>& AAct) {
        TOutcome o;
        // The first function blocks in exec while the second works on the open dialog. The results
        // have to be copied between the return of exec and the end of the block, where the dialog
        // is destroyed; they are read after a cancel as well.
        DriveModal(
            [&] {
                TBackFontDlg dialog(Env(), ABack, AFont, AFontColor);
                o.Result = dialog.exec();
                o.Font = dialog.NewFont();
                o.FontColor = dialog.NewFontColor();
                o.BackColor = dialog.NewBackColor();
            },
            [&](QWidget* dialog) {
                // A widget has the keyboard focus only in the active window, so activation comes
                // before the wait for the focus.
                dialog->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                auto& d = *qobject_cast<TBackFontDlg*>(dialog);
                // Without this wait the late focus change could take the keys away from a field
                // that AAct has just chosen. EXPECT and not ASSERT, because an early return would
                // skip AAct, which closes the dialog.
                EXPECT_TRUE(WaitFor([&] { return Fonts(d)->hasFocus(); }))
                    << "the font list takes the focus after the dialog has come up";
                AAct(d);
            });
        return o;
    }

    static QTableView* Fonts(TBackFontDlg& d) { return Child<QTableView>(d, "LvFonts"); }
    static QLineEdit* Size(TBackFontDlg& d) { return Child<QLineEdit>(d, "LeSize"); }
    static QComboBox* Combo(TBackFontDlg& d, const char* name) { return Child<QComboBox>(d, name); }
    static QPushButton* Ok(TBackFontDlg& d) { return Child<QPushButton>(d, "Btn1OK"); }
    // With no line or several lines selected the result is a text such as "(0 lines)", so a failed
    // comparison shows the number.
    static QString SelectedLine(TBackFontDlg& d) {
        const QModelIndexList rows = Fonts(d)->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().data().toString()
                                : QString("(%1 lines)").arg(rows.size());
    }
    static QString FirstLine(TBackFontDlg& d) {
        return Fonts(d)->model()->index(0, 0).data().toString();
    }
    // What a reader says a control is called: the label it is labelled by, else its name.
    static QString SpokenName(QWidget* AControl) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(AControl);
        const auto labels = a->relations(QAccessible::Label);
        return labels.isEmpty() ? a->text(QAccessible::Name)
                                : labels.front().first->text(QAccessible::Name);
    }
    // A star in front of a line marks the font the dialog was opened with.
    static int MarkedLines(TBackFontDlg& d) {
        const QAbstractItemModel* model = Fonts(d)->model();
        int marked = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            marked += model->index(row, 0).data().toString().startsWith('*') ? 1 : 0;
        return marked;
    }
    // Sends keys and does not call setText, so the field's limits on typing apply. Backspace
    // empties the field first, which is all that happens for an empty AText.
    static void Type(QLineEdit* AField, const QString& AText) {
        AField->setFocus(Qt::TabFocusReason);
        AField->selectAll();
        QTest::keyClick(AField, Qt::Key_Backspace);
        QTest::keyClicks(AField, AText);
    }

    UiFixture F;
    QWidget Owner;
    QStringList Faces;
    QString Installed;
};

} // namespace

TEST_F(BackFontDlgTest, ShowsTheCurrentFontAndColoursMarked) {
    const TOutcome o = Run(White, MainFont(12, true), Black, [&](TBackFontDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Schrifteinstellungen");
        EXPECT_EQ(d.accessibleName(), "Schrifteinstellungen");
        EXPECT_EQ(Size(d)->text(), "12");
        EXPECT_TRUE(Child<QCheckBox>(d, "CbBold")->isChecked());
        EXPECT_EQ(Combo(d, "CoBoColors")->currentText(), "*Schwarz");
        EXPECT_EQ(Combo(d, "CoBoBackColors")->currentText(),
                  QString::fromUtf8("*Weiß (Hintergrund)"));
        EXPECT_EQ(Combo(d, "CoBoBackColors")->itemText(0), "Schwarz (Hintergrund)");
        EXPECT_EQ(SelectedLine(d), "*" + Installed);
        EXPECT_EQ(MarkedLines(d), 1);
        EXPECT_EQ(Fonts(d)->model()->rowCount(), Faces.size());
        EXPECT_EQ(Fonts(d)->model()->headerData(0, Qt::Horizontal).toString(), "Schriftart");
        // The & stands before the shortcut letter, as Qt writes it; it is part of text() though
        // the screen shows an underline at most.
        EXPECT_EQ(Child<QLabel>(d, "LeSizeLabel")->text(),
                  QString::fromUtf8("Schrift&größe (5-35):"));
        EXPECT_EQ(Child<QLineEdit>(d, "EditTest")->text(),
                  "Das ist eine Vorschau, wie der Text aussehen wird.");
        EXPECT_EQ(Ok(d)->text(), "O&K");
        EXPECT_EQ(Child<QPushButton>(d, "Btn2Cancel")->text(), "&Abbrechen");
        EXPECT_NE(Child<QWidget>(d, "UpDown1"), nullptr);
        EXPECT_EQ(ExpectAccessibleNames(d), 8);
        d.reject();
    });
    EXPECT_EQ(o.Result, QDialog::Rejected);
    EXPECT_TRUE(F.Boxes.Shown.isEmpty());
}

TEST_F(BackFontDlgTest, EveryFieldAnnouncesWhatItsNameAndValueSay) {
    Run(White, MainFont(12, true), Black, [&](TBackFontDlg& d) {
        EXPECT_TRUE(F.Said.contains("Schriftart: *" + Installed)) << F.Said.join(" / ");
        // The font list comes last because it already has the focus when the dialog opens:
        // focusing it first would change nothing and announce nothing.
        const struct {
            QWidget* control;
            QString said;
            QString value; // what a reader reads from the control besides its name, if any
        } cases[] = {
            {Size(d), QString::fromUtf8("Schriftgröße (5 bis 35): 12"), Size(d)->text()},
            {Combo(d, "CoBoColors"), "Schriftfarbe: *Schwarz", QString()},
            {Combo(d, "CoBoBackColors"), QString::fromUtf8("Hintergrundfarbe: *Weiß (Hintergrund)"),
             QString()},
            {Fonts(d), "Schriftart: *" + Installed, SelectedLine(d)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.said);
            F.Said.clear();
            c.control->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(F.Said, QStringList{c.said});
            // For the combo boxes value is empty, so the accessible name alone has to carry the
            // chosen colour. For the size field the name and the value 12 together make up the
            // announcement.
            EXPECT_EQ(SpokenName(c.control) + (c.value.isEmpty() ? QString() : ": " + c.value),
                      c.said);
        }
        EXPECT_FALSE(Child<QLabel>(d, "CoBoColorsLabel")->isVisible()) << "no visible label";

        QTest::mouseClick(Child<QLabel>(d, "LeSizeLabel"), Qt::LeftButton);
        EXPECT_TRUE(Size(d)->hasFocus()) << "a click on the label focuses the size field";
        d.reject();
    });
}

TEST_F(BackFontDlgTest, TheSizeFieldTakesTwoDigitsWithin5To35) {
    Run(White, MainFont(), Black, [&](TBackFontDlg& d) {
        // Typing is limited to two digits: the x of "x9" and the 3 of "123" do not get in. A
        // number out of range may stand while the field has the focus, with OK disabled; on
        // leaving, it moves to the nearer limit, 40 to 35 and 4 to 5. An empty field becomes 5,
        // and "07" loses its zero.
        const struct {
            const char* typed;
            const char* shown;
            bool ok;
            const char* afterLeaving;
        } cases[] = {
            {"40", "40", false, "35"}, {"35", "35", true, "35"}, {"5", "5", true, "5"},
            {"4", "4", false, "5"},    {"", "", false, "5"},     {"0", "0", false, "5"},
            {"07", "07", true, "7"},   {"x9", "9", true, "9"},   {"123", "12", true, "12"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            Type(Size(d), c.typed);
            EXPECT_EQ(Size(d)->text(), c.shown);
            EXPECT_EQ(Ok(d)->isEnabled(), c.ok);
            Child<QCheckBox>(d, "CbBold")->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(Size(d)->text(), c.afterLeaving);
            EXPECT_TRUE(Ok(d)->isEnabled());
        }
        d.reject();
    });
}

TEST_F(BackFontDlgTest, TheArrowsStepTheSizeWithinItsRangeAndThePreviewFollows) {
    Run(White, MainFont(12), Black, [&](TBackFontDlg& d) {
        QWidget* arrows = Child<QWidget>(d, "UpDown1");
        // Both points are in the arrows' own coordinates, two pixels in from the top and bottom
        // edge, so that each falls clearly into one arrow.
        const QPoint upper(arrows->width() / 2, 2);
        const QPoint lower(arrows->width() / 2, arrows->height() - 3);
        // A step starts from a value within the range: 40 counts as 35, and one down gives 34. At
        // the limits 35 and 5 a step changes nothing.
        const struct {
            const char* from;
            std::function<void()> step;
            const char* to;
        } cases[] = {
            {"12", [&] { QTest::keyClick(Size(d), Qt::Key_Up); }, "13"},
            {"12", [&] { QTest::keyClick(Size(d), Qt::Key_Down); }, "11"},
            {"35", [&] { QTest::keyClick(Size(d), Qt::Key_Up); }, "35"},
            {"5", [&] { QTest::keyClick(Size(d), Qt::Key_Down); }, "5"},
            {"40", [&] { QTest::keyClick(Size(d), Qt::Key_Down); }, "34"},
            {"20", [&] { QTest::mouseClick(arrows, Qt::LeftButton, {}, upper); }, "21"},
            {"20", [&] { QTest::mouseClick(arrows, Qt::LeftButton, {}, lower); }, "19"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
            Type(Size(d), c.from);
            c.step();
            EXPECT_EQ(Size(d)->text(), c.to);
            EXPECT_EQ(d.NewFont().pointSize(), QString(c.to).toInt());
            EXPECT_EQ(Child<QLineEdit>(d, "EditTest")->font().pointSize(), QString(c.to).toInt());
            EXPECT_TRUE(Ok(d)->isEnabled());
        }
        d.reject();
    });
}

TEST_F(BackFontDlgTest, PastingIntoTheSizeFieldBeepsAndPastesNothing) {
    // The 3 is a digit the field would take from the keyboard, and with everything selected it
    // would replace the 12. An unchanged text therefore shows that pasting itself was refused.
    QGuiApplication::clipboard()->setText("3");
    Run(White, MainFont(12), Black, [&](TBackFontDlg& d) {
        Size(d)->setFocus(Qt::TabFocusReason);
        Size(d)->selectAll();
        QTest::keyClick(Size(d), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Size(d)->text(), "12");
        EXPECT_EQ(F.Boxes.Beeps, 1);
        Size(d)->setCursorPosition(0);
        QTest::keyClick(Size(d), Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(Size(d)->text(), "12");
        EXPECT_EQ(F.Boxes.Beeps, 2);
        d.reject();
    });
}

TEST_F(BackFontDlgTest, ChoicesComeBackOnOkWithThePreviewShowingThem) {
    QString first;
    const TOutcome o = Run(White, MainFont(12, true), Black, [&](TBackFontDlg& d) {
        Fonts(d)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Fonts(d), Qt::Key_End);
        EXPECT_EQ(Fonts(d)->currentIndex().row(), Fonts(d)->model()->rowCount() - 1);
        QTest::keyClick(Fonts(d), Qt::Key_Home);
        // The marked face is not the first line (see SetUp), so this text has no star and can be
        // compared with the family name of the font.
        first = FirstLine(d);
        EXPECT_EQ(SelectedLine(d), first);
        Child<QCheckBox>(d, "CbBold")->setChecked(false);
        Type(Size(d), "20");
        Combo(d, "CoBoColors")->setCurrentIndex(2);     // Gelb
        Combo(d, "CoBoBackColors")->setCurrentIndex(3); // Blau
        const QLineEdit* preview = Child<QLineEdit>(d, "EditTest");
        EXPECT_EQ(preview->font().family(), first);
        EXPECT_EQ(preview->font().pointSize(), 20);
        EXPECT_FALSE(preview->font().bold());
        // Gelb is 0x00FFFF in the table, blue 0 and green and red 255, which makes QColor(255,
        // 255, 0). The preview has to swap the order, while the results below keep it.
        EXPECT_EQ(preview->palette().color(QPalette::Text), QColor(255, 255, 0));
        EXPECT_EQ(preview->palette().color(QPalette::Base), QColor(0, 0, 255));
        // Return in the size field does what the OK button does.
        QTest::keyClick(Size(d), Qt::Key_Return);
    });
    EXPECT_EQ(o.Result, QDialog::Accepted);
    EXPECT_EQ(o.Font.family(), first);
    EXPECT_EQ(o.Font.pointSize(), 20);
    EXPECT_FALSE(o.Font.bold());
    EXPECT_EQ(o.FontColor, 0x00FFFF);
    EXPECT_EQ(o.BackColor, 0xFF0000);
    EXPECT_TRUE(F.Boxes.Shown.isEmpty());
}

TEST_F(BackFontDlgTest, IdenticalColoursAskAndNoKeepsTheDialogOnTheTextColour) {
    // One answer for each question, in order: No to the first, Yes to the second.
    F.Boxes.Answers = {false, true};
    const TOutcome o = Run(White, MainFont(), Black, [&](TBackFontDlg& d) {
        Combo(d, "CoBoColors")->setCurrentIndex(1); // Weiß, as the background
        Ok(d)->click();
        EXPECT_EQ(F.Boxes.Shown, QStringList{IdenticalQuestion});
        EXPECT_TRUE(d.isVisible());
        // Return goes to the combo box next, so the test first waits until No has brought the
        // focus there.
        EXPECT_TRUE(WaitFor([&] { return Combo(d, "CoBoColors")->hasFocus(); }));
        QTest::keyClick(Combo(d, "CoBoColors"), Qt::Key_Return); // Yes this time
    });
    EXPECT_EQ(o.Result, QDialog::Accepted);
    EXPECT_EQ(F.Boxes.Shown.size(), 2);
    EXPECT_EQ(o.FontColor, White);
    EXPECT_EQ(o.BackColor, White);
}

TEST_F(BackFontDlgTest, CancelAndEscapeCloseWithoutAsking) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Abbrechen");
        const TOutcome o = Run(White, MainFont(), Black, [&](TBackFontDlg& d) {
            // White on white would raise the question on OK, so the empty list of boxes below
            // shows that leaving this way skips the comparison.
            Combo(d, "CoBoColors")->setCurrentIndex(1);
            Type(Size(d), "30");
            if (escape)
                QTest::keyClick(Size(d), Qt::Key_Escape);
            else
                Child<QPushButton>(d, "Btn2Cancel")->click();
        });
        EXPECT_EQ(o.Result, QDialog::Rejected);
        EXPECT_TRUE(F.Boxes.Shown.isEmpty());
    }
}

TEST_F(BackFontDlgTest, UnknownFontAndSystemColoursStartAtTheFirstLinesUnmarked) {
    QFont missing(QStringLiteral("Keine Schrift dieses Namens"), 10);
    missing.setItalic(true);
    missing.setUnderline(true);
    missing.setStrikeOut(true);
    F.Boxes.Answers = {true}; // black on black, confirmed
    QString first;
    // Neither system colour is in the table, so both combo boxes start at index 0. That makes text
    // and background the same black, and OK asks although nothing was touched.
    const TOutcome o = Run(SystemWindow, missing, SystemWindowText, [&](TBackFontDlg& d) {
        first = FirstLine(d);
        EXPECT_EQ(SelectedLine(d), first);
        EXPECT_EQ(MarkedLines(d), 0);
        EXPECT_EQ(Combo(d, "CoBoColors")->currentText(), "Schwarz");
        EXPECT_EQ(Combo(d, "CoBoBackColors")->currentText(), "Schwarz (Hintergrund)");
        EXPECT_FALSE(Child<QCheckBox>(d, "CbBold")->isChecked());
        Ok(d)->click();
    });
    EXPECT_EQ(F.Boxes.Shown, QStringList{IdenticalQuestion});
    EXPECT_EQ(o.Result, QDialog::Accepted);
    EXPECT_EQ(o.Font.family(), first);
    EXPECT_EQ(o.Font.pointSize(), 10);
    EXPECT_FALSE(o.Font.italic()) << "an italic font comes back plain";
    EXPECT_FALSE(o.Font.underline());
    EXPECT_FALSE(o.Font.strikeOut());
    // The dialog returns the colours of the chosen lines, black for both, and not the system
    // values it was given.
    EXPECT_EQ(o.FontColor, Black);
    EXPECT_EQ(o.BackColor, Black);
}
