#include "window/NowPlaying.h"

#include <QEvent>

TNowPlaying::TNowPlaying(QWidget& statusLine) : QLabel(&statusLine)
{
    setObjectName(QStringLiteral("NowPlaying"));
    setTextFormat(Qt::PlainText); // a title is text, whatever it looks like
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleDescription(QStringLiteral("Naslov koji svira"));
    setGeometry(statusLine.rect());
    statusLine.installEventFilter(this);
    show();
}

void TNowPlaying::Show(const QString& title) { setText(title); }

bool TNowPlaying::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

// The status line shows what it shows; this element is there to be read.
void TNowPlaying::paintEvent(QPaintEvent*) {}
