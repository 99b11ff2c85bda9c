#pragma once
#include <QLabel>

// A label that draws its text in a colour of its own (the accent colour, or
// black with a grey shadow) and reports clicks. Text is always plain.
class TEffectLabel : public QLabel {
    Q_OBJECT
public:
    explicit TEffectLabel(const QString& componentName, QWidget* parent);
    void SetEffectColor(const QColor& color);
    void SetShadow(const QColor& color);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// An image that reports clicks (the logo).
class TClickImage : public QLabel {
    Q_OBJECT
public:
    explicit TClickImage(const QString& componentName, QWidget* parent);

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
