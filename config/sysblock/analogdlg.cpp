/*
 * Lays out an analogue module's settings as labelled fields and channel groups and passes what the
 * user does to m_model. Typing goes straight into the model through SetText; choosing a mode,
 * stepping to another channel or a refused OK changes the model first and then calls ShowAll,
 * which redraws the widgets from it. Init has to run before the groups are built, because they
 * take their mode names from the model. When the model refuses a value, ShowFocus takes the cursor
 * to the field it names.
 */
#include "config/sysblock/analogdlg.h"
#include "config/sysblock/portwidgets.h"
#include "platform/core/strings.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using dlgtext::T;
using AM = CAnalogModuleModel;

namespace {
// The form's note on empty fields and the D marks.
const char* const kAnalogNote =
    "说明：\n1、如果需要使用模块内置的默认值，请将对应项设为空或“自动”\n2、前面有“D”标记的表示该项对应主模块 D 寄存器地址";

// The flag rewords the six input fields that hold temperatures. The other labels ignore it, so
// BuildGroup can pass false for the output fields.
const char* FieldLabel(int field, bool temperature)
{
    switch (field) {
    case AM::fIdentify: return "模块识别码";
    case AM::fVersion: return "模块版本";
    case AM::fErrorState: return "错误状态";
    case AM::fColdJunction: return "冷端温度值";
    case AM::fInSamples: return "平均采样次数";
    case AM::fInAverage: return temperature ? "温度平均值" : "采样平均值";
    case AM::fInCurrent: return temperature ? "温度当前值" : "采样当前值";
    case AM::fInStandard1: return temperature ? "标准温度值1" : "标准值1";
    case AM::fInStandard2: return temperature ? "标准温度值2" : "标准值2";
    case AM::fInMeasured1: return temperature ? "实测温度值1" : "实测值1";
    case AM::fInMeasured2: return temperature ? "实测温度值2" : "实测值2";
    case AM::fOutValue: return "通道输出值";
    case AM::fOutStandard1: return "标准值1";
    case AM::fOutStandard2: return "标准值2";
    case AM::fOutMeasured1: return "实测值1";
    case AM::fOutMeasured2: return "实测值2";
    default: return "";
    }
}
}  // namespace

CAnalogDlgBase::CAnalogDlgBase(const SpecModal& entry, ISpecModalQueryer* modules, IHardwareQueryer* hardware, QWidget* parent)
    : QDialog(parent), m_model(entry, modules, hardware)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(m_model.Caption());
    // The result is not needed here: after a failed Init the model reports each field as disabled,
    // and the dialog still opens.
    m_model.Init();
    const bool temperature = m_model.GetKind() == AM::emTC;

    auto* lay = new QVBoxLayout(this);
    auto* module = new QGroupBox(T("模块信息"), this);
    auto* mgrid = new QGridLayout(module);
    int col = 0;
    for (int f : {AM::fIdentify, AM::fVersion, AM::fErrorState, AM::fColdJunction}) {
        // The field's slot in m_edits then stays null, which ShowAll and ShowFocus test for.
        if (f == AM::fColdJunction && !temperature)
            continue;
        AddEdit(mgrid, 0, col, f, T(FieldLabel(f, temperature)));
        // AddEdit fills three columns per field (label, D mark, edit), so the fields start at
        // columns 0, 3, 6 and, for a temperature module, 9.
        col += 3;
    }
    mgrid->setColumnStretch(col, 1);
    lay->addWidget(module);

    auto* groups = new QHBoxLayout;
    groups->addWidget(BuildGroup(AM::emInputs), 1);
    if (!temperature)
        groups->addWidget(BuildGroup(AM::emOutputs), 1);
    lay->addLayout(groups);

    auto* note = new QLabel(T(kAnalogNote), this);
    note->setWordWrap(true);
    lay->addWidget(note);
    lay->addWidget(g_OkCancelButtons(this));
    ShowAll();
}

QLineEdit* CAnalogDlgBase::AddEdit(QGridLayout* grid, int row, int col, int field, const QString& label)
{
    // A group's grid belongs to its box, so the new widgets become children of that box; a grid
    // without a parent widget falls back to the dialog.
    QWidget* owner = grid->parentWidget() ? grid->parentWidget() : this;
    auto* l = new QLabel(label, owner);
    grid->addWidget(l, row, col);
    // Fields that name a D register of the controller carry the form's "D" mark.
    if (AM::IsRegisterField(field))
        grid->addWidget(new QLabel(QStringLiteral("D"), owner), row, col + 1, Qt::AlignRight);
    auto* e = new QLineEdit(owner);
    e->setMaxLength(m_model.MaxLength(field));
    if (m_model.IsDigitsOnly(field))
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    // Room for a sign and six digits, one character more than the longest text MaxLength admits.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-000000")) + 12);
    grid->addWidget(e, row, col + 2);
    // textEdited fires for typing but not for setText, so ShowAll can write texts without sending
    // them back to the model.
    connect(e, &QLineEdit::textEdited, this, [this, field](const QString& t) { m_model.SetText(field, t); });
    m_edits[size_t(field)] = e;
    m_labels[size_t(field)] = l;
    return e;
}

QGroupBox* CAnalogDlgBase::BuildGroup(AM::Group g)
{
    const bool temperature = m_model.GetKind() == AM::emTC;
    auto* box = new QGroupBox(this);
    m_boxes[g] = box;
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(temperature ? T("温度模式") : T("模式"), box), 0, 0);
    auto* mode = new QComboBox(box);
    mode->addItems(m_model.ModeNames(g));
    // Connected after addItems, because filling an empty combo box selects its first entry and
    // that would reach ChooseMode like a user's choice. m_showing holds back the index changes
    // that ShowAll makes.
    connect(mode, &QComboBox::currentIndexChanged, this, [this, g](int i) {
        if (m_showing)
            return;
        m_model.ChooseMode(g, i);
        ShowAll();
    });
    m_modes[g] = mode;
    grid->addWidget(mode, 0, 2, 1, 4);
    // The row advances with the last field placed in it: for inputs, samples and average share row
    // 1, the current value has row 2, the point pairs take rows 3 and 4, and the buttons end up in
    // row 5.
    int row = 1;
    if (g == AM::emInputs) {
        AddEdit(grid, row, 0, AM::fInSamples, T(FieldLabel(AM::fInSamples, temperature)));
        AddEdit(grid, row++, 3, AM::fInAverage, T(FieldLabel(AM::fInAverage, temperature)));
        AddEdit(grid, row++, 0, AM::fInCurrent, T(FieldLabel(AM::fInCurrent, temperature)));
        AddEdit(grid, row, 0, AM::fInStandard1, T(FieldLabel(AM::fInStandard1, temperature)));
        AddEdit(grid, row++, 3, AM::fInStandard2, T(FieldLabel(AM::fInStandard2, temperature)));
        AddEdit(grid, row, 0, AM::fInMeasured1, T(FieldLabel(AM::fInMeasured1, temperature)));
        AddEdit(grid, row++, 3, AM::fInMeasured2, T(FieldLabel(AM::fInMeasured2, temperature)));
    } else {
        AddEdit(grid, row++, 0, AM::fOutValue, T(FieldLabel(AM::fOutValue, false)));
        AddEdit(grid, row, 0, AM::fOutStandard1, T(FieldLabel(AM::fOutStandard1, false)));
        AddEdit(grid, row++, 3, AM::fOutStandard2, T(FieldLabel(AM::fOutStandard2, false)));
        AddEdit(grid, row, 0, AM::fOutMeasured1, T(FieldLabel(AM::fOutMeasured1, false)));
        AddEdit(grid, row++, 3, AM::fOutMeasured2, T(FieldLabel(AM::fOutMeasured2, false)));
    }
    auto* nav = new QHBoxLayout;
    nav->addStretch(1);
    const auto button = [this, box, nav, g](QStyle::StandardPixmap icon, UINT tip, bool next) {
        auto* b = new QToolButton(box);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(g_LoadString(tip));
        // The button shows just an icon, so the tip also serves as its name for screen readers.
        b->setAccessibleName(g_LoadString(tip));
        connect(b, &QToolButton::clicked, this, [this, g, next] { Navigate(g, next); });
        nav->addWidget(b);
        return b;
    };
    m_previous[g] = button(QStyle::SP_ArrowLeft, 62885, false);
    m_next[g] = button(QStyle::SP_ArrowRight, 62886, true);
    grid->addLayout(nav, row, 0, 1, 6);
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(5, 1);
    return box;
}

void CAnalogDlgBase::ShowAll()
{
    m_showing = true;
    for (int f = 0; f < AM::fFieldCount; ++f) {
        QLineEdit* e = m_edits[size_t(f)];
        if (!e)
            continue;
        // setText moves the cursor to the end and clears the undo history, so a field that already
        // shows the right text is left alone.
        if (e->text() != m_model.Text(f))
            e->setText(m_model.Text(f));
        e->setEnabled(m_model.IsEnabled(f));
        e->setVisible(m_model.IsVisible(f));
        m_labels[size_t(f)]->setVisible(m_model.IsVisible(f));
    }
    for (int i = 0; i < AM::emGroupCount; ++i) {
        const auto g = AM::Group(i);
        // A temperature dialog builds no output group, so that group's pointers are null.
        if (!m_boxes[g])
            continue;
        // An input or output module still gets both boxes; the one without channels has no title
        // and a disabled mode list.
        m_boxes[g]->setTitle(m_model.HasGroup(g) ? m_model.GroupCaption(g) : QString());
        m_modes[g]->setEnabled(m_model.HasGroup(g));
        m_modes[g]->setCurrentIndex(m_model.ModeIndex(g));
        m_previous[g]->setEnabled(m_model.CanPrevious(g));
        m_next[g]->setEnabled(m_model.CanNext(g));
    }
    m_showing = false;
}

void CAnalogDlgBase::ShowFocus()
{
    const int f = m_model.FocusField();
    if (f < 0 || !m_edits[size_t(f)])
        return;
    m_edits[size_t(f)]->setFocus();
    m_edits[size_t(f)]->selectAll();
}

void CAnalogDlgBase::Navigate(AM::Group g, bool next)
{
    QToolButton* pressed = next ? m_next[g] : m_previous[g];
    // The model stores the shown channel before it moves. False means that there was no channel to
    // go to or that a value was refused, and the same channel stays on display.
    const bool moved = next ? m_model.Next(g) : m_model.Previous(g);
    ShowAll();
    if (!moved) {
        ShowFocus();
        return;
    }
    // A button that has just gone grey hands the focus to its partner.
    if (!pressed->isEnabled())
        (next ? m_previous[g] : m_next[g])->setFocus();
}

void CAnalogDlgBase::accept()
{
    // After a refusal the dialog stays open with the cursor on the field at fault, so the user can
    // correct it and press OK again.
    if (m_model.OnOK()) {
        QDialog::accept();
        return;
    }
    ShowAll();
    ShowFocus();
}
