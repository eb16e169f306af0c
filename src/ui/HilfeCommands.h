#pragma once

#include "platform/DurableFile.h"
#include "ui/HauptView.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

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
inline constexpr char16_t UpdaterFileName[] = u"ZqUpdater";
inline constexpr char16_t UpdateRequestFileName[] = u"Kelvaro.cfg";

// The six lines of the update request file: program and version, the window caption,
// the program file, the program name, font size and name, bold flag and the two colours.
QStringList UpdateRequestLines(const QString& ACaption, const QString& AProgramFile,
                               const TUpdateLook& ALook);

// How often the request file is tried before the update gives up: five times, 250 ms apart.
TRetryPolicy UpdateRetryPolicy();

class THilfeCommands {
public:
    // ALook tells the window's font and colours at the moment of an update request.
    THilfeCommands(const TCommandContext& AContext, std::function<TUpdateLook()> ALook,
                   TMakerInfo AMaker = TMakerInfo::FromBuild(),
                   TRetryPolicy ARetry = UpdateRetryPolicy());

    // The enabling step of the menu: a help text's item when its file is there, the
    // update when the updater is there, a link when it has a target.
    void MM_HilfeClick(const THauptMenus& AMenus) const;

    // Tag 1 the help, 2 the shortcuts, any other the changes.
    void MM_H_HilfeKurztastenHistoryClick(int ATag);
    // Tag 1 a mail to the maker, 2 the homepage, any other the donation page.
    void MM_H_MailHomepageSpendenClick(int ATag);
    void MM_H_UpdateClick();
    void MM_H_InfoClick();

    // The link target of a tag's item; empty when the build gave none.
    QString LinkTarget(int ATag) const;
    // The help text of a tag's item: the resource folder + its file name.
    QString HelpFile(int ATag) const;
    QString UpdaterFile() const;

private:
    TCommandContext C;
    std::function<TUpdateLook()> FLook;
    TMakerInfo FMaker;
    TRetryPolicy FRetry;
};

} // namespace Kelvaro
