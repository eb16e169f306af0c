#include "UiBenchSupport.h"

#include <QApplication>

namespace Kelvaro::Bench {

TUiBench::TUiBench() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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

} // namespace Kelvaro::Bench
