#pragma once

#include "data/SettingsC.h"

#include <QString>

#include <cstdint>

// The settings file "Kelvaro.ini": reading it into the settings and values the
// main window applies to itself, and writing it back. No widget is touched here.
namespace Kelvaro {

// What the settings file holds beyond the program-wide settings variables: the window
// state and the font and colours of the windows, as plain values.
struct TWindowSettings {
    int WindowState = 2;               // 0 normal, 1 minimised, 2 maximised
    std::int32_t BackColor = 0xFFFFFF; // $00BBGGRR; negative values are system colours
    int FontCharSet = 0;
    std::int32_t FontColor = 0;
    QString FontName = QStringLiteral("Arial");
    int FontSize = 12; // points
    bool FontBold = false;
};

// Where the data folder candidates are looked for when the settings name none.
struct TDataFolderPlaces {
    QString ProgramFolder; // with trailing "/"
    QString ProfileFolder; // with trailing "/"; empty when unknown
};

// The full path of the settings file: ASettings.SettingsPath + "Kelvaro.ini".
QString IniFilePath(const TSettings& ASettings);

// Reads the settings file at path into the settings (CloseCheck, DatenPath,
// DatendateiName, SortList, SoundsEnabled, FoldSpelling) and into window, with every read rule and
// default, then resolves the data folder. A missing file reads as empty. False when the
// file exists but cannot be read; then nothing is changed.
bool LoadIniFile(const QString& path, TSettings& settings, TWindowSettings& window,
                 const TDataFolderPlaces& places);

// Writes all thirteen keys from the settings and window into the file at path, keeping
// unknown sections and keys, the order and the encoding of the existing file. False when
// the file cannot be read or written.
bool SaveIniFile(const QString& path, const TSettings& settings, const TWindowSettings& window);

// The settings file's folder while the program runs: made with its parents when it is
// missing (a failure shows up when the settings are saved), and removed at the end when
// it is still empty. An empty name is no folder.
class TSettingsFolder {
public:
    explicit TSettingsFolder(QString folder);
    ~TSettingsFolder();
    TSettingsFolder(const TSettingsFolder&) = delete;
    TSettingsFolder& operator=(const TSettingsFolder&) = delete;

private:
    QString FFolder;
};

} // namespace Kelvaro
