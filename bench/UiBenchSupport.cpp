/*
 * Sets up one widget application with a shown owner window, lends both to benchmarks as a dialog
 * environment, and times a modal dialog from its making to its first drawing.
 */
#include "UiBenchSupport.h"

#include <QApplication>
#include <QTimer>

namespace Kelvaro::Bench {

TUiBench::TUiBench() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to these, so they must outlive the constructor.
    static int argc = 1;
    static char name[] = "kelvaro-bench";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    Owner = new QWidget();
    Owner->show();
}

TDialogEnv TUiBench::Env() {
    return TDialogEnv{Owner, TDialogLook{QFont(), Qt::black, Qt::white},
                      TUiServices{Tolk, Player, Boxes}};
}

TUiBench& UiBench() {
    static TUiBench* bench = new TUiBench();
    return *bench;
}

double OpenedIn(QDialog& ADialog, Clock::time_point AMadeAt) {
    double took = 0;
    QTimer poll;
    // exec() blocks, so the check runs inside its event loop.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!ADialog.isVisible())
            return;
        poll.stop();
        ADialog.grab();
        took = Seconds(AMadeAt);
        ADialog.reject();
    });
    poll.start();
    ADialog.exec();
    return took;
}

} // namespace Kelvaro::Bench
