/*
 * Holds the control's dialogs for the zoom scale and the start point, and its about box. The two
 * input dialogs each pair a window with a model that parses and checks the typed text and warns
 * when it is refused. Their OK buttons lead to an overridden accept, which asks the model first
 * and closes the dialog only when the model agrees. After that the caller can take the values from
 * the model.
 */
#include "controls/lusk/luskdialogs.h"
#include "controls/lusk/luskstrings.h"
#include "platform/core/prompt.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Message boxes of the control carry its own caption.
void Warn(UINT id)
{
    g_PromptService().MessageBox(g_LuskString(id), QStringLiteral("Orvista"), MB_OK, id);
}

// Leading "digits[.digits]" of a text (blanks before it skipped): its integer and fraction digits.
void SplitLeadingNumber(const QString& text, QString& whole, QString& fraction)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    // isDigit also accepts digits of other scripts, so the test against 128 limits it to 0 to 9.
    // Parsing stops at the first other character: "12.5.7" gives "12" and "5", and ".5" gives an
    // empty whole part. The results are appended, so the callers pass empty strings.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        whole += t[i++];
    if (i < t.size() && t[i] == u'.')
        for (++i; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i)
            fraction += t[i];
}

// The control's picture: a pair of axes with an arc through the first quadrant.
QPixmap ControlIcon(int side, qreal dpr)
{
    // The pixmap has side times dpr device pixels, while the drawing below keeps using logical
    // units: 32 at a ratio of 1.5 makes 48 pixels.
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates are laid out on a grid of 32 units, and u scales them to the requested side.
    const qreal u = side / 32.0;
    p.setPen(QPen(QColor(0x3b, 0x3f, 0x45), 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(4 * u, 28 * u), QPointF(30 * u, 28 * u));
    p.drawLine(QPointF(4 * u, 28 * u), QPointF(4 * u, 2 * u));
    p.drawPolyline(QPolygonF{QPointF(26 * u, 25 * u), QPointF(30 * u, 28 * u), QPointF(26 * u, 31 * u)});
    p.drawPolyline(QPolygonF{QPointF(1 * u, 6 * u), QPointF(4 * u, 2 * u), QPointF(7 * u, 6 * u)});
    QPainterPath path(QPointF(8 * u, 24 * u));
    path.lineTo(QPointF(14 * u, 24 * u));
    // Qt counts angles counter-clockwise, so -90 from 180 runs clockwise, from the left end of the
    // ellipse at (8, 24) to its top at (20, 8).
    path.arcTo(QRectF(8 * u, 8 * u, 24 * u, 32 * u), 180, -90);
    p.setPen(QPen(QColor(0x1a, 0x64, 0xc0), 2.5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    return pm;
}
}  // namespace

// ---- Zoom scale ---------------------------------------------------------------------------------

bool CCoordinateSetModel::OnScaleChanged(const QString& text)
{
    m_strScale = text.trimmed();
    return CanOK();
}

bool CCoordinateSetModel::CanOK() const
{
    // This is a check of characters, made while typing. A minus sign disables OK, but "." and
    // "1.2.3" pass; OnOK then reads them as 0 and 1.2.
    if (m_strScale.isEmpty())
        return false;
    for (QChar c : m_strScale)
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    return true;
}

bool CCoordinateSetModel::OnOK() const
{
    const double value = LeadingNumber(m_strScale);
    // Both ends are allowed. "." reads as 0 and is refused here.
    if (value > 100 || value < 0.01) {
        Warn(IDS_LUSK_SCALE_RANGE);
        return false;
    }
    return true;
}

double CCoordinateSetModel::LeadingNumber(const QString& text)
{
    QString whole, fraction;
    SplitLeadingNumber(text, whole, fraction);
    if (whole.isEmpty() && fraction.isEmpty())
        return 0;
    // The added zeros keep the text a complete number when one side is missing: "5." becomes "5.0"
    // and ".5" becomes "0.50".
    return (whole.isEmpty() ? QStringLiteral("0") : whole).append(u'.').append(fraction).append(u'0').toDouble();
}

std::int32_t CCoordinateSetModel::Hundredths(const QString& text)
{
    QString whole, fraction;
    SplitLeadingNumber(text, whole, fraction);
    // Callers store only checked scales (at most 100); longer texts are cut at the range's end.
    const qint64 w = whole.size() > 7 ? 10000000 : whole.toLongLong();
    // Further digits are cut off, not rounded: "1.5" gives 150, "1.239" gives 123 and "0.01" gives
    // 1. Working on the digits avoids the rounding of a double.
    const QString f = (fraction + QStringLiteral("00")).left(2);
    return std::int32_t(w * 100 + f.toInt());
}

CCoordinateSet::CCoordinateSet(const QString& scale, QWidget* parent)
    : QDialog(parent), m_pEdit(new QLineEdit(this)), m_pOk(new QPushButton(g_LuskString(IDS_LUSK_ZOOM_OK), this))
{
    setWindowTitle(g_LuskString(IDS_LUSK_ZOOM_CAPTION));
    m_pEdit->setObjectName(QStringLiteral("211"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(g_LuskString(IDS_LUSK_ZOOM_SCALING), this));
    row->addWidget(m_pEdit, 1);
    row->addWidget(new QLabel(g_LuskString(IDS_LUSK_ZOOM_RATIO), this));
    auto* buttons = new QDialogButtonBox(this);
    m_pOk->setDefault(true);
    buttons->addButton(m_pOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(new QPushButton(g_LuskString(IDS_LUSK_ZOOM_CANCEL), this), QDialogButtonBox::RejectRole);
    // accept is virtual, so this connection reaches the override below and its range check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(row);
    layout->addWidget(buttons);
    m_pEdit->setMinimumWidth(120);
    connect(m_pEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_pOk->setEnabled(m_model.OnScaleChanged(text)); });
    m_pEdit->setText(scale);
    // setText sends no signal when the text does not change, as with an empty scale, so the
    // button's state is set explicitly.
    m_pOk->setEnabled(m_model.OnScaleChanged(scale));
    m_pEdit->selectAll();
}

void CCoordinateSet::accept()
{
    // After a refusal the dialog stays open with the typed text in place.
    m_model.OnScaleChanged(m_pEdit->text());
    if (m_model.OnOK())
        QDialog::accept();
}

// ---- Start point --------------------------------------------------------------------------------

bool CSetStartModel::ParseInt(const QString& text, std::int32_t& out)
{
    // Accepts an optional sign followed by ASCII digits, with blanks allowed at the ends but not
    // inside. On failure out keeps its value.
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // An empty text or a sign by itself is no number.
    if (i == t.size())
        return false;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // toLongLong reports texts too long for 64 bits, and the comparison catches the rest:
    // 2147483647 is accepted, 2147483648 is not.
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = std::int32_t(v);
    return true;
}

bool CSetStartModel::OnOK(const QString& xText, const QString& yText, int* field)
{
    // Both texts are parsed into locals first, so a bad y does not leave a new x in the model.
    std::int32_t x = 0, y = 0;
    const bool xOk = ParseInt(xText, x);
    if (!xOk || !ParseInt(yText, y)) {
        // y is not parsed once x has failed, so when both are bad the reported field is 0, the x
        // edit.
        if (field)
            *field = xOk ? 1 : 0;
        Warn(IDS_LUSK_PARSE_INT);
        return false;
    }
    m_nX = x;
    m_nY = y;
    return true;
}

CSetStartDlg::CSetStartDlg(std::int32_t x, std::int32_t y, QWidget* parent)
    : QDialog(parent), m_pX(new QLineEdit(this)), m_pY(new QLineEdit(this))
{
    m_model.m_nX = x;
    m_model.m_nY = y;
    setWindowTitle(g_LuskString(IDS_LUSK_START_CAPTION));
    m_pX->setObjectName(QStringLiteral("212"));
    m_pY->setObjectName(QStringLiteral("213"));
    // At most 8 characters typed; a longer stored value is shown whole.
    for (auto [edit, value] : {std::pair{m_pX, x}, std::pair{m_pY, y}}) {
        const QString text = QString::number(value);
        // The limit must be set before the text, because QLineEdit cuts a text to its maximum
        // length. -2147483648 needs 11 characters.
        edit->setMaxLength(std::max<int>(CSetStartModel::kMaxChars, int(text.size())));
        edit->setText(text);
    }
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(g_LuskString(IDS_LUSK_START_X), this), 0, 0);
    grid->addWidget(m_pX, 0, 1);
    grid->addWidget(new QLabel(g_LuskString(IDS_LUSK_START_Y), this), 1, 0);
    grid->addWidget(m_pY, 1, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = new QPushButton(g_LuskString(IDS_LUSK_START_OK), this);
    ok->setDefault(true);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(new QPushButton(g_LuskString(IDS_LUSK_START_CANCEL), this), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    m_pX->setMinimumWidth(140);
}

void CSetStartDlg::accept()
{
    int field = 0;
    if (m_model.OnOK(m_pX->text(), m_pY->text(), &field)) {
        QDialog::accept();
        return;
    }
    // The cursor returns to the refused edit with its text selected, so typing replaces it.
    QLineEdit* back = field == 0 ? m_pX : m_pY;
    back->setFocus();
    back->selectAll();
}

// ---- About --------------------------------------------------------------------------------------

CLuskAboutDlg::CLuskAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Lusk Control"));
    auto* icon = new QLabel(this);
    // Drawn for the dialog's own pixel ratio, so the picture stays sharp on scaled screens.
    icon->setPixmap(ControlIcon(32, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("Lusk Control, Version 1.0"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addWidget(buttons);
    text->setMinimumWidth(200);
    setWindowIcon(QIcon(ControlIcon(32, 1)));
}
