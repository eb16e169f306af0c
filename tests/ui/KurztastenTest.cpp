// Kurztasten.txt lists every shortcut of the program. Here the shortcuts the windows
// really have (menu items, popup menu items, window shortcuts, the accelerators of menus,
// buttons and labels) are compared with the file, both ways, so that it cannot go stale.
#include "UiTestSupport.h"

#include "ui/BackFontDlg.h"
#include "ui/DetailDlg.h"
#include "ui/EditorDlg.h"
#include "ui/TxtFilesDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QShortcut>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace Kelvaro;

namespace {

using TKeys = std::set<QString>;

// A key as the file names it: "Strg+Umschalt+O", "Leertaste", "Alt+F4".
QString GermanKey(const QKeySequence& AKeys) {
    QString text = AKeys.toString(QKeySequence::PortableText);
    text.replace(QLatin1String("Ctrl+"), QLatin1String("Strg+"));
    text.replace(QLatin1String("Shift+"), QLatin1String("Umschalt+"));
    static const std::pair<const char*, const char*> names[] = {
        {"Space", "Leertaste"}, {"Return", "Eingabetaste"}, {"Esc", "Escape"}};
    for (const auto& [qt, german] : names)
        if (text.endsWith(QLatin1String(qt)))
            text = text.left(text.size() - qstrlen(qt)) + QLatin1String(german);
    return text;
}

// Alt + the letter after "&" in a caption ("Da&ten" gives Alt+T); nothing without one.
void AddAccelerator(const QString& ACaption, TKeys& AKeys) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(ACaption);
    if (!mnemonic.isEmpty())
        AKeys.insert(GermanKey(mnemonic));
}

void AddActions(const QList<QAction*>& AActions, TKeys& AKeys) {
    for (const QAction* action : AActions)
        for (const QKeySequence& keys : action->shortcuts())
            AKeys.insert(GermanKey(keys));
}

// The window's own shortcuts and the accelerators of its buttons and labelled fields.
void AddWindowKeys(QWidget& AWindow, TKeys& AKeys) {
    for (const QShortcut* shortcut : AWindow.findChildren<QShortcut*>())
        AKeys.insert(GermanKey(shortcut->key()));
    for (const QAbstractButton* button : AWindow.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&AWindow))
            AddAccelerator(button->text(), AKeys);
    for (const QLabel* label : AWindow.findChildren<QLabel*>())
        if (label->buddy() && label->isVisibleTo(&AWindow))
            AddAccelerator(label->text(), AKeys);
}

TKeys MainWindowKeys(TForm1_LF& AWindow) {
    TKeys keys;
    for (QAction* menu : AWindow.menuBar()->actions()) {
        AddAccelerator(menu->text(), keys);
        if (menu->menu())
            AddActions(menu->menu()->actions(), keys);
    }
    AddWindowKeys(AWindow, keys);
    return keys;
}

TKeys PopupKeys(TForm1_LF& AWindow, const char* AMenu) {
    TKeys keys;
    AddActions(Child<QMenu>(AWindow, AMenu)->actions(), keys);
    return keys;
}

TKeys DetailDlgKeys(TForm1_LF& AWindow) {
    TKeys keys;
    for (TDetailOptions mode : {doDetail, doTitel, doTitelNew, doEdit, doNew}) {
        TDetailDlg dialog(AWindow.Context().DialogEnv(), mode, QStringLiteral("Text"));
        AddWindowKeys(dialog, keys);
    }
    return keys;
}

// A dialog's menu items with shortcuts, its own shortcuts and its accelerators.
TKeys DialogKeys(QWidget& ADialog) {
    TKeys keys;
    AddActions(ADialog.findChildren<QAction*>(), keys);
    AddWindowKeys(ADialog, keys);
    return keys;
}

TKeys EditorDlgKeys(TForm1_LF& AWindow) {
    TKeys keys;
    TEditorData data{AWindow.Settings().DatenPath, &AWindow.Daten().Datendatei(),
                     &AWindow.Settings().Notizen, nullptr};
    for (TEditorOptions mode : {eoNotizen, eoNew, eoEdit}) {
        TEditorDlg dialog(AWindow.Context().DialogEnv(), mode, data);
        keys.merge(DialogKeys(dialog));
    }
    return keys;
}

TKeys BackFontDlgKeys(TForm1_LF& AWindow) {
    TBackFontDlg dialog(AWindow.Context().DialogEnv(), AWindow.BackColor(), AWindow.MainFont(),
                        AWindow.FontColor());
    return DialogKeys(dialog);
}

TKeys TxtFilesDlgKeys(TForm1_LF& AWindow) {
    RecordingBrowser browser;
    TTxtFilesDlg dialog(AWindow.Context().DialogEnv(),
                        TTxtFilesData{AWindow.Controller(),
                                      TDataFolderPlaces{QStringLiteral("/opt/kelvaro/"), QString()},
                                      browser});
    return DialogKeys(dialog);
}

struct TSection {
    const char* Heading;
    // The keys the program's windows have here; null while the window is not built yet,
    // then the file's section is taken as written.
    std::function<TKeys(TForm1_LF&)> Collect;
    // Keys the widgets handle in their own key events, which no shortcut object shows.
    TKeys Handled;
};

// A file section: heading and the keys of its lines.
using TFileSections = std::map<QString, TKeys>;

// Blocks separated by blank lines; a block of one line is a paragraph, a longer block is a
// section: its heading, then lines "Taste: Wirkung", with several keys joined by " oder ".
TFileSections ReadKurztasten(const QString& APath, QStringList& AErrors) {
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly)) {
        AErrors << "cannot read " + APath;
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll()).remove(u'\r');
    static const QRegularExpression keyLine(QStringLiteral("^([^:]+): \\S.*$"));
    static const QRegularExpression keyName(
        QStringLiteral("^((Strg|Umschalt|Alt)\\+)*([A-Z0-9.]|F[0-9]+|Leertaste|Eingabetaste|"
                       "Escape|Kontextmenütaste)$"));
    TFileSections sections;
    for (const QString& block : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const QStringList lines = block.trimmed().split(u'\n');
        if (lines.size() < 2)
            continue;
        TKeys& keys = sections[lines.first()];
        for (const QString& line : lines.mid(1)) {
            const auto match = keyLine.match(line);
            if (!match.hasMatch()) {
                AErrors << "not a line \"Taste: Wirkung\": " + line;
                continue;
            }
            for (const QString& key : match.captured(1).split(QStringLiteral(" oder "))) {
                if (!keyName.match(key).hasMatch())
                    AErrors << "not a key name: " + key;
                keys.insert(key);
            }
        }
    }
    return sections;
}

QString Joined(const TKeys& AKeys) {
    return QStringList(AKeys.begin(), AKeys.end()).join(QStringLiteral(", "));
}

} // namespace

TEST(Kurztasten, TheFileListsEveryShortcutOfTheProgramAndNoOther) {
    const TSection table[] = {
        {"Überall im Hauptfenster", MainWindowKeys, {}},
        {"Im Suchfeld",
         [](TForm1_LF&) { return TKeys{}; },
         {"Eingabetaste", "Umschalt+Eingabetaste"}},
        {"In der Ergebnisliste",
         [](TForm1_LF& w) { return PopupKeys(w, "PopupMenu_LB_Liste"); },
         {"Eingabetaste", "Kontextmenütaste", "Umschalt+F10"}},
        {"Im Titel",
         [](TForm1_LF& w) { return PopupKeys(w, "PopupMenu_ST_Titel"); },
         {"Kontextmenütaste", "Umschalt+F10"}},
        {"Im Fenster für einen Eintrag oder Titel",
         DetailDlgKeys,
         {"Eingabetaste", "Escape", "Leertaste"}},
        // Add a dialog here once it is built: its heading, its collector and its own keys.
        {"Im Fenster zum Bearbeiten einer Datendatei und der Notizen",
         EditorDlgKeys,
         {"Kontextmenütaste", "Umschalt+F10"}},
        {"Im Fenster Datendatei und -ordner wählen",
         TxtFilesDlgKeys,
         {"Eingabetaste", "Kontextmenütaste", "Umschalt+F10", "Strg+F4", "Strg+C"}},
        {"Im Fenster Schrifteinstellungen", BackFontDlgKeys, {"Eingabetaste", "Escape"}},
    };

    QStringList errors;
    const TFileSections file =
        ReadKurztasten(QStringLiteral(KELVARO_RESOURCES "/Kurztasten.txt"), errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n');

    UiFixture fixture;
    fixture.WriteDatendatei("Liste.txt", "Liste", {"eins"});
    auto window = fixture.Open("Liste.txt");
    std::set<QString> known;
    for (const TSection& section : table) {
        const QString heading = QString::fromUtf8(section.Heading);
        known.insert(heading);
        const auto listed = file.find(heading);
        if (listed == file.end()) {
            ADD_FAILURE() << "Kurztasten.txt has no section \"" << heading << "\"";
            continue;
        }
        if (!section.Collect) {
            EXPECT_FALSE(listed->second.empty()) << heading;
            continue;
        }
        TKeys real = section.Collect(*window);
        TKeys missing, unknown;
        for (const QString& key : real)
            if (!listed->second.count(key))
                missing.insert(key);
        real.insert(section.Handled.begin(), section.Handled.end());
        for (const QString& key : listed->second)
            if (!real.count(key))
                unknown.insert(key);
        EXPECT_TRUE(missing.empty()) << heading << ": not listed: " << Joined(missing);
        EXPECT_TRUE(unknown.empty()) << heading << ": listed, but no such key: " << Joined(unknown);
    }
    for (const auto& [heading, keys] : file)
        EXPECT_TRUE(known.count(heading)) << "a section nobody checks: " << heading;
}
