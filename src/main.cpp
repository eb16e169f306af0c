// Kelvaro's program main: one instance per user, settings, data folder, hand-over
// watcher and the message loop, in a fixed order.
#include "app/HeapPages.h"
#include "app/InstanceLock.h"
#include "app/SettingsIni.h"
#include "app/StartPaths.h"
#include "app/ZqRegistry.h"
#include "app/ZqUtils.h"
#include "data/DatenC.h"
#include "data/SettingsC.h"
#include "ui/Haupt.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <memory>

using namespace Kelvaro;

namespace {

const QString AppName = QStringLiteral("Kelvaro");

void showError(QWidget* parent, const QString& text) {
    DefaultMessageBoxes().Error(parent, text);
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else: the big texts of data files and the editor in large pages.
    StartWithLargeHeapPages(argv);

    // The program-wide settings and paths: handed to whoever needs them.
    TSettings settings;
    InitStartPaths(ProgramFilePath(argv[0]), settings);

    // A second start only asks the running instance to come to the front.
    TInstanceLock instance;
    if (instance.AlreadyExisted()) {
        if (FindWindowByTitle(QString::fromUtf16(InstanceName))) {
            TRegistrySettings request;
            SetFocusRegistrySettings(QString(), request);
            WriteRegistrySettings(AppName, request);
        }
        return 0;
    }

    // A screen reader started after Kelvaro must still find it.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    InstallGermanQtTranslation(app);

    int result = 0;
    {
        const TSettingsFolder settingsFolder(settings.SettingsPath);
        auto window = std::make_unique<TForm1_LF>(settings);
        if (!window->LoadIni())
            showError(window.get(), QStringLiteral("Fehler beim Laden der Einstellungen!"));
        if (!settings.DatenPath.isEmpty() && QFileInfo(settings.DatenPath).isDir()) {
            window->Daten().LoadFiles(settings.DatenPath);
            if (!window->Daten().LastErrorString.isEmpty())
                showError(window.get(), window->Daten().LastErrorString);
        }
        // On Windows the watcher's messages go through the system to the window, as
        // those of other programs do.
        if (QGuiApplication::platformName() == QLatin1String("windows"))
            window->SetNativeHandle(static_cast<quintptr>(window->winId()));
        {
            TWatchRegistrySettings watcher(window.get(), AppName);
            window->show();
            result = QApplication::exec();
            watcher.Terminate();
            watcher.WaitFor();
        }
        instance.Close();
        window.reset();
    }
    return result;
}
