/*
 * Passes each request for the desktop straight on to the program's helper functions.
 */
#include "ui/DesktopOpener.h"

#include "app/ZqUtils.h"

namespace Kelvaro {
namespace {

class TShellOpener final : public TDesktopOpener {
public:
    bool Open(const QString& AFileOrAddress) override { return ShellOpen(AFileOrAddress); }
    bool OpenTextFile(const QString& AFileName) override {
        // The qualification is needed: unqualified, the name would find this method and call
        // itself without end.
        return Kelvaro::OpenTextFile(AFileName);
    }
    bool Start(const QString& AProgram, const QStringList& AParameters) override {
        return ShellOpen(AProgram, AParameters);
    }
};

} // namespace

TDesktopOpener& DefaultDesktopOpener() {
    static TShellOpener opener;
    return opener;
}

} // namespace Kelvaro
