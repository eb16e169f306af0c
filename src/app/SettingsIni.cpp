#include "app/SettingsIni.h"

#include "app/IniFile.h"
#include "data/DatenC.h"
#include "data/DatenHelperC.h"
#include "data/NotizenC.h"
#include "data/SettingsC.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace Kelvaro {
namespace {

constexpr char16_t MainFormSection[] = u"MainForm";
constexpr char16_t SettingsSection[] = u"Settings";

QString withTrailingSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

// A folder that exists (a link to a folder counts) or could be made with its parents.
bool ensureFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

// The settings file names no data folder: the program's own "Daten" folder, or, where
// the program may not write (an installed copy), one in the user's home folder. Without
// a known home folder there is no second candidate: a folder relative to wherever the
// program was started would scatter data folders around the disk.
QString defaultDataFolder(const TDataFolderPlaces& places) {
    const std::pair<QString, const char16_t*> candidates[] = {
        {places.ProgramFolder, u"Daten/"},
        {places.ProfileFolder, u"Kelvaro/"},
    };
    for (const auto& [base, name] : candidates) {
        if (base.isEmpty())
            continue;
        const QString folder = withTrailingSlash(base) + QString::fromUtf16(name);
        if (ensureFolder(folder))
            return folder;
    }
    return {};
}

struct TReadSettings {
    TWindowSettings Window;
    bool CloseCheck = true;
    QString DatenPath;
    QString DatendateiName;
    bool SortList = true;
    bool SoundsEnabled = true;
    bool FoldSpelling = false;
};

TReadSettings readSettings(const TIniFile& ini) {
    TReadSettings s;
    TWindowSettings& w = s.Window;
    // A window stored minimised would start out of sight: anything but normal starts
    // maximised.
    w.WindowState = ini.ReadInteger(MainFormSection, u"WindowState", 2) == 0 ? 0 : 2;
    w.FontCharSet = ini.ReadInteger(MainFormSection, u"FontCharSet", 0);
    w.FontColor = ini.ReadInteger(MainFormSection, u"FontColor", 0);
    w.FontName = ini.ReadString(MainFormSection, u"FontName", QStringLiteral("Arial"));
    w.FontSize = ini.ReadInteger(MainFormSection, u"FontSize", 12);
    w.FontBold = ini.ReadInteger(MainFormSection, u"FontStyle", -1) == 1;
    w.BackColor = ini.ReadInteger(MainFormSection, u"BackColor", 0xFFFFFF);
    s.CloseCheck = ini.ReadBool(SettingsSection, u"CloseCheck", true);
    s.DatenPath = withTrailingSlash(TrimText(ini.ReadString(SettingsSection, u"DatenPath", {})));
    s.DatendateiName =
        FileNamePart(TrimText(ini.ReadString(SettingsSection, u"DatendateiName", {})));
    // The notes file lives beside the data files but is never one of them.
    if (SameFileName(s.DatendateiName, NotizenName))
        s.DatendateiName.clear();
    s.SortList = ini.ReadBool(SettingsSection, u"SortList", true);
    s.SoundsEnabled = ini.ReadBool(SettingsSection, u"SoundsEnabled", true);
    s.FoldSpelling = ini.ReadBool(SettingsSection, u"FoldSpelling", false);
    return s;
}

// A stored file name belongs to the stored folder only: whenever the folder is replaced
// or made anew, the name is dropped.
void resolveDataFolder(TReadSettings& s, const TDataFolderPlaces& places) {
    if (s.DatenPath.isEmpty()) {
        s.DatendateiName.clear();
        s.DatenPath = defaultDataFolder(places);
    } else if (!QFileInfo(s.DatenPath).isDir()) {
        s.DatendateiName.clear();
        if (!ensureFolder(s.DatenPath))
            s.DatenPath.clear();
    }
}

} // namespace

QString IniFilePath(const TSettings& ASettings) {
    return ASettings.SettingsPath + QStringLiteral("Kelvaro.ini");
}

bool LoadIniFile(const QString& path, TSettings& settings, TWindowSettings& window,
                 const TDataFolderPlaces& places) {
    TIniFile ini;
    if (ini.LoadFromFile(path) == TIniFile::TLoadResult::Unreadable)
        return false;
    TReadSettings s = readSettings(ini);
    resolveDataFolder(s, places);
    window = s.Window;
    settings.CloseCheck = s.CloseCheck;
    settings.DatenPath = s.DatenPath;
    settings.DatendateiName = s.DatendateiName;
    settings.SortList = s.SortList;
    settings.SoundsEnabled = s.SoundsEnabled;
    settings.FoldSpelling = s.FoldSpelling;
    return true;
}

bool SaveIniFile(const QString& path, const TSettings& settings, const TWindowSettings& window) {
    TIniFile ini;
    if (ini.LoadFromFile(path) == TIniFile::TLoadResult::Unreadable)
        return false;
    ini.WriteInteger(MainFormSection, u"WindowState", window.WindowState);
    ini.WriteInteger(MainFormSection, u"BackColor", window.BackColor);
    ini.WriteInteger(MainFormSection, u"FontCharSet", window.FontCharSet);
    ini.WriteInteger(MainFormSection, u"FontColor", window.FontColor);
    ini.WriteString(MainFormSection, u"FontName", window.FontName);
    ini.WriteInteger(MainFormSection, u"FontSize", window.FontSize);
    ini.WriteInteger(MainFormSection, u"FontStyle", window.FontBold ? 1 : 0);
    ini.WriteBool(SettingsSection, u"CloseCheck", settings.CloseCheck);
    ini.WriteString(SettingsSection, u"DatenPath", settings.DatenPath);
    ini.WriteString(SettingsSection, u"DatendateiName", settings.DatendateiName);
    ini.WriteBool(SettingsSection, u"SortList", settings.SortList);
    ini.WriteBool(SettingsSection, u"SoundsEnabled", settings.SoundsEnabled);
    ini.WriteBool(SettingsSection, u"FoldSpelling", settings.FoldSpelling);
    return ini.SaveToFile(path);
}

TSettingsFolder::TSettingsFolder(QString folder) : FFolder(std::move(folder)) {
    if (!FFolder.isEmpty() && !QDir(FFolder).exists())
        QDir().mkpath(FFolder);
}

TSettingsFolder::~TSettingsFolder() {
    if (!FFolder.isEmpty())
        QDir().rmdir(FFolder); // only an empty folder goes
}

} // namespace Kelvaro
