/*
 * Filters what can be entered into number and identifier fields, and paints a configurable group
 * box. A typed character goes from keyPressEvent to g_GprsEditAccepts with a snapshot of the
 * field; QLineEdit then inserts it and the validator tests the resulting text with g_GprsTextFits.
 * The group box keeps its appearance in m_look: setters change it and queue a repaint, and
 * paintEvent hands the result of Look to the painting function.
 */
#include "config/gprs/gprsedits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QValidator>

int g_GprsEditLimit(GprsEditKind kind)
{
    // Num, ID and CenterNum give 0, which both filters read as no limit, not as a maximum of zero.
    switch (kind) {
    case GprsEditKind::BFM: return 149;
    case GprsEditKind::SendNum: return 3;
    case GprsEditKind::TriggerUnit: return 65535;
    default: return 0;
    }
}

bool g_GprsEditAccepts(GprsEditKind kind, const tagEditState& state, QChar ch)
{
    // Passing here does not settle it: a letter typed into a Num field while Delete is held gets
    // through, and the validator then refuses the changed text.
    if (state.editingKey)
        return true;
    const char16_t c = ch.unicode();
    const bool digit = c >= u'0' && c <= u'9';
    const bool backspace = c == u'\b';
    bool inSet = false;
    switch (kind) {
    case GprsEditKind::Num:
    case GprsEditKind::TriggerUnit: inSet = backspace || digit; break;
    case GprsEditKind::ID: inSet = backspace || digit || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); break;
    case GprsEditKind::CenterNum: inSet = backspace || digit || (c == u'+' && state.cursor == 0 && !state.hasSelection); break;
    case GprsEditKind::BFM: inSet = digit; break;
    case GprsEditKind::SendNum: inSet = backspace || (c >= u'0' && c <= u'3'); break;
    }
    if (!inSet)
        return false;
    const int limit = g_GprsEditLimit(kind);
    if (limit == 0 || !digit || state.hasSelection)
        return true;
    // The digit counts at the end of the text, wherever the caret stands.
    bool ok = false;
    // A TriggerUnit field holding 6553 takes 5 (65535) and refuses 6 (65536). A number too long
    // for qlonglong clears ok and is refused as well.
    const qlonglong value = (state.text + ch).toLongLong(&ok);
    return ok && value <= limit;
}

bool g_GprsTextFits(GprsEditKind kind, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool digit = c >= u'0' && c <= u'9';
        bool fits = digit;
        if (kind == GprsEditKind::ID)
            fits = digit || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        else if (kind == GprsEditKind::CenterNum)
            fits = digit || (c == u'+' && i == 0);
        else if (kind == GprsEditKind::SendNum)
            fits = c >= u'0' && c <= u'3';
        if (!fits)
            return false;
    }
    const int limit = g_GprsEditLimit(kind);
    // The size test comes first, so the conversion cannot overflow. It also bounds leading zeros:
    // 0000000003 fits SendNum, but one more zero makes eleven characters and is refused.
    return limit == 0 || text.isEmpty() || (text.size() <= 10 && text.toLongLong() <= limit);
}

namespace {
// The last gate of every change of the text, however it came.
class CGprsTextValidator final : public QValidator {
public:
    CGprsTextValidator(GprsEditKind kind, QObject* parent) : QValidator(parent), m_kind(kind) {}
    // There is no Intermediate answer, so each step of typing must already fit. An empty text has
    // to be acceptable, otherwise the field could not be cleared.
    State validate(QString& input, int&) const override { return g_GprsTextFits(m_kind, input) ? Acceptable : Invalid; }

private:
    GprsEditKind m_kind;
};
}  // namespace

CGprsEdit::CGprsEdit(GprsEditKind kind, QWidget* parent) : QLineEdit(parent), m_kind(kind)
{
    // setValidator does not take ownership; the field, as parent, deletes the validator.
    setValidator(new CGprsTextValidator(kind, this));
}

static bool s_IsEditingKey(int key)
{
    return key == Qt::Key_Backspace || key == Qt::Key_Control || key == Qt::Key_Delete;
}

void CGprsEdit::keyPressEvent(QKeyEvent* event)
{
    if (s_IsEditingKey(event->key()))
        m_editingKey = true;
    const QString text = event->text();
    // Keys without a character (arrows, Home, Ctrl+letter shortcuts) move and edit as usual.
    const bool shortcut = event->modifiers() & Qt::ControlModifier;
    // Control characters such as the one Backspace sends are not printable and skip the filter.
    // Ctrl+V skips it too, leaving pasted text to the validator.
    if (!shortcut && text.size() == 1 && text.at(0).isPrint()) {
        const tagEditState state{QLineEdit::text(), cursorPosition(), hasSelectedText(), m_editingKey};
        if (!g_GprsEditAccepts(m_kind, state, text.at(0))) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CGprsEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (s_IsEditingKey(event->key()))
        m_editingKey = false;
    QLineEdit::keyReleaseEvent(event);
}

void CGprsEdit::focusOutEvent(QFocusEvent* event)
{
    // A key released while another window had the focus never reaches the field.
    m_editingKey = false;
    QLineEdit::focusOutEvent(event);
}

void g_PaintXPGroupBox(QPainter& p, const QRect& widgetRect, const tagXPGroupBoxLook& look)
{
    const QRect r = widgetRect.adjusted(1, 1, -1, -1);
    const QFontMetrics fm(look.font);
    // A default QSize is -1 by -1, so without a caption capRect is empty and neither its fill nor
    // its text is drawn. In style 0 the frame then starts at the top, because -1 / 2 is 0.
    const QSize cap = look.caption.isEmpty() ? QSize() : QSize(fm.horizontalAdvance(look.caption), fm.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(look.font);
    const QPen pen(look.border, 1);
    QRect capRect;
    if (look.style != 0) {
        p.setPen(pen);
        p.setBrush(look.captionBackground);
        p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 5, 5);
        p.setBrush(look.bodyBackground);
        // The body covers all but a band at the top. With a caption 15 pixels high it starts 19
        // down, leaving 2 pixels above and 2 below the text.
        p.drawRect(QRect(QPoint(r.left(), r.top() + cap.height() + 4), r.bottomRight()).adjusted(0, 0, -1, -1));
        const int left = look.alignment == 1   ? r.left() + (r.width() - cap.width()) / 2
                         : look.alignment == 2 ? r.right() - 2 - cap.width()
                                               : r.left() + 2;
        capRect = QRect(left, r.top() + 2, cap.width(), cap.height());
    } else {
        const int left = look.alignment == 1   ? r.left() + (r.width() - cap.width()) / 2
                         : look.alignment == 2 ? r.right() - 10 - cap.width()
                                               : r.left() + 10;
        capRect = QRect(left, r.top(), cap.width(), cap.height());
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The top line runs through the caption's middle, 8 pixels down for a height of 16, so the
        // frame must be drawn before fillRect opens the gap for the text.
        p.drawRoundedRect(QRect(QPoint(r.left(), r.top() + cap.height() / 2), r.bottomRight()).adjusted(0, 0, -1, -1), 5, 5);
        if (!capRect.isEmpty())
            p.fillRect(capRect, look.captionBackground);
    }
    if (!capRect.isEmpty()) {
        p.setPen(look.captionText);
        p.drawText(capRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip, look.caption);
    }
    p.restore();
}

CXPGroupBox::CXPGroupBox(const QString& text, QWidget* parent) : QGroupBox(text, parent)
{
    const QPalette pal = QApplication::palette();
    m_look.font = font();
    m_look.border = pal.color(QPalette::Dark);
    m_look.captionBackground = pal.color(QPalette::Button);
    m_look.bodyBackground = pal.color(QPalette::Button);
    m_look.captionText = pal.color(QPalette::WindowText);
}

tagXPGroupBoxLook CXPGroupBox::Look() const
{
    tagXPGroupBoxLook look = m_look;
    // The title is filled into the copy, so later title changes still show. After SetText the
    // caption holds at least its two spaces, even for an empty text, and the title no longer
    // counts.
    if (look.caption.isEmpty() && !title().isEmpty())
        look.caption = QLatin1Char(' ') + title() + QLatin1Char(' ');
    return look;
}

void CXPGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    g_PaintXPGroupBox(p, rect(), Look());
}

CXPGroupBox& CXPGroupBox::Refresh()
{
    // Both calls only queue a repaint, so a chain of setters does not paint at each step. The
    // parent's area is included because the box leaves parts of its rectangle unpainted.
    update();
    if (QWidget* parent = parentWidget())
        parent->update(geometry());
    return *this;
}

CXPGroupBox& CXPGroupBox::SetBorderColor(const QColor& c)
{
    m_look.border = c;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetCaptionTextColor(const QColor& c)
{
    m_look.captionText = c;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetBackgroundColor(const QColor& caption, const QColor& body)
{
    m_look.captionBackground = caption;
    m_look.bodyBackground = body;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetBackgroundColor(const QColor& c)
{
    return SetBackgroundColor(c, c);
}

CXPGroupBox& CXPGroupBox::SetStyle(int style)
{
    m_look.style = style;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetText(const QString& text)
{
    m_look.caption = QLatin1Char(' ') + text + QLatin1Char(' ');
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetFontBold(bool on)
{
    // The caption is measured with this font at each paint, so its position and the frame follow
    // by themselves.
    m_look.font.setWeight(on ? QFont::Bold : QFont::Normal);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetFontName(const QString& face)
{
    m_look.font.setFamily(face);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetFontUnderline(bool on)
{
    m_look.font.setUnderline(on);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetFontItalic(bool on)
{
    m_look.font.setItalic(on);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetFontSize(int points)
{
    m_look.font.setPointSize(points);
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetFont(const QFont& font)
{
    m_look.font = font;
    return Refresh();
}

CXPGroupBox& CXPGroupBox::SetAlignment(int alignment)
{
    m_look.alignment = alignment == 1 || alignment == 2 ? alignment : 0;
    return Refresh();
}
