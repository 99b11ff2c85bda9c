/*
 * Gives labels clicks, link behaviour, colour and shadow. Mouse release and, for links, the
 * activation keys both end in Activate(), which emits Click, so listeners need only that signal.
 */
#include "window/EffectLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TClickLabel::TClickLabel(const QString& componentName, QWidget* parent, TKind kind)
    : QLabel(parent), link_(kind == Link)
{
    setObjectName(componentName);
    if (link_)
        setFocusPolicy(Qt::StrongFocus);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Letting go outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Activate();
}

void TClickLabel::keyPressEvent(QKeyEvent* event)
{
    const bool activates =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter still goes
    // to QLabel. A held key activates once.
    if (link_ && activates && !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!link_ || !hasFocus())
        return;
    // A label draws no focus of its own: a dotted frame in its text colour.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past the rectangle's size: a 100 by 20 label needs 99
    // by 19 to keep its right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TEffectLabel::TEffectLabel(const QString& componentName, QWidget* parent, TKind kind)
    : TClickLabel(componentName, parent, kind)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TEffectLabel::SetEffectColor(const QColor& color)
{
    // Replaces the label's whole style sheet, so any other rule set there is lost.
    setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

void TEffectLabel::SetShadow(const QColor& color)
{
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(color);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    // The label owns the effect and deletes the one it had before.
    setGraphicsEffect(shadow);
}

// QLabel's setText is not virtual: a call through a QLabel pointer skips the comparison and the
// signal.
void TEffectLabel::setText(const QString& text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    emit TextChange(text);
}

TClickImage::TClickImage(const QString& componentName, QWidget* parent, TKind kind)
    : TClickLabel(componentName, parent, kind)
{}
