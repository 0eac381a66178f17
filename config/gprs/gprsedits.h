#pragma once
// The GPRS tool's filtered number and identifier fields, and its group box. The filters are
// plain functions of the field's state, so their tables are tested without widgets. Typed keys
// go through the key filter; whatever way text arrives (keys, paste, drop, an input method), the
// field's whole text must then fit its class (g_GprsTextFits), else the change is refused. The
// group box draws through g_PaintXPGroupBox.
#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QString>

enum class GprsEditKind { Num, ID, CenterNum, BFM, SendNum, TriggerUnit };

// What a field holds when a character arrives.
struct tagEditState {
    QString text;
    int cursor = 0;
    bool hasSelection = false;
    bool editingKey = false;  // backspace, Ctrl or Delete held down
};

// Whether the character passes: the class's characters, and for the classes with a limit (149,
// 3, 65535) the field's text with the digit appended at its end may not exceed the limit unless
// the digit replaces a selection. A held editing key lets everything pass.
bool g_GprsEditAccepts(GprsEditKind kind, const tagEditState& state, QChar ch);
// The limit of the classes that check one while typing (0: none).
int g_GprsEditLimit(GprsEditKind kind);
// Whether a whole text fits the class: only its characters ("+" of a centre number only first),
// and at most its limit. An empty text fits.
bool g_GprsTextFits(GprsEditKind kind, const QString& text);

class CGprsEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CGprsEdit(GprsEditKind kind, QWidget* parent = nullptr);
    GprsEditKind Kind() const { return m_kind; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    GprsEditKind m_kind;
    bool m_editingKey = false;
};

// How a group box is drawn. Style 0 is a frame broken by the caption, any other value a filled
// rounded box with a caption band. Alignment 1 centres the caption, 2 puts it right, others left.
struct tagXPGroupBoxLook {
    QString caption;  // already with its surrounding spaces
    QFont font;
    QColor border;
    QColor captionBackground;
    QColor bodyBackground;
    QColor captionText;
    int style = 0;
    int alignment = 0;
};
// Paints the box into the widget's rectangle (its full size; the box is drawn 1 pixel inside).
void g_PaintXPGroupBox(QPainter& painter, const QRect& widgetRect, const tagXPGroupBoxLook& look);

class CXPGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit CXPGroupBox(const QString& text = {}, QWidget* parent = nullptr);

    CXPGroupBox& SetBorderColor(const QColor& c);
    CXPGroupBox& SetCaptionTextColor(const QColor& c);
    CXPGroupBox& SetBackgroundColor(const QColor& caption, const QColor& body);
    CXPGroupBox& SetBackgroundColor(const QColor& c);
    CXPGroupBox& SetStyle(int style);
    CXPGroupBox& SetText(const QString& text);
    CXPGroupBox& SetFontBold(bool on);
    CXPGroupBox& SetFontName(const QString& face);
    CXPGroupBox& SetFontUnderline(bool on);
    CXPGroupBox& SetFontItalic(bool on);
    CXPGroupBox& SetFontSize(int points);
    CXPGroupBox& SetFont(const QFont& font);
    CXPGroupBox& SetAlignment(int alignment);
    // The look a paint uses now (the window text as caption when none was set).
    tagXPGroupBoxLook Look() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CXPGroupBox& Refresh();
    tagXPGroupBoxLook m_look;
};
