#pragma once

#include <QObject>

#include <functional>

// Tells when a modal window of the program (a dialog, a message box) has closed, once the
// close has been processed.
namespace Kelvaro {

class TModalEndWatch : public QObject {
    Q_OBJECT

public:
    TModalEndWatch(std::function<void()> AEnded, QObject* AParent);
    ~TModalEndWatch() override;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    std::function<void()> FEnded;
};

} // namespace Kelvaro
