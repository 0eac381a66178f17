/*
 * Shows the power calculator's window: two choices, the grid of expansion modules and the result
 * lines. CBrevoDlgModel holds the data and the rules; the combo boxes send it their index changes,
 * and its signals lead to the handlers that bring the widgets up to date. The constructor makes
 * these connections before Init hands the table to the model, so that signals raised while loading
 * find their handlers. Column widths are fitted after that, from the texts then in the grid.
 */
#include "tools/brevo/brevodlg.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "resources/icons/iconset.h"
#include "tools/brevo/brevo_ids.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {
// Rows of the grid the window shows without scrolling.
constexpr int kVisibleRows = 12;
constexpr int kMarkSize = 16;
}  // namespace

// A budget's mark, drawn from its SVG at the size and pixel ratio it is shown at.
class CMarkView : public QWidget {
public:
    explicit CMarkView(QWidget* parent) : QWidget(parent) { setFixedSize(kMarkSize, kMarkSize); }
    // -1 hidden, 0 within capacity, 1 over capacity.
    void SetState(int state)
    {
        m_state = state;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The hidden state paints nothing but the widget keeps its fixed size, so the texts beside
        // it do not shift when a mark appears.
        if (m_state < 0)
            return;
        QSvgRenderer svg(m_state ? QStringLiteral(":/brevo/over.svg") : QStringLiteral(":/brevo/within.svg"));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(rect()));
    }

private:
    int m_state = -1;
};

QString g_BrevoTableText()
{
    // The path is a compiled-in resource, so InitResources has to run first; if the open fails the
    // caller gets an empty text.
    QFile f(QStringLiteral(":/brevo/AMP_DEFINE/136"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The table is plain ASCII under its declared code page.
    return QString::fromLatin1(f.readAll());
}

CBrevoDlg::CBrevoDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_LoadString(IDS_BREVO_TITLE));
    setWindowIcon(g_IconByName(QStringLiteral("tree-power")));

    m_grid = new CFlexGrid(this);
    // The model works directly on the grid widget's own data, so the grid has to be made before
    // it.
    m_model = new CBrevoDlgModel(m_grid->Grid(), this);
    m_typeBox = new QComboBox(this);
    m_mainBox = new QComboBox(this);
    m_mainBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_mainBox->setMinimumContentsLength(14);

    auto* choices = new QHBoxLayout;
    auto* typeLabel = new QLabel(g_LoadString(IDS_BREVO_PLC_TYPE), this);
    typeLabel->setBuddy(m_typeBox);
    auto* mainLabel = new QLabel(g_LoadString(IDS_BREVO_MAIN_MODULE), this);
    mainLabel->setBuddy(m_mainBox);
    choices->addWidget(typeLabel);
    choices->addWidget(m_typeBox);
    choices->addSpacing(16);
    choices->addWidget(mainLabel);
    choices->addWidget(m_mainBox);
    choices->addStretch(1);

    auto* result = new QGroupBox(g_LoadString(IDS_BREVO_RESULT), this);
    auto* lines = new QGridLayout(result);
    // This order fixes what index i means: OnResultChanged fills its over array in the same order,
    // and LineState counts lines the same way.
    const UINT names[] = {IDS_BREVO_LINE_5V, IDS_BREVO_LINE_24V, IDS_BREVO_LINE_POWER};
    for (int i = 0; i < 3; ++i) {
        m_lines[i].mark = new CMarkView(result);
        m_lines[i].state = new QLabel(result);
        lines->addWidget(m_lines[i].mark, i, 0);
        lines->addWidget(new QLabel(g_LoadString(names[i]), result), i, 1);
        lines->addWidget(m_lines[i].state, i, 2);
    }
    m_left = new QLabel(result);
    m_left->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for a sign and six digits, so that the unit label behind the figure stays put as the
    // value changes.
    m_left->setMinimumWidth(m_left->fontMetrics().horizontalAdvance(QStringLiteral("-000000")));
    auto* left = new QHBoxLayout;
    left->addWidget(new QLabel(g_LoadString(IDS_BREVO_CURRENT_LEFT), result));
    left->addWidget(m_left);
    left->addWidget(new QLabel(g_LoadString(IDS_BREVO_MILLIAMPERE), result));
    left->addStretch(1);
    lines->addLayout(left, 3, 0, 1, 3);
    lines->setColumnStretch(2, 1);

    auto* close = new QPushButton(g_LoadString(IDS_BREVO_CLOSE), this);
    // Return in the grid confirms a choice; it never closes the window.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(result, 1);
    bottom->addWidget(close, 0, Qt::AlignBottom);

    auto* expansion = new QLabel(g_LoadString(IDS_BREVO_EXPANSION), this);
    expansion->setBuddy(m_grid);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(expansion);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    connect(m_model, &CBrevoDlgModel::PlcTypesChanged, this, &CBrevoDlg::OnTypesChanged);
    connect(m_model, &CBrevoDlgModel::MainModulesChanged, this, &CBrevoDlg::OnModulesChanged);
    connect(m_model, &CBrevoDlgModel::ResultChanged, this, &CBrevoDlg::OnResultChanged);
    // currentIndexChanged also fires for changes made in code, which is why the handlers that
    // refill the boxes hold a QSignalBlocker.
    connect(m_typeBox, &QComboBox::currentIndexChanged, m_model, &CBrevoDlgModel::SelectPlcType);
    connect(m_mainBox, &QComboBox::currentIndexChanged, m_model, &CBrevoDlgModel::SelectMainModule);
    // Brings the marks and texts to the model's starting state, before a table is loaded.
    OnResultChanged();
}

CBrevoDlg::~CBrevoDlg() = default;

void CBrevoDlg::Init(const QString& tableXml)
{
    m_model->Init(tableXml);
    // Has to follow the load: the header texts and the module list it measures are read from the
    // grid.
    FitColumns();
    // Wide enough for every column and tall enough for a dozen addresses.
    const CFlexGridModel& g = m_grid->Grid();
    // Starts with the frame on both sides and twice a scroll bar's width, so that a vertical bar
    // does not cover the last column.
    int width = 2 * m_grid->frameWidth() + 2 * m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A negative column width stands for the default one and has no twips to convert.
    for (int col = 0; col < g.Cols(); ++col)
        width += g.ColWidth(col) >= 0 ? CFlexGrid::TwipsToPixels(g.ColWidth(col)) : m_grid->DefaultColWidth();
    // The + 1 is the header row: twelve addresses need 13 row heights plus the frame.
    m_grid->setMinimumSize(width, (kVisibleRows + 1) * m_grid->DefaultRowHeight() + 2 * m_grid->frameWidth());
    m_grid->SyncLayout();
}

void CBrevoDlg::FitColumns()
{
    // The layout's widths are the least; a column grows to its header and to the longest text it
    // can hold in the grid's font.
    CFlexGridModel& g = m_grid->Grid();
    const QFontMetrics fm(m_grid->font());
    const int pad = 2 * 3 + 4;  // the text margins and a little air
    // Starts from the present width, so a column can grow but not shrink, and several calls for
    // one column keep the largest need. A text of 60 pixels asks for 60 + 10 = 70, which replaces
    // a width of 64 and leaves one of 80 alone.
    auto fit = [&](int col, const QStringList& texts, int extra = 0) {
        int px = CFlexGrid::TwipsToPixels(g.ColWidth(col));
        for (const QString& t : texts)
            px = std::max(px, fm.horizontalAdvance(t) + pad + extra);
        g.SetColWidth(col, px * CFlexGridModel::kTwipsPerPixel);
    };
    // A chosen column shows its list's drop-down button beside the text while it is edited.
    const int button = m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    const QString figures = QStringLiteral("-000000");
    fit(CBrevoDlgModel::colAddress, {g.TextMatrix(0, 0), QStringLiteral("00")});
    fit(CBrevoDlgModel::colModule, QStringList{g.TextMatrix(0, 1)});
    // A separate call from the header's, because the list entries need room for the button and the
    // header does not.
    fit(CBrevoDlgModel::colModule, g.ColComboList(1).split(u'|'), button);
    fit(CBrevoDlgModel::col5V, {g.TextMatrix(0, 2), figures});
    fit(CBrevoDlgModel::col24V, {g.TextMatrix(0, 3), figures});
    fit(CBrevoDlgModel::colKind, {g.TextMatrix(0, 4), g_LoadString(IDS_BREVO_ACTIVE), g_LoadString(IDS_BREVO_PASSIVE)});
    // fit compares with the width that is set, and a negative one would lose to nearly any text;
    // the default is written in first so that it counts as the least width.
    if (g.ColWidth(CBrevoDlgModel::colSupply) < 0)
        g.SetColWidth(CBrevoDlgModel::colSupply, m_grid->DefaultColWidth() * CFlexGridModel::kTwipsPerPixel);
    fit(CBrevoDlgModel::colSupply, QStringList{g.TextMatrix(0, 5)});
    fit(CBrevoDlgModel::colSupply, g_LoadString(IDS_BREVO_SUPPLY_LIST).split(u'|'), button);
}

void CBrevoDlg::OnTypesChanged()
{
    // clear and addItems move the current index. Unblocked, they would call SelectPlcType with an
    // index nobody chose, before PlcTypeIndex is read below.
    const QSignalBlocker block(m_typeBox);
    m_typeBox->clear();
    m_typeBox->addItems(m_model->PlcTypes());
    m_typeBox->setCurrentIndex(m_model->PlcTypeIndex());
}

void CBrevoDlg::OnModulesChanged()
{
    {
        // Blocked for the same reason, here to keep SelectMainModule from being called; the inner
        // scope frees the box again as soon as it is filled.
        const QSignalBlocker block(m_mainBox);
        m_mainBox->clear();
        m_mainBox->addItems(m_model->MainModules());
        m_mainBox->setCurrentIndex(m_model->MainModuleIndex());
    }
    // The type box is set from the model again as well, so both boxes agree with it after a module
    // change; its list stays as it is.
    const QSignalBlocker block(m_typeBox);
    m_typeBox->setCurrentIndex(m_model->PlcTypeIndex());
}

void CBrevoDlg::OnResultChanged()
{
    const tagBrevoResult& r = m_model->Result();
    const bool over[] = {r.bOver5V, r.bOver24V, r.bOverPower};
    const bool visible = m_model->ResultVisible();
    for (int i = 0; i < 3; ++i) {
        // A bool turns into the 0 or 1 that SetState expects. While the model hides the result, -1
        // clears the mark and the text beside it is emptied.
        m_lines[i].mark->SetState(visible ? int(over[i]) : -1);
        m_lines[i].state->setText(visible ? g_LoadString(over[i] ? IDS_BREVO_OVER : IDS_BREVO_WITHIN) : QString());
    }
    m_left->setText(m_model->CurrentLeftText());
}

QString CBrevoDlg::LineState(int line) const
{
    // An index outside 0 to 2 gives an empty text, the same answer as for a hidden result.
    return line >= 0 && line < 3 ? m_lines[line].state->text() : QString();
}

QString CBrevoDlg::CurrentLeft() const
{
    return m_left->text();
}
