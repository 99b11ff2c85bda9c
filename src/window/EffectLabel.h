#pragma once
#include <QLabel>

// A label that reports clicks. A link also takes the keyboard focus (Tab),
// shows it, reports Enter and Space as a click, and a screen reader meets it
// as a link; that is fixed when it is made, before a screen reader asks.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    enum TKind { Text, Link };
    TClickLabel(const QString& componentName, QWidget* parent, TKind kind);
    bool IsLink() const { return link_; }
    // What a click does, for the keyboard and for assistive technology.
    void Activate() { emit Click(); }

signals:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const bool link_;
};

// A label that draws its text in a colour of its own (the accent colour, or
// black with a grey shadow). Text is always plain.
class TEffectLabel : public TClickLabel {
    Q_OBJECT
public:
    TEffectLabel(const QString& componentName, QWidget* parent, TKind kind = Text);
    void SetEffectColor(const QColor& color);
    void SetShadow(const QColor& color);

    // Sets the text as QLabel does and announces a change of it, so that a
    // screen reader can say what the status line now says.
    void setText(const QString& text);

signals:
    void TextChange(const QString& text);
};

// An image that reports clicks (the logo). It shows no text: give it an
// accessible name.
class TClickImage : public TClickLabel {
    Q_OBJECT
public:
    TClickImage(const QString& componentName, QWidget* parent, TKind kind);
};
