/*
 * Implements two clickable labels, one for coloured plain text and one for a picture. Each release
 * handler lets QLabel act first, then emits Click if the shared test accepts the event.
 */
#include "EffectLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>

namespace {
bool IsClick(const QWidget& widget, const QMouseEvent& event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so letting go outside cancels the click.
    return event.button() == Qt::LeftButton && widget.rect().contains(event.position().toPoint());
}
} // namespace

TEffectLabel::TEffectLabel(const QString& componentName, QWidget* parent) : QLabel(parent)
{
    setObjectName(componentName);
    setTextFormat(Qt::PlainText);
    // A screen reader reads the label's text; the component name tells which label it is.
    setAccessibleDescription(componentName);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TEffectLabel::SetEffectColor(const QColor& color)
{
    setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

void TEffectLabel::SetShadow(const QColor& color)
{
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(color);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    // The label owns the effect and deletes the one set before, so a repeated call replaces the
    // shadow.
    setGraphicsEffect(shadow);
}

void TEffectLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (IsClick(*this, *event))
        emit Click();
}

TClickImage::TClickImage(const QString& componentName, QWidget* parent) : QLabel(parent)
{
    setObjectName(componentName);
    setAccessibleName(componentName);
}

void TClickImage::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (IsClick(*this, *event))
        emit Click();
}
