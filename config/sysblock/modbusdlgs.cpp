/*
 * Builds two modal dialogs in code and connects their widgets to models that hold the data and the
 * rules. The link dialog puts command buttons and a choice of address format around a grid whose
 * model edits a working table. The slave dialog shows one row of widgets per slave, passes user
 * edits straight to its model, and opens the link dialog on a slave's table. An accepted table
 * comes back through ReplaceLinks together with its address format. Both accept() overrides let
 * the dialog close only once the model's OnOK agrees.
 */
#include "config/sysblock/modbusdlgs.h"
#include "config/sysblock/portwidgets.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/modalrunner.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

using dlgtext::T;

// ---- link table ---------------------------------------------------------------------------------

CModbusLinkDlg::CModbusLinkDlg(const CModLinkArray& table, int addrFormat, const tagLinkRanges& ranges, const QString& caption,
                               QWidget* parent)
    : QDialog(parent), m_grid(new CFlexGrid(this))
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The model works on the grid's own data object, so the grid has to exist first; the button
    // handlers connected below all go through m_model.
    m_model = std::make_unique<CModbusLinkModel>(m_grid->Grid(), table, addrFormat, ranges);
    m_model->SetCaption(caption);
    // The model knows the grid's data but not its widget, so it gets a callback to bring the
    // keyboard focus back to a refused cell.
    m_model->onFocusGrid = [this] { m_grid->setFocus(); };
    m_model->InitGrid();
    setWindowTitle(caption);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    auto* format = new QGroupBox(T("从站寄存器地址格式"), this);
    auto* fl = new QHBoxLayout(format);
    auto* group = new QButtonGroup(this);
    const char* const formatTexts[2] = {"16进制", "10进制"};
    // The index is also the format number given to SetAddrFormat: 0 selects hexadecimal, 1
    // decimal. The order of the texts must follow that.
    for (int f = 0; f < 2; ++f) {
        m_formats[size_t(f)] = new QRadioButton(T(formatTexts[f]), format);
        group->addButton(m_formats[size_t(f)], f);
        fl->addWidget(m_formats[size_t(f)]);
        // clicked comes only from the user, so the setChecked in ShowFormat does not lead back
        // into this handler.
        connect(m_formats[size_t(f)], &QRadioButton::clicked, this, [this, f] {
            m_model->SetAddrFormat(f);
            ShowFormat();
        });
    }
    bottom->addWidget(format);
    auto* commands = new QGridLayout;
    // The captions stand in the order of the Command enum, because the same index picks the text
    // and the slot in m_commands.
    const char* const texts[emCommandCount] = {"添加", "插入", "删除", "上移", "下移", "清除", "导入", "导出"};
    for (int c = 0; c < emCommandCount; ++c) {
        auto* b = new QPushButton(T(texts[c]), this);
        // Otherwise a focused command button would become the dialog's default, and Enter would
        // run it instead of OK.
        b->setAutoDefault(false);
        // Two rows of four: emClear, index 5, lands in row 1, column 1.
        commands->addWidget(b, c / 4, c % 4);
        m_commands[size_t(c)] = b;
    }
    connect(m_commands[emAdd], &QPushButton::clicked, this, [this] { m_model->OnAdd(); });
    connect(m_commands[emInsert], &QPushButton::clicked, this, [this] { m_model->OnInsert(); });
    connect(m_commands[emDelete], &QPushButton::clicked, this, [this] { m_model->OnDelete(); });
    connect(m_commands[emMoveUp], &QPushButton::clicked, this, [this] { m_model->OnMoveUp(); });
    connect(m_commands[emMoveDown], &QPushButton::clicked, this, [this] { m_model->OnMoveDown(); });
    connect(m_commands[emClear], &QPushButton::clicked, this, [this] { m_model->OnClear(); });
    connect(m_commands[emExport], &QPushButton::clicked, this, [this] { m_model->OnExport(); });
    // An import may switch the address format to that of the file, so the radio buttons and titles
    // are brought up to date afterwards.
    connect(m_commands[emImport], &QPushButton::clicked, this, [this] {
        m_model->OnImport();
        ShowFormat();
    });
    bottom->addLayout(commands, 1);
    lay->addLayout(bottom);
    lay->addWidget(g_OkCancelButtons(this));
    ShowFormat();
    // Wide enough for every column and a comment of some length.
    int columns = 0;
    // A negative width means the column uses the grid's default; other widths are in twips and are
    // converted before adding.
    for (int c = 0; c < m_grid->Grid().Cols(); ++c) {
        const int w = m_grid->Grid().ColWidth(c);
        columns += w < 0 ? m_grid->DefaultColWidth() : CFlexGrid::TwipsToPixels(w);
    }
    resize(std::max(900, columns + 80), 420);
}

CModbusLinkDlg::~CModbusLinkDlg() = default;

void CModbusLinkDlg::ShowFormat()
{
    m_formats[size_t(m_model->GetAddrFormat())]->setChecked(true);
    // The model may just have replaced titles and rows, so the widget is synchronized before the
    // titles are measured, and again below to apply the widened columns.
    m_grid->SyncLayout();
    // The titles set the columns' least widths: the English ones are longer than the widths
    // the table was laid out for.
    m_grid->WidenColumnsToTitles();
    m_grid->SyncLayout();
}

void CModbusLinkDlg::accept()
{
    // An open cell editor is written into the grid first, so the check sees what is typed; a
    // refused cell ends this OK (one box for one click, the cell's).
    m_model->TakeEditRefused();
    if (!m_grid->Grid().CommitEdit() || m_model->TakeEditRefused())
        return;
    // On refusal the model has already told the user why and moved to the cell, so the dialog just
    // stays open.
    if (m_model->OnOK())
        QDialog::accept();
}

// ---- Modbus TCP slaves ----------------------------------------------------------------------------

CModbusTcpDlg::CModbusTcpDlg(tagSysBlockInfo* record, const tagLinkRanges& ranges, QWidget* parent)
    : QDialog(parent), m_model(record), m_ranges(ranges)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(CModbusTcpModel::Caption());
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* const heads[4] = {"站号", "IP地址", "端口号", "设置"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(T(heads[c]), this), 0, c);
    for (int k = 0; k < CModbusTcpModel::nSlaves; ++k) {
        Row& row = m_rows[size_t(k)];
        row.check = new QCheckBox(CModbusTcpModel::SlaveText(k), this);
        row.address = new CIpAddressEdit(this);
        row.address->SetFieldName(CModbusTcpModel::SlaveText(k) + u' ' + T("IP地址"));
        row.port = new QLineEdit(this);
        row.port->setMaxLength(CModbusTcpModel::nPortMaxLength);
        // Lets only digits be typed and allows an empty field; it puts no limit on the value.
        row.port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), row.port));
        row.port->setFixedWidth(row.port->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 10);
        row.links = new QPushButton(QStringLiteral("…"), this);
        row.links->setAutoDefault(false);
        row.links->setFixedWidth(row.links->fontMetrics().horizontalAdvance(QStringLiteral("……")) + 16);
        grid->addWidget(row.check, k + 1, 0);
        grid->addWidget(row.address, k + 1, 1);
        grid->addWidget(row.port, k + 1, 2);
        grid->addWidget(row.links, k + 1, 3);
        // The signals clicked and textEdited report user actions only, so filling the box and the
        // port field below does not write back into the model.
        connect(row.check, &QCheckBox::clicked, this, [this, k](bool on) {
            m_model.SetEnabled(k, on);
            ShowRow(k);
        });
        connect(row.address, &CIpAddressEdit::Edited, this,
                [this, k] { m_model.SetAddress(k, m_rows[size_t(k)].address->Address()); });
        connect(row.port, &QLineEdit::textEdited, this, [this, k](const QString& t) { m_model.SetPortText(k, t); });
        connect(row.links, &QPushButton::clicked, this, [this, k] { EditSlaveLinks(k); });
        row.check->setChecked(m_model.IsEnabled(k));
        row.address->SetAddress(m_model.GetAddress(k));
        row.port->setText(m_model.GetPortText(k));
        ShowRow(k);
    }
    // The empty fifth column takes the spare width, which keeps the four real ones together at the
    // left.
    grid->setColumnStretch(4, 1);
    lay->addLayout(grid);
    lay->addWidget(g_OkCancelButtons(this));
}

// The check box is left alone here, so a slave that is switched off can be switched on again.
void CModbusTcpDlg::ShowRow(int k)
{
    const Row& row = m_rows[size_t(k)];
    const bool on = m_model.AreControlsEnabled(k);
    row.address->setEnabled(on);
    row.port->setEnabled(on);
    row.links->setEnabled(on);
}

void CModbusTcpDlg::EditSlaveLinks(int k)
{
    // The link dialog edits its own copy, so Cancel leaves the slave's table untouched. The format
    // is returned with the table because the user or an import may have changed it.
    CModbusLinkDlg dlg(m_model.GetLinks(k), m_model.GetLinkAddrFormat(k), m_ranges, CModbusTcpModel::LinksCaption(), this);
    if (g_RunModal(dlg) == QDialog::Accepted)
        m_model.ReplaceLinks(k, dlg.Model().Table(), dlg.Model().GetAddrFormat());
}

void CModbusTcpDlg::accept()
{
    if (m_model.OnOK()) {
        QDialog::accept();
        return;
    }
    // A negative FocusSlave means the refusal points to no row, and the focus stays where it is.
    if (m_model.FocusSlave() >= 0)
        m_rows[size_t(m_model.FocusSlave())].port->setFocus();
}
