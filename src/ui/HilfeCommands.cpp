/*
 * Serves the help menu. Serve connects each item to its click method and registers MM_HilfeClick
 * as the menu's enabling step. That step and the click methods take their paths and addresses from
 * the same helpers, so an item is enabled by the very target it would open. The update works
 * through a file: the request is written to the temporary folder, and the updater is started only
 * once that has succeeded.
 */
#include "ui/HilfeCommands.h"

#include "MakerBuildInfo.h"
#include "app/ZqUtils.h"
#include "data/PathsC.h"
#include "data/SettingsC.h"
#include "data/TextCodec.h"
#include "ui/DesktopOpener.h"
#include "ui/HauptMenus.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

namespace Kelvaro {
namespace {

const QString Caption = QString::fromUtf16(ProgramCaption);

bool IsFile(const QString& APath) {
    return QFileInfo(APath).isFile();
}

} // namespace

TMakerInfo TMakerInfo::FromBuild() {
    TMakerInfo info;
    info.Mail = QString::fromUtf16(BuildMakerMail);
    info.Homepage = QString::fromUtf16(BuildHomepage);
    info.Spenden = QString::fromUtf16(BuildDonationPage);
    const QString contact = QString::fromUtf16(BuildContact);
    // Splitting an empty string would give a list of one empty line, and the information box would
    // end in a blank line; the check keeps Contact empty instead.
    if (!contact.isEmpty())
        info.Contact = contact.split(u'\n');
    return info;
}

// A bold 12 point Arial with the colours 0 and 16777215 gives "12 Arial" and "1 0 16777215". The
// size stands before the family name, so a name with blanks can still be told apart at the first
// blank. The colours are written in decimal, a system colour with its minus sign.
QStringList UpdateRequestLines(const QString& ACaption, const QString& AProgramFile,
                               const TUpdateLook& ALook) {
    return {Caption,
            ACaption,
            AProgramFile,
            QStringLiteral("Kelvaro"),
            QStringLiteral("%1 %2").arg(ALook.Font.pointSize()).arg(ALook.Font.family()),
            QStringLiteral("%1 %2 %3")
                .arg(ALook.Font.bold() ? 1 : 0)
                .arg(ALook.FontColor)
                .arg(ALook.BackColor)};
}

TRetryPolicy UpdateRetryPolicy() {
    return TRetryPolicy{5, std::chrono::milliseconds(250), {}};
}

THilfeCommands::THilfeCommands(const TCommandContext& AContext, std::function<TUpdateLook()> ALook,
                               TMakerInfo AMaker, TRetryPolicy ARetry)
    : C(AContext), FLook(std::move(ALook)), FMaker(std::move(AMaker)), FRetry(std::move(ARetry)) {}

QString THilfeCommands::HelpFile(THilfeText AText) const {
    const char16_t* name = AText == THilfeText::Hilfe        ? HilfeFileName
                           : AText == THilfeText::Kurztasten ? KurztastenFileName
                                                             : HistoryFileName;
    // Folder and name are joined as they are, so ResourcePath must already end in a separator; the
    // same holds for ProgramPath in UpdaterFile.
    return C.Settings.ResourcePath + QString::fromUtf16(name);
}

QString THilfeCommands::UpdaterFile() const {
    return C.Settings.ProgramPath + QString::fromUtf16(UpdaterFileName);
}

QString THilfeCommands::LinkTarget(TMakerLink ALink) const {
    switch (ALink) {
    case TMakerLink::Mail:
        // A missing address must give an empty target, not a bare "mailto:?subject=", because
        // MM_HilfeClick disables the item by that emptiness.
        return FMaker.Mail.isEmpty() ? QString()
                                     : QStringLiteral("mailto:") + FMaker.Mail +
                                           QStringLiteral("?subject=") + Caption;
    case TMakerLink::Homepage:
        return FMaker.Homepage;
    case TMakerLink::Spenden:
        break;
    }
    return FMaker.Spenden;
}

std::array<std::pair<QAction*, THilfeText>, 3>
THilfeCommands::TextItems(const THauptMenus& AMenus) {
    return {{{AMenus.MM_H_Hilfe, THilfeText::Hilfe},
             {AMenus.MM_H_Kurztasten, THilfeText::Kurztasten},
             {AMenus.MM_H_History, THilfeText::History}}};
}

std::array<std::pair<QAction*, TMakerLink>, 3>
THilfeCommands::LinkItems(const THauptMenus& AMenus) {
    return {{{AMenus.MM_H_Mail, TMakerLink::Mail},
             {AMenus.MM_H_Homepage, TMakerLink::Homepage},
             {AMenus.MM_H_Spenden, TMakerLink::Spenden}}};
}

void THilfeCommands::Serve(const THauptMenus& AMenus, TMenuEnabling& AEnabling, QObject* AContext) {
    // Each slot keeps its own copy of the enum value, as the array from TextItems lives only as
    // long as the loop. The slots also hold this object, so AContext has to be gone before it is.
    for (const auto& [item, text] : TextItems(AMenus))
        QObject::connect(item, &QAction::triggered, AContext,
                         [this, text] { MM_H_HilfeKurztastenHistoryClick(text); });
    for (const auto& [item, link] : LinkItems(AMenus))
        QObject::connect(item, &QAction::triggered, AContext,
                         [this, link] { MM_H_MailHomepageSpendenClick(link); });
    QObject::connect(AMenus.MM_H_Update, &QAction::triggered, AContext,
                     [this] { MM_H_UpdateClick(); });
    QObject::connect(AMenus.MM_H_Info, &QAction::triggered, AContext, [this] { MM_H_InfoClick(); });
    // The step holds a reference to the caller's table, not a copy, and reads the items from it at
    // each run.
    AEnabling.SetStep(AMenus.MM_Hilfe, [this, &AMenus] { MM_HilfeClick(AMenus); });
}

// Asks the disk anew at each run, so a help file or updater that is added or removed while the
// program runs changes its item the next time the menu opens.
void THilfeCommands::MM_HilfeClick(const THauptMenus& AMenus) const {
    for (const auto& [item, text] : TextItems(AMenus))
        item->setEnabled(IsFile(HelpFile(text)));
    for (const auto& [item, link] : LinkItems(AMenus))
        item->setEnabled(!LinkTarget(link).isEmpty());
    // Only an executable file can be started.
    const QFileInfo updater(UpdaterFile());
    AMenus.MM_H_Update->setEnabled(updater.isFile() && updater.isExecutable());
    // The information box needs no file or link, but its item starts disabled like the others and
    // has to be enabled here.
    AMenus.MM_H_Info->setEnabled(true);
}

void THilfeCommands::MM_H_HilfeKurztastenHistoryClick(THilfeText AText) {
    C.Desktop.OpenTextFile(HelpFile(AText));
}

void THilfeCommands::MM_H_MailHomepageSpendenClick(TMakerLink ALink) {
    // Tested here as well as in the enabling step, since the method is public and can be called
    // without going through the menu item.
    const QString target = LinkTarget(ALink);
    if (!target.isEmpty())
        C.Desktop.Open(target);
}

void THilfeCommands::MM_H_UpdateClick() {
    const QString folder = GetTempDir();
    const QString path = folder + QString::fromUtf16(UpdateRequestFileName);
    // Without an owner the caption becomes an empty line rather than a missing one, so the lines
    // after it keep their places in the request.
    const QStringList lines =
        UpdateRequestLines(C.Owner ? C.Owner->window()->windowTitle() : QString(),
                           QCoreApplication::applicationFilePath(), FLook());
    // Every line ends in CR LF, the last one too. The bytes are made once, so each attempt below
    // writes the same request.
    const QByteArray bytes =
        EncodeTextFile(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // Without a private temporary folder there is no place for the request: never a
    // file relative to whatever folder the program was started in.
    if (!folder.isEmpty()) {
        // An old request that is write-protected could keep the new one from taking its place.
        if (DurableFile::Exists(path))
            DurableFile::MakeWritable(path);
        for (int attempt = 1; attempt <= FRetry.Attempts; ++attempt) {
            // The updater gets only the bare file name, without the folder. It is started after
            // the write, as it would otherwise find no request or an old one.
            if (DurableFile::ReplaceFile(path, std::string_view(bytes.constData(), bytes.size()))) {
                // Whether the updater really starts is its own business, as with any
                // program the desktop starts.
                C.Desktop.Start(UpdaterFile(), {QString::fromUtf16(UpdateRequestFileName)});
                return;
            }
            // No pause follows the last failure: five attempts have four pauses between them, and
            // then the error box comes at once. A missing temporary folder ends in the same box,
            // where path is then the file name alone.
            if (attempt < FRetry.Attempts)
                FRetry.pause();
        }
    }
    C.Services.Boxes.Error(C.Owner,
                           QStringLiteral("Es ist ein Fehler beim Aktualisieren aufgetreten!\r\n"
                                          "Die Datei \"%1\" konnte nicht gespeichert werden.")
                               .arg(path));
}

void THilfeCommands::MM_H_InfoClick() {
    QStringList lines{Caption, QStringLiteral("Es wird ein Textdokument Zeilenweise durchsucht und "
                                              "die Ergebnisse in einer Liste angezeigt.")};
    // Contact may be empty; the box then shows just the caption and the sentence.
    lines += FMaker.Contact;
    C.Services.Boxes.Information(C.Owner, lines.join(QStringLiteral("\r\n")));
}

} // namespace Kelvaro
