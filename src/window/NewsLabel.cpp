#include "window/NewsLabel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

TNewsLabel::TNewsLabel(const QString& componentName, QWidget* parent) : TEffectLabel(componentName, parent)
{
    setAttribute(Qt::WA_StaticContents);
    connect(this, &TEffectLabel::TextChange, this, &TNewsLabel::Retake);
    // What lies under the label is the parent's painting.
    if (parent != nullptr)
        parent->installEventFilter(this);
}

bool TNewsLabel::event(QEvent* event)
{
    const bool handled = TEffectLabel::event(event);
    switch (event->type()) {
    case QEvent::Resize:
        // Each tick resizes the label: the image stays while it covers it.
        if (!ImageCovers())
            Retake();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ScreenChangeInternal:
        Retake();
        break;
    default:
        break;
    }
    return handled;
}

bool TNewsLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
            Retake();
            break;
        default:
            break;
        }
    }
    return TEffectLabel::eventFilter(watched, event);
}

bool TNewsLabel::ImageCovers() const
{
    const QSize image = whole_.deviceIndependentSize().toSize();
    return !whole_.isNull() && whole_.devicePixelRatio() == devicePixelRatioF() && image.height() == height()
           && image.width() >= width();
}

void TNewsLabel::paintEvent(QPaintEvent* event)
{
    if (taking_ || !ImageCovers()) {
        TEffectLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    for (const QRect& strip : event->region())
        painter.drawPixmap(strip, whole_, QRectF(QRectF(strip).topLeft() * whole_.devicePixelRatio(),
                                                 QSizeF(strip.size()) * whole_.devicePixelRatio()));
}

void TNewsLabel::Retake()
{
    if (taking_)
        return;
    whole_ = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Only whole, on a window that is shown: a narrower label has not drawn
    // all of its text, a hidden one nothing yet.
    QWidget* window = this->window();
    if (!isVisible() || window == nullptr || width() < sizeHint().width() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    QPixmap image(size() * ratio);
    image.setDevicePixelRatio(ratio);
    taking_ = true;
    window->render(&image, QPoint(), QRegion(QRect(mapTo(window, QPoint(0, 0)), size())),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    taking_ = false;
    whole_ = image;
    // The image holds what lies under the label too: nothing under it need paint.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}
