#pragma once
#include <QObject>

class QSocketNotifier;

// The requests to end that the system sends a program (SIGTERM at logout or
// from a service manager, SIGINT from Ctrl+C on a terminal, SIGHUP when the
// terminal goes), delivered as `Requested` on the event loop instead of
// ending the process on the spot. A second such signal, while the first is
// being handled, ends the program at once as it would have without this
// object. One object per process; where the system has no such signals it
// never emits.
class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    // Puts back what the signals did before.
    ~TTerminationSignals() override;

signals:
    void Requested();

private:
    QSocketNotifier* notifier_ = nullptr;
};
