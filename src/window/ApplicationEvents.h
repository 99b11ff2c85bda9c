#pragma once
#include <QObject>
#include <functional>

class QEvent;

// Sees every event of the application before its target does; OnMessage
// may set `handled` to drop it.
class TApplicationEvents : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QObject* target, QEvent* event, bool& handled)>;
    explicit TApplicationEvents(QObject* parent = nullptr);
    ~TApplicationEvents() override;
    Handler OnMessage;

protected:
    bool eventFilter(QObject* target, QEvent* event) override;
};
