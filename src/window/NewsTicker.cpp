#include "window/NewsTicker.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <limits>

int TTickerSteps::Tick(int currentWidth)
{
    if (currentWidth < fullWidth_)
        return currentWidth + Growth;
    if (holdCount_ == HoldLimit) {
        holdCount_ = 0;
        return 0;
    }
    ++holdCount_;
    return currentWidth;
}

int TTickerSteps::TicksToChange(int currentWidth) const
{
    if (currentWidth < fullWidth_)
        return 1;
    return HoldLimit - holdCount_ + 1;
}

TScroller::TScroller(std::function<int()> ticksToChange, QObject* parent)
    : QObject(parent), timer_(new QTimer(this)), ticksToChange_(std::move(ticksToChange))
{
    // A coarse timer may be 5 % late: a 5.1 s hold would end a tick or more
    // away from its place.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TScroller::Wake);
}

void TScroller::start() { Plan(); }

void TScroller::stop() { timer_->stop(); }

void TScroller::setInterval(int ms)
{
    interval_ = std::max(1, ms);
    if (isActive())
        Plan();
}

void TScroller::Wake()
{
    for (int tick = 0; tick < due_; ++tick) {
        emit timeout();
        if (!isActive())
            return; // a tick's handler stopped the ticker
    }
    Plan();
}

void TScroller::Plan()
{
    due_ = std::max(1, ticksToChange_());
    timer_->start(due_ * interval_);
}

namespace {

// Whether any character of `text` is written right to left: the line is
// then ordered as a whole, and a start of it may not lie where it does in
// the whole line.
bool HasRightToLeft(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

TNewsTicker::TNewsTicker(const QString& componentName, QWidget* parent)
    : TEffectLabel(componentName, parent),
      scroller_(new TScroller([this] { return steps_.TicksToChange(width()); }, this))
{
    scroller_->setObjectName(QStringLiteral("Scroller"));
    setAttribute(Qt::WA_StaticContents);
    connect(this, &TEffectLabel::TextChange, this, &TNewsTicker::Retake);
    // What lies under the ticker is the parent's painting.
    if (parent != nullptr)
        parent->installEventFilter(this);
}

void TNewsTicker::ShowNews(const QString& text)
{
    setText(text);
    // The label sizes itself to its text; that width is what the ticker reveals.
    resize(sizeHint().width(), height());
    steps_.SetFullWidth(width());
}

void TNewsTicker::Tick() { resize(steps_.Tick(width()), height()); }

bool TNewsTicker::event(QEvent* event)
{
    const bool handled = TEffectLabel::event(event);
    switch (event->type()) {
    case QEvent::Resize:
        // Each tick resizes the ticker: the image stays while it covers it.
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

bool TNewsTicker::eventFilter(QObject* watched, QEvent* event)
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

int TNewsTicker::ShowableWidth() const
{
    int showable = std::numeric_limits<int>::max();
    int left = 0; // this ticker's left edge in the parent looked at
    for (const QWidget* widget = this; !widget->isWindow() && widget->parentWidget() != nullptr;
         widget = widget->parentWidget()) {
        left += widget->x();
        showable = std::min(showable, widget->parentWidget()->width() - left);
    }
    return std::max(0, showable);
}

QString TNewsTicker::ShownText() const
{
    const QString& whole = text();
    // Measured piece by piece until past the edge, with room for what the
    // pieces' joins lay out otherwise (kerning, ligatures): the glyphs before
    // the cut stand where they stand in the whole line.
    const QFontMetricsF metrics(font());
    const qreal enough = ShowableWidth() + 4 * metrics.height();
    constexpr qsizetype kPiece = 64;
    qreal advance = 0;
    qsizetype end = 0;
    while (end < whole.size() && advance <= enough) {
        qsizetype next = std::min(whole.size(), end + kPiece);
        if (next < whole.size() && whole[next - 1].isHighSurrogate())
            ++next;
        advance += metrics.horizontalAdvance(whole.mid(end, next - end));
        end = next;
    }
    return end == whole.size() ? whole : whole.left(end);
}

void TNewsTicker::PaintText(QPaintEvent* event)
{
    // A line written right to left is ordered as a whole: the label's own painting.
    if (HasRightToLeft(text())) {
        TEffectLabel::paintEvent(event);
        return;
    }
    // As a plain label draws its text at its whole width, and cut by the
    // ticker's own width.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    QRect line = contentsRect();
    line.setWidth(std::max(line.width(), sizeHint().width()));
    const int flags = QStyle::visualAlignment(Qt::LeftToRight, alignment()) | Qt::TextForceLeftToRight;
    style()->drawItemText(&painter, line, flags, option.palette, isEnabled(), ShownText(), foregroundRole());
}

bool TNewsTicker::ImageCovers() const
{
    const QSize image = whole_.deviceIndependentSize().toSize();
    return !whole_.isNull() && whole_.devicePixelRatio() == devicePixelRatioF() && image.height() == height()
        && image.width() >= std::min(width(), ShowableWidth());
}

void TNewsTicker::paintEvent(QPaintEvent* event)
{
    const QRect image(QPoint(0, 0), whole_.deviceIndependentSize().toSize());
    if (taking_ || !ImageCovers() || !image.contains(event->region().boundingRect())) {
        PaintText(event);
        return;
    }
    QPainter painter(this);
    for (const QRect& strip : event->region())
        painter.drawPixmap(strip, whole_,
                           QRectF(QRectF(strip).topLeft() * whole_.devicePixelRatio(),
                                  QSizeF(strip.size()) * whole_.devicePixelRatio()));
}

void TNewsTicker::Retake()
{
    if (taking_)
        return;
    whole_ = QPixmap();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Only whole, as far as it can show, on a window that is shown: a
    // narrower ticker has not drawn all it will show, a hidden one nothing yet.
    QWidget* window = this->window();
    const int showable = ShowableWidth();
    const QSize drawn(std::min(width(), showable), height());
    if (!isVisible() || window == nullptr || drawn.width() < std::min(sizeHint().width(), showable)
        || drawn.width() <= 0 || drawn.height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    QPixmap image(drawn * ratio);
    image.setDevicePixelRatio(ratio);
    taking_ = true;
    window->render(&image, QPoint(), QRegion(QRect(mapTo(window, QPoint(0, 0)), drawn)),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    taking_ = false;
    whole_ = image;
    // The image holds what lies under the ticker too: nothing under it need paint.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}
