/*
 * Keeps the table of destructive controller operations, looked up by command id, and the dialog
 * that makes the user retype a short code before going on. The dialog has its model generate the
 * code once, from the current time, and shows it. Its accept() closes the window only when the
 * model finds the entry equal, so a wrong entry can be corrected against the same code.
 */
#include "mainframe/plccmds.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <random>

namespace {
using dlgtext::T;
}  // namespace

const std::vector<tagPlcClearOp>& g_PlcClearOps()
{
    static const std::vector<tagPlcClearOp> ops = {
        {ID_PLC_FORMAT, true, emCmdFormat, 63039, true},
        {ID_PLC_RESTORE_DEFAULTS, true, emCmdDefaultConfig, 63041, false},
        {ID_PLC_CLEAR_ELEMENTS, false, emCmdClearElemValue, 63042, false},
        {ID_PLC_CLEAR_PROGRAM, true, emCmdClearProgram, 63043, false},
        {ID_PLC_CLEAR_DATA_BLOCK, true, emCmdClearDataBlock, 63046, false},
    };
    return ops;
}

// Null for an id outside the table. A pointer found stays valid, since the static vector is not
// changed after its first use.
const tagPlcClearOp* g_FindPlcClearOp(UINT id)
{
    for (const tagPlcClearOp& op : g_PlcClearOps())
        if (op.id == id)
            return &op;
    return nullptr;
}

QString CValidateModel::MakeCode(int first, int second)
{
    // 123 and 45 join to "12345" and give "2345"; 5 and 7 give "57", which is not padded to four.
    const QString joined = QString::number(first) + QString::number(second);
    return joined.size() > 4 ? joined.right(4) : joined;
}

void CValidateModel::Generate(std::uint32_t seedSeconds)
{
    std::minstd_rand generator(seedSeconds ? seedSeconds : 1);
    std::uniform_int_distribution<int> value(0, 32767);
    // Drawn in a statement of its own: the order in which two arguments of one call are evaluated
    // is unspecified, so a seed could otherwise give two different codes.
    const int first = value(generator);
    m_code = MakeCode(first, value(generator));
}

bool CValidateModel::OnOK(const QString& entry) const
{
    if (entry == m_code)
        return true;
    AfxMessageBox(62775, MB_OK | MB_ICONWARNING);
    return false;
}

CValidateDlg::CValidateDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDD_VALIDATE"));
    setWindowTitle(T("验证"));
    // Must come before the label below, which takes the text of the code when it is built.
    m_model.Generate(std::uint32_t(QDateTime::currentSecsSinceEpoch()));
    auto* layout = new QVBoxLayout(this);
    auto* warning = new QLabel(T("警告：") + u'\n' + T("您的操作将是破坏性的，将会清除PLC中的数据，请您输入确认码再次确认！"), this);
    warning->setWordWrap(true);
    warning->setMinimumWidth(warning->fontMetrics().averageCharWidth() * 44);
    layout->addWidget(warning);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(T("验证码"), this), 0, 0);
    auto* code = new QLabel(m_model.Code(), this);
    code->setObjectName(QStringLiteral("1298"));
    QFont bold = code->font();
    bold.setBold(true);
    code->setFont(bold);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(code, 0, 1);
    grid->addWidget(new QLabel(T("请输入"), this), 1, 0);
    m_pEntry = new QLineEdit(this);
    m_pEntry->setObjectName(QStringLiteral("1052"));
    m_pEntry->setMaxLength(16);
    grid->addWidget(m_pEntry, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(T("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(T("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_pEntry->setFocus();
}

void CValidateDlg::accept()
{
    if (m_model.OnOK(m_pEntry->text()))
        QDialog::accept();
}
