/*
 * Shows a frameless window with a logo and one line of text, and ties its time on screen to an
 * application-wide busy cursor. ShowNow pushes the override cursor and Finish pops it; cursorSet_
 * records the outstanding push, so a close, the destructor and the message boxes may each call
 * Finish in whatever order they come. TBoxesAfterSplash owns the boxes it forwards to but holds
 * the splash by reference, so the splash has to outlive it.
 */
#include "window/StartupSplash.h"

#include "window/SkinManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

TStartupSplash::TStartupSplash()
{
    Q_INIT_RESOURCE(resources); // the artwork and skin live in a static library
    setObjectName(QStringLiteral("Splash"));
    // Told apart from the program's message boxes, which carry the bare program name.
    setWindowTitle(QStringLiteral("Kavora Radio - ucitavanje"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setProperty("bevel", "raised");
    // Applied after the name and the property are set: Qt does not work out a style sheet's
    // property selectors again when a property changes later.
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
    // Measured once both labels are in the layout. 240 is a least width: a hint of 200x90 becomes
    // 240x90, one of 300x90 stays.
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
    show();
    activateWindow(); // for Ctrl+Q
}

void TStartupSplash::Finish()
{
    hide();
    // Qt stacks override cursors, so a pop without a push of our own would remove somebody else's.
    if (cursorSet_)
        QGuiApplication::restoreOverrideCursor();
    cursorSet_ = false;
}

TBoxesAfterSplash::TBoxesAfterSplash(std::unique_ptr<TMessageBoxes> boxes, TStartupSplash& splash)
    : boxes_(std::move(boxes)), splash_(splash)
{}

void TBoxesAfterSplash::ShowMessage(const QString& text, TClosed closed)
{
    splash_.Finish();
    boxes_->ShowMessage(text, std::move(closed));
}

void TBoxesAfterSplash::ShowError(const QString& text, TClosed closed)
{
    splash_.Finish();
    boxes_->ShowError(text, std::move(closed));
}

void TStartupSplash::closeEvent(QCloseEvent* event)
{
    QFrame::closeEvent(event);
    // Before Closed, so that a directly connected slot finds the cursor already given back.
    Finish();
    emit Closed();
}
