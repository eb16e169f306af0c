#pragma once

#include "platform/DurableFile.h"
#include "ui/HauptView.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

class QAction;

// The commands of the "Hilfe" menu: the help texts that come with the program, the links
// to the maker, the request to the separate updater program and the information box.
namespace Kelvaro {

struct THauptMenus;

// The maker's links and contact data, values of the build (KELVARO_MAKER_MAIL,
// KELVARO_HOMEPAGE, KELVARO_DONATION_PAGE, KELVARO_CONTACT). An empty link leaves its
// menu item disabled.
struct TMakerInfo {
    QString Mail;        // a mail address, without "mailto:"
    QString Homepage;    // a web address
    QString Spenden;     // the donation page's address
    QStringList Contact; // the lines of the information box's contact block

    static TMakerInfo FromBuild();
};

// What the update request tells the updater about the window's look.
struct TUpdateLook {
    QFont Font;
    std::int32_t FontColor = 0;        // $00BBGGRR, negative for a system colour
    std::int32_t BackColor = 0xFFFFFF; // the same
};

// The files in the program's folders that the menu's items need.
inline constexpr char16_t HilfeFileName[] = u"Kelvaro-Hilfe.txt";
inline constexpr char16_t KurztastenFileName[] = u"Kurztasten.txt";
inline constexpr char16_t HistoryFileName[] = u"History.txt";
#ifdef _WIN32
inline constexpr char16_t UpdaterFileName[] = u"ZqUpdater.exe";
#else
inline constexpr char16_t UpdaterFileName[] = u"ZqUpdater";
#endif
inline constexpr char16_t UpdateRequestFileName[] = u"Kelvaro.cfg";

// The six lines of the update request file: program and version, the window caption,
// the program file, the program name, font size and name, bold flag and the two colours.
QStringList UpdateRequestLines(const QString& ACaption, const QString& AProgramFile,
                               const TUpdateLook& ALook);

// How often the request file is tried before the update gives up: five times, 250 ms apart.
TRetryPolicy UpdateRetryPolicy();

// The help texts that come with the program, and the maker's links.
enum class THilfeText { Hilfe, Kurztasten, History };
enum class TMakerLink { Mail, Homepage, Spenden };

class TMenuEnabling;

class THilfeCommands {
public:
    // ALook tells the window's font and colours at the moment of an update request.
    THilfeCommands(const TCommandContext& AContext, std::function<TUpdateLook()> ALook,
                   TMakerInfo AMaker = TMakerInfo::FromBuild(),
                   TRetryPolicy ARetry = UpdateRetryPolicy());

    // Connects the menu's items (AMenus and AEnabling are the window's and outlive this
    // object; AContext ends the connections).
    void Serve(const THauptMenus& AMenus, TMenuEnabling& AEnabling, QObject* AContext);

    // The enabling step of the menu: a help text's item when its file is there, the
    // update when the updater is there, a link when it has a target.
    void MM_HilfeClick(const THauptMenus& AMenus) const;

    void MM_H_HilfeKurztastenHistoryClick(THilfeText AText);
    void MM_H_MailHomepageSpendenClick(TMakerLink ALink);
    void MM_H_UpdateClick();
    void MM_H_InfoClick();

    // A link's target; empty when the build gave none.
    QString LinkTarget(TMakerLink ALink) const;
    // A help text's file: the resource folder + its file name.
    QString HelpFile(THilfeText AText) const;
    QString UpdaterFile() const;

private:
    // The menu's help text and link items.
    static std::array<std::pair<QAction*, THilfeText>, 3> TextItems(const THauptMenus& AMenus);
    static std::array<std::pair<QAction*, TMakerLink>, 3> LinkItems(const THauptMenus& AMenus);

    TCommandContext C;
    std::function<TUpdateLook()> FLook;
    TMakerInfo FMaker;
    TRetryPolicy FRetry;
};

} // namespace Kelvaro
