#include "window/StartupSplash.h"

#include "window/SkinManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int kExposeWaitMs = 250;

} // namespace

TStartupSplash::TStartupSplash()
{
    Q_INIT_RESOURCE(resources); // the artwork and skin live in a static library
    setObjectName(QStringLiteral("Splash"));
    // Told apart from the program's message boxes, which carry the bare program name.
    setWindowTitle(QStringLiteral("Kavora Radio - ucitavanje"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setProperty("bevel", "raised");
    TSkinManager().Apply(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAccessibleName(QStringLiteral("Kavora Radio"));
    layout->addWidget(logo);
    auto* text = new QLabel(QStringLiteral("Ucitavanje liste stanica..."), this);
    text->setObjectName(QStringLiteral("SplashText"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #ff9900;")); // the window's accent colour
    layout->addWidget(text);
    setFixedSize(sizeHint().expandedTo(QSize(240, 0)));
    // As in the main window.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

TStartupSplash::~TStartupSplash() { Finish(); }

void TStartupSplash::ShowNow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    cursorSet_ = true;
    qApp->installEventFilter(this);
    show();
    activateWindow(); // for Ctrl+Q
    // The start-up that follows may hold the event loop for a while before
    // it runs it again: be on the screen before it starts.
    const QDeadlineTimer deadline(kExposeWaitMs);
    while (!(windowHandle() && windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TStartupSplash::Finish()
{
    qApp->removeEventFilter(this);
    hide();
    if (cursorSet_)
        QGuiApplication::restoreOverrideCursor();
    cursorSet_ = false;
}

bool TStartupSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && !(widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup))
            Finish();
    }
    return false;
}

void TStartupSplash::closeEvent(QCloseEvent* event)
{
    QFrame::closeEvent(event);
    Finish();
    emit Closed();
}
