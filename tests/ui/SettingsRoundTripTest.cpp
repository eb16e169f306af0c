/*
 * Drives the main window through loading, changing and saving its settings file, and checks what a
 * later window reads back. The tests write a Kelvaro.ini into the temporary folder, create a
 * window and call LoadIni, which fills the shared Settings as well as the window's own font,
 * colours and state. Saving happens through SaveIni or on closing the window. Because Settings
 * outlives a single window, a restart is played by resetting it before the second window is
 * created.
 */
#include "UiTestSupport.h"

#include "data/SettingsC.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Kelvaro;

class SettingsRoundTrip : public ::testing::Test, public UiFixture {};

TEST_F(SettingsRoundTrip, WhatTheMenuAndTheWindowChangedComesBackAfterARestart) {
    WriteDatendatei("Liste.txt", "Liste", {"b", "a"});
    WriteDatendatei("Zweite.txt", "Zweite", {"x"});
    // A hand-written settings file that names the data folder and holds a key of its own.
    Temp.write("settings/Kelvaro.ini", ("[Settings]\r\nDatenPath=" + DataFolder +
                                        "\r\nDatendateiName=Zweite.txt\r\nEigen=42\r\n")
                                           .toUtf8());
    // Settings must not keep the fixture's values, or the checks after LoadIni would pass without
    // the file having been read.
    ResetSettings();
    {
        auto first = Create();
        ASSERT_TRUE(first->LoadIni());
        EXPECT_EQ(Settings.DatenPath, DataFolder);
        // The file names no font, so these are the defaults.
        EXPECT_EQ(first->MainFont().family(), "Arial");
        EXPECT_EQ(first->MainFont().pointSize(), 12);
        first->Daten().LoadFiles(Settings.DatenPath);
        first->show();
        Settle(*first);
        EXPECT_EQ(first->windowTitle(), "Zweite.txt - Kelvaro V1.0");

        // The settings menu shows the flags when it opens and inverts them when chosen.
        auto* menu = first->findChild<QMenu*>("MM_Einstellungen");
        // The check marks are brought up to date when the menu is about to open, so the signal is
        // sent by hand before they are read, here and again after the changes.
        emit menu->aboutToShow();
        for (const char* name : {"MM_E_SortList", "MM_E_CloseCheck", "MM_E_SoundsEnabled"})
            EXPECT_TRUE(first->findChild<QAction*>(name)->isChecked()) << name;
        EXPECT_FALSE(first->findChild<QAction*>("MM_E_FoldSpelling")->isChecked());
        // MM_E_CloseCheck is left out on purpose: it stays on, so closing the window below still
        // asks its question.
        for (const char* name : {"MM_E_SortList", "MM_E_SoundsEnabled", "MM_E_FoldSpelling"})
            first->findChild<QAction*>(name)->trigger();
        emit menu->aboutToShow();
        EXPECT_FALSE(first->findChild<QAction*>("MM_E_SortList")->isChecked());
        EXPECT_TRUE(first->findChild<QAction*>("MM_E_CloseCheck")->isChecked());
        EXPECT_FALSE(first->findChild<QAction*>("MM_E_SoundsEnabled")->isChecked());
        EXPECT_TRUE(first->findChild<QAction*>("MM_E_FoldSpelling")->isChecked());

        QFont font("DejaVu Serif");
        font.setPointSize(15);
        font.setBold(true);
        // Colours are held as 0xBBGGRR, with red in the lowest byte. 0x00FFFF therefore has red
        // 255, green 255 and blue 0, which is the QColor(255, 255, 0) expected of the list after
        // the restart.
        first->SetMainFont(font, 0xFF0000); // blue
        first->SetBackColor(0x00FFFF);      // yellow
        first->ApplyFontAndColors();

        Boxes.Answers = {true};
        EXPECT_TRUE(first->close());
        EXPECT_EQ(Boxes.Shown, QStringList{"Confirm: Soll das Programm geschlossen werden?"});
    }
    const QByteArray ini = Temp.read("settings/Kelvaro.ini");
    // Saving has to keep keys the program does not know, so the hand-written entry is still there.
    EXPECT_TRUE(ini.contains("Eigen=42")) << ini.toStdString();

    // Clears the values the first window left in memory; what the second one shows must come from
    // the file.
    ResetSettings();
    auto second = Create();
    ASSERT_TRUE(second->LoadIni());
    EXPECT_FALSE(Settings.SortList);
    EXPECT_FALSE(Settings.SoundsEnabled);
    EXPECT_TRUE(Settings.FoldSpelling);
    EXPECT_TRUE(Settings.CloseCheck);
    EXPECT_EQ(Settings.DatenPath, DataFolder);
    EXPECT_EQ(Settings.DatendateiName, "Zweite.txt");
    EXPECT_EQ(second->MainFont().family(), "DejaVu Serif");
    EXPECT_EQ(second->MainFont().pointSize(), 15);
    EXPECT_TRUE(second->MainFont().bold());
    EXPECT_EQ(second->FontColor(), 0xFF0000);
    EXPECT_EQ(second->BackColor(), 0x00FFFF);
    auto* list = Child<QTableView>(*second, "LB_Liste");
    EXPECT_EQ(list->font().family(), "DejaVu Serif");
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(255, 255, 0));
    // The heading is one point larger than the main font: 15 + 1 = 16.
    EXPECT_EQ(Child<QLabel>(*second, "Lbl_Liste")->font().pointSize(), 16);
    EXPECT_TRUE(Child<QLabel>(*second, "Lbl_Liste")->font().underline());
}

TEST_F(SettingsRoundTrip, AnUnreadableSettingsFileChangesNothing) {
    // A folder in the settings file's place exists but cannot be read as a file, for
    // root too.
    QDir().mkpath(Temp.folder() + "settings/Kelvaro.ini");
    // Set to the opposite of the default, so that a failed load which falls back to defaults would
    // be noticed.
    Settings.SortList = false;
    auto window = Create();
    EXPECT_FALSE(window->LoadIni());
    EXPECT_FALSE(Settings.SortList);
    EXPECT_EQ(Settings.DatenPath, DataFolder);
    EXPECT_FALSE(window->SaveIni());

    // Closing then warns and, answered with No, keeps the window open.
    window->show();
    // The answer has to be queued before close(), which asks its question while it runs.
    Boxes.Answers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(Boxes.Shown, QStringList{"Warning: Die Einstellungen konnten nicht gespeichert "
                                       "werden!\rSoll das Programm trotzdem geschlossen werden?"});
}

TEST_F(SettingsRoundTrip, OnlyAStoredNormalStateGivesANormalWindow) {
    // Just "0" stands for a normal window. Other numbers, known or not, and an empty value all
    // lead to a maximised one.
    const std::pair<const char*, bool> cases[] = {
        {"0", false}, {"1", true}, {"2", true}, {"7", true}, {"", true}};
    for (const auto& [stored, maximised] : cases) {
        Temp.write("settings/Kelvaro.ini",
                   QByteArray("[MainForm]\r\nWindowState=") + stored +
                       "\r\n[Settings]\r\nDatenPath=" + DataFolder.toUtf8() + "\r\n");
        auto window = Create();
        ASSERT_TRUE(window->LoadIni());
        EXPECT_EQ(window->windowState().testFlag(Qt::WindowMaximized), maximised) << stored;
    }
}

TEST_F(SettingsRoundTrip, SystemColoursSurviveLoadingAndSaving) {
    // Negative values name system colours (window text, window background).
    Temp.write("settings/Kelvaro.ini", "[MainForm]\r\nFontColor=-2147483640\r\n"
                                       "BackColor=-2147483643\r\n[Settings]\r\nDatenPath=" +
                                           DataFolder.toUtf8() + "\r\n");
    {
        auto window = Create();
        ASSERT_TRUE(window->LoadIni());
        // The sign has to survive: as 32 bits, -2147483640 is 0x80000008, and read as a plain BGR
        // value it would become a fixed colour.
        EXPECT_EQ(window->FontColor(), -2147483640);
        EXPECT_EQ(window->BackColor(), -2147483643);
        // A system colour is looked up in the application's palette instead of being turned into
        // red, green and blue.
        EXPECT_EQ(Child<QLineEdit>(*window, "LE_Text")->palette().color(QPalette::Text),
                  QPalette().color(QPalette::Text));
        ASSERT_TRUE(window->SaveIni());
    }
    const QByteArray ini = Temp.read("settings/Kelvaro.ini");
    EXPECT_TRUE(ini.contains("FontColor=-2147483640")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("BackColor=-2147483643")) << ini.toStdString();
}
