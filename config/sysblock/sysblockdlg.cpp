/*
 * Builds the widgets of the system block sheet and ties them to the page models. A page creates
 * its controls in OnInitDialog, once the sheet model has loaded that page from the record. From
 * then on signal handlers carry the user's input into the model, and the function in m_show
 * carries the model's values back into the controls, after loading and after a reset to defaults.
 * OK goes to the sheet model, which checks the opened pages and writes them to the record; a
 * refusal comes back as a page index and field number.
 */
#include "config/sysblock/sysblockdlg.h"
#include "config/sysblock/portwidgets.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/strings.h"
#include "resources/icons/iconset.h"
#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

using R = tagSysBlockInfo;

namespace {
QLineEdit* NumberEdit(QWidget* parent, int maxLength, bool sign = false)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    // The pattern lets an empty text and, with sign, a lone minus through, so the validator does
    // not replace the model's check on OK.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(sign ? "-?\\d*" : "\\d*"), e));
    // Room for one digit more than the limit, but never fewer than six digits: limits of 2 and of
    // 5 both give six zeros plus 8 pixels.
    const int width = e->fontMetrics().horizontalAdvance(QString(std::max(maxLength, 5) + 1, u'0')) + 8;
    e->setMinimumWidth(width);
    e->setMaximumWidth(width * 3 / 2);
    return e;
}

QLabel* Note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// An explanation that wraps at whatever width the page gives it and asks for the height its lines
// need there: the sheet's page stack does not pass a height for a width on, so the note holds it
// as its least height, and the sheet grows rather than cut the lines. It is never narrower than
// some twenty characters, so that the lines stay readable at the sheet's least size.
class CWrappedNote : public QLabel {
public:
    CWrappedNote(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setWordWrap(true);
        setMinimumWidth(fontMetrics().horizontalAdvance(QString(20, QChar(0x4E2D))));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        // A new minimum height can make the layout resize the label again; the comparison with the
        // present minimum ends that cycle, because the same width gives the same height.
        if (const int h = heightForWidth(width()); h > 0 && h != minimumHeight())
            setMinimumHeight(h);
    }
};

// A column heading that may wrap between words: never narrower than its longest word nor lower
// than its lines need at that width, so that no layout of the page cuts it.
QLabel* ColumnHeading(const QString& text, QWidget* parent)
{
    QLabel* l = Note(text, parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    int widest = 0;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, l->fontMetrics().horizontalAdvance(word));
    l->setMinimumWidth(widest + 2);
    // Measured at the narrowest width allowed, where the text breaks into the most lines, so a
    // wider column needs no more height than this.
    l->setMinimumHeight(l->heightForWidth(widest + 2));
    return l;
}

// Binds an edit's text to a model field both ways.
void BindEdit(QLineEdit* e, std::function<QString()> get, std::function<void(const QString&)> set,
              std::vector<std::function<void()>>& shows)
{
    // textEdited fires for the user's typing but not for setText, so showing a model value does
    // not write it back into the model.
    QObject::connect(e, &QLineEdit::textEdited, e, [set](const QString& t) { set(t); });
    shows.push_back([e, get] { e->setText(get()); });
}
}  // namespace

// The returned function shares ownership of the list, which therefore outlives the Build method
// that filled it. The entries run in the order they were added.
std::function<void()> CSysBlockPage::ShowAll(std::shared_ptr<std::vector<std::function<void()>>> shows)
{
    return [shows] {
        for (auto& show : *shows)
            show();
    };
}

// Called after the page's controls are laid out, because the stretch it appends has to be the last
// item to push them to the top.
void CSysBlockPage::AddDefaultsButton(QVBoxLayout* lay)
{
    auto* defaults = new QPushButton(g_DialogText(QStringLiteral("默认值")), this);
    connect(defaults, &QPushButton::clicked, this, [this] {
        // Defaults changes the model alone, so the controls have to be refreshed afterwards. The
        // record keeps its old values until OK.
        Model()->Defaults();
        ShowValues();
    });
    lay->addWidget(defaults, 0, Qt::AlignRight);
    lay->addStretch(1);
}

// The index must name an existing page, since GetPage gives null outside the range and its result
// is used at once for the caption. No controls are made here; that waits for OnInitDialog.
CSysBlockPage::CSysBlockPage(CSystemBlockSheetModel& sheet, int index)
    : CPropertyPage(sheet.GetPage(index)->GetCaption()), m_sheet(sheet), m_index(index)
{
}

bool CSysBlockPage::OnInitDialog()
{
    // Loads the page's model from the record and marks the page as opened, which is also what
    // makes OK check and store it. It has to come before ShowValues, which would otherwise show
    // unloaded values.
    m_sheet.OpenPage(m_index);
    // The kind decides the builder, and the builders shown here cast Model() without a check, so a
    // kind must lead to the builder written for its model class. The three filter kinds share one
    // model class and one builder.
    switch (Model()->GetKind()) {
    case CSysBlockPageModel::emSaveArea: BuildSaveArea(); break;
    case CSysBlockPageModel::emOutputTable: BuildOutputTable(); break;
    case CSysBlockPageModel::emTimes: BuildTimes(); break;
    case CSysBlockPageModel::emInputFilter:
    case CSysBlockPageModel::emInputFilter3:
    case CSysBlockPageModel::emInputFilter4: BuildInputFilter(); break;
    case CSysBlockPageModel::emInputPoint: BuildInputPoint(); break;
    case CSysBlockPageModel::emAdvanced: BuildAdvanced(); break;
    case CSysBlockPageModel::emIntPriority: BuildIntPriority(); break;
    case CSysBlockPageModel::emInverters: BuildInverters(); break;
    case CSysBlockPageModel::emCommModules: BuildCommModules(); break;
    }
    // The builders set m_show as their last step, so the first display of the values has to follow
    // the switch.
    ShowValues();
    return true;
}

void CSysBlockPage::ShowValues()
{
    // m_show is empty until a builder has run; before that the call does nothing.
    if (m_show)
        m_show();
}

QWidget* CSysBlockPage::FieldWidget(int field) const
{
    // The range check also takes field -1, which a refusal carries when it concerns several fields
    // at once. An entry stays null where the page made no control for that field.
    return field >= 0 && field < int(m_fields.size()) ? m_fields[size_t(field)] : nullptr;
}

void CSysBlockPage::FocusField(int field)
{
    if (m_grid) {
        FocusGridCell(field);
        return;
    }
    // Without a control for the field the focus stays where it is. A line edit also gets its text
    // selected, so that typing replaces the refused value; a combo box is just focused.
    if (QWidget* w = FieldWidget(field)) {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
    }
}

void CSysBlockPage::BuildSaveArea()
{
    auto* m = static_cast<CSaveAreaModel*>(Model());
    auto shows = std::make_shared<std::vector<std::function<void()>>>();
    // The vector is sized for the model's full field numbering and filled by number, not by order
    // of creation, so that a refused field number finds its control directly.
    m_fields.assign(CSaveAreaModel::nFields, nullptr);
    auto* lay = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    lay->addLayout(groups);
    const struct { int area; QString label; } rows[] = {
        {R::emAreaM, g_DialogText(QStringLiteral("M元件："))}, {R::emAreaS, g_DialogText(QStringLiteral("S元件："))}, {R::emAreaD, g_DialogText(QStringLiteral("D元件："))},
        {R::emAreaC, g_DialogText(QStringLiteral("C元件："))}, {R::emAreaT, g_DialogText(QStringLiteral("T元件："))}, {R::emAreaR, g_DialogText(QStringLiteral("R元件："))}};
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(g == 0 ? g_DialogText(QStringLiteral("第一组")) : g_DialogText(QStringLiteral("第二组")), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(g_DialogText(QStringLiteral("元件类型")), box), 0, 0, Qt::AlignLeft | Qt::AlignBottom);
        grid->addWidget(ColumnHeading(g_DialogText(QStringLiteral("保存元件的起始位置")), box), 0, 1);
        grid->addWidget(ColumnHeading(g_DialogText(QStringLiteral("保存元件的数目")), box), 0, 2);
        int r = 1;
        for (const auto& row : rows) {
            // The R rows are built even where the model does not show them, and hidden further
            // down, so their fields have controls in any case.
            const bool visible = row.area != R::emAreaR || m->IsRVisible();
            const bool enabled = m->IsEnabled(row.area, g);
            auto* label = new QLabel(row.label, box);
            // This range serves the arrows and the tooltips. The check on OK takes its limits from
            // MaxElement, a separate table in the model.
            const auto range = m->UpDownRange(row.area, g);
            // Edits with up-down arrows that step within the layout's range; typing stays free
            // (OK checks the range and says which one).
            CSpinEdit* spins[2];
            QLineEdit* edits[2];
            for (int c = 0; c < 2; ++c) {
                // A field number is area * 4 + group * 2, plus 1 for the count column; the model's
                // Check takes it apart the same way.
                const int field = CSaveAreaModel::Field(row.area, g, c == 1);
                spins[c] = c == 0 ? new CSpinEdit(range.startLo, range.startHi, m->MaxLength(field), box)
                                  : new CSpinEdit(0, range.countHi, m->MaxLength(field), box);
                spins[c]->setToolTip(c == 0 ? QStringLiteral("%1 – %2").arg(range.startLo).arg(range.startHi)
                                            : QStringLiteral("0 – %1").arg(range.countHi));
                edits[c] = spins[c]->Edit();
                CSpinEdit* spin = spins[c];
                connect(spin, &CSpinEdit::Edited, this, [m, field](const QString& t) { m->SetText(field, t); });
                shows->push_back([spin, m, field] { spin->SetText(m->GetText(field)); });
                // The inner edit is registered rather than the spin control, because FocusField
                // selects the text only of a QLineEdit.
                m_fields[size_t(field)] = edits[c];
            }
            auto* clear = new QPushButton(g_DialogText(QStringLiteral("清除")), box);
            // row and edits are captured by value: both are locals of the loops and are gone when
            // the button is clicked.
            connect(clear, &QPushButton::clicked, this, [this, m, row, g, edits] {
                m->Clear(row.area, g);
                ShowValues();
                edits[0]->setFocus();
            });
            grid->addWidget(label, r, 0);
            grid->addWidget(spins[0], r, 1);
            grid->addWidget(spins[1], r, 2);
            grid->addWidget(clear, r, 3);
            for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(spins[0]), static_cast<QWidget*>(spins[1]),
                               static_cast<QWidget*>(clear)}) {
                w->setVisible(visible);
                // The label stays enabled in a row that cannot be edited, so the element's name
                // remains readable; the spins and the clear button are greyed.
                w->setEnabled(enabled || w == label);
            }
            ++r;
        }
        groups->addWidget(box);
    }
    AddDefaultsButton(lay);
    m_show = ShowAll(shows);
}

void CSysBlockPage::BuildOutputTable()
{
    auto* m = static_cast<COutputTableModel*>(Model());
    auto* lay = new QVBoxLayout(this);
    auto* radios = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    // The button ids are the state numbers themselves, so idToggled hands the model its new state
    // without a lookup. The order on the page, 1, 0, 2, is independent of the numbers.
    const struct { int state; QString text; } choices[] = {{1, g_DialogText(QStringLiteral("禁止"))}, {0, g_DialogText(QStringLiteral("冻结"))}, {2, g_DialogText(QStringLiteral("组态"))}};
    for (const auto& c : choices) {
        auto* b = new QRadioButton(c.text, this);
        group->addButton(b, c.state);
        radios->addWidget(b);
    }
    radios->addStretch(1);
    lay->addLayout(radios);
    auto* explanation = Note(QString(), this);
    // Two text lines are reserved from the start, so that the grid below does not move when a
    // choice brings an explanation of one or two lines.
    explanation->setMinimumHeight(explanation->fontMetrics().height() * 2 + 4);
    lay->addWidget(explanation);
    auto* blocks = new QHBoxLayout;
    lay->addLayout(blocks);
    // One box for each of 16 rows by 8 columns, kept at row * 8 + column; the display function
    // divides the index back into row and column.
    std::vector<QCheckBox*> boxes(128, nullptr);
    std::vector<QWidget*> rowWidgets[16];
    for (int b = 0; b < 2; ++b) {
        auto* box = new QGroupBox(b == 0 ? QStringLiteral("Y0 – Y77") : QStringLiteral("Y100 – Y177"), this);
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(4);
        for (int c = 0; c < 8; ++c)
            grid->addWidget(new QLabel(QString::number(c), box), 0, c + 1, Qt::AlignCenter);
        for (int r = 0; r < 8; ++r) {
            const int row = b * 8 + r;
            // The label is the output number without its last octal digit, which the column
            // heading gives: in the second block r = 3 makes Y13, and column 5 of that row is
            // Y135.
            auto* label = new QLabel(QStringLiteral("Y%1").arg(b == 0 ? r : 10 + r), box);
            grid->addWidget(label, r + 1, 0);
            rowWidgets[row].push_back(label);
            for (int c = 0; c < 8; ++c) {
                auto* cb = new QCheckBox(box);
                cb->setToolTip(COutputTableModel::OutputName(row, c));
                grid->addWidget(cb, r + 1, c + 1, Qt::AlignCenter);
                connect(cb, &QCheckBox::toggled, this, [m, row, c](bool on) { m->SetMark(row, c, on); });
                boxes[size_t(row * 8 + c)] = cb;
                rowWidgets[row].push_back(cb);
            }
        }
        // The first row of a block stands for the block: when row 8 is hidden the whole second box
        // goes, frame and headings included.
        box->setVisible(m->IsRowVisible(b * 8));
        blocks->addWidget(box);
    }
    // Works row by row, because a box can be partly visible: with four rows allowed, rows 4 to 7
    // of the first box disappear while its frame stays.
    for (int row = 0; row < 16; ++row)
        for (QWidget* w : rowWidgets[row])
            w->setVisible(m->IsRowVisible(row));
    blocks->addStretch(1);
    lay->addStretch(1);
    // Holds its own copy of the box pointers, since it is called from signal handlers long after
    // this method has returned.
    auto update = [m, boxes, explanation] {
        const UINT id = m->GetExplanationId();
        explanation->setText(id ? g_LoadString(id) : QString());
        for (QCheckBox* cb : boxes)
            cb->setEnabled(m->AreBoxesEnabled());
    };
    connect(group, &QButtonGroup::idToggled, this, [m, update](int id, bool on) {
        // A change of choice toggles two buttons, the old one off and the new one on; the state is
        // taken from the one switched on.
        if (on) {
            m->SetState(id);
            update();
        }
    });
    m_show = [m, group, boxes, update] {
        // A state of -1, which Load sets for an unknown stored value, has no button, so no choice
        // is checked then.
        if (QAbstractButton* b = group->button(m->GetState()))
            b->setChecked(true);
        for (int i = 0; i < 128; ++i) {
            // Blocked so that filling the grid from the model does not send each mark back to it.
            const QSignalBlocker block(boxes[size_t(i)]);
            boxes[size_t(i)]->setChecked(m->GetMark(i / 8, i % 8));
        }
        // Needed even though the radio handler calls it too: setChecked on a button that is
        // already checked emits nothing, and the explanation and the boxes would keep their old
        // look.
        update();
    };
}

void CSysBlockPage::BuildTimes()
{
    auto* m = static_cast<CSettingTimeModel*>(Model());
    auto shows = std::make_shared<std::vector<std::function<void()>>>();
    // The power-loss time gets no control on this page, so its entry stays null and a refusal of
    // that field moves no focus.
    m_fields.assign(CSettingTimeModel::emFieldCount, nullptr);
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lay->addLayout(grid);
    const struct { int field; QString label; } rows[] = {
        {CSettingTimeModel::emWatchdog, g_DialogText(QStringLiteral("看门狗定时设置："))}, {CSettingTimeModel::emConstScan, g_DialogText(QStringLiteral("恒定扫描时间设置："))}};
    int r = 0;
    for (const auto& row : rows) {
        // The arrows step within the time's range; typing stays free (OK checks the range).
        const auto [lo, hi] = CSettingTimeModel::Range(row.field);
        auto* spin = new CSpinEdit(lo, hi, CSettingTimeModel::nMaxLength, this);
        spin->setToolTip(QStringLiteral("%1 – %2").arg(lo).arg(hi));
        const int f = row.field;
        connect(spin, &CSpinEdit::Edited, this, [m, f](const QString& t) { m->SetText(f, t); });
        shows->push_back([spin, m, f] { spin->SetText(m->GetText(f)); });
        m_fields[size_t(f)] = spin->Edit();
        grid->addWidget(new QLabel(row.label, this), r, 0);
        grid->addWidget(spin, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("ms"), this), r, 2);
        ++r;
    }
    grid->setColumnStretch(3, 1);
    lay->addWidget(Note(g_DialogText(QStringLiteral("注意：恒定扫描时间设置不能大于看门狗定时时间")), this));
    AddDefaultsButton(lay);
    m_show = ShowAll(shows);
}

void CSysBlockPage::BuildInputFilter()
{
    auto* m = static_cast<CInputFilterModel*>(Model());
    auto shows = std::make_shared<std::vector<std::function<void()>>>();
    // The eight single inputs come first and the two group constants start at nGroupField. A page
    // fills one of the two parts and leaves the other null.
    m_fields.assign(CInputFilterModel::nGroupField + 2, nullptr);
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lay->addLayout(grid);
    if (m->GetKind() != CSysBlockPageModel::emInputFilter) {
        for (int i = 0; i < 8; ++i) {
            // A minus can be typed here, but the model's Check refuses negative numbers.
            auto* e = NumberEdit(this, 5, true);
            e->setEnabled(m->IsInputEnabled(i));
            e->setToolTip(QStringLiteral("0 – %1").arg(m->InputMaximum()));
            BindEdit(e, [m, i] { return m->GetInputText(i); }, [m, i](const QString& t) { m->SetInputText(i, t); }, *shows);
            m_fields[size_t(i)] = e;
            // Two blocks of four rows, four grid columns apart: input 5 lands in row 1 with its
            // label in column 4, its edit in 5 and its unit in 6. Column 3 is the gap between the
            // blocks.
            const int r = i % 4, c = (i / 4) * 4;
            grid->addWidget(new QLabel(QStringLiteral("X%1:").arg(i), this), r, c);
            grid->addWidget(e, r, c + 1);
            grid->addWidget(new QLabel(m->UnitText(), this), r, c + 2);
        }
        grid->setColumnMinimumWidth(3, 24);
        grid->setColumnStretch(7, 1);
    } else {
        for (int g = 0; g < 2; ++g) {
            if (g == 1 && !m->IsGroup2Visible())
                break;
            const int field = CInputFilterModel::nGroupField + g;
            QWidget* input;
            if (m->GroupUsesList()) {
                auto* list = new QComboBox(this);
                list->addItems(m->GroupListEntries());
                // Connected after the entries are added: filling an empty combo box selects its
                // first entry, and that would overwrite the loaded constant with "0".
                connect(list, &QComboBox::currentTextChanged, this, [m, g](const QString& t) { m->SetGroupText(g, t); });
                // findText gives -1 for a text that is not in the list, such as the empty text of
                // an unmatched constant, and the list then shows no selection.
                shows->push_back([list, m, g] { list->setCurrentIndex(list->findText(m->GetGroupText(g))); });
                input = list;
            } else {
                auto* e = NumberEdit(this, 2, true);
                e->setToolTip(QStringLiteral("0 – 60"));
                BindEdit(e, [m, g] { return m->GetGroupText(g); }, [m, g](const QString& t) { m->SetGroupText(g, t); }, *shows);
                input = e;
            }
            m_fields[size_t(field)] = input;
            grid->addWidget(new QLabel(g == 0 ? g_DialogText(QStringLiteral("第一组滤波常数")) : g_DialogText(QStringLiteral("第二组滤波常数")), this), g, 0);
            grid->addWidget(input, g, 1);
            grid->addWidget(new QLabel(QStringLiteral("ms"), this), g, 2);
        }
        grid->setColumnStretch(3, 1);
    }
    AddDefaultsButton(lay);
    m_show = ShowAll(shows);
}

void CSysBlockPage::BuildInputPoint()
{
    auto* m = static_cast<CInputPointModel*>(Model());
    auto* lay = new QVBoxLayout(this);
    auto* box = new QGroupBox(g_DialogText(QStringLiteral("输入点开机模式")), this);
    auto* grid = new QGridLayout(box);
    auto* forbid = new QCheckBox(g_DialogText(QStringLiteral("禁止输入点")), box);
    auto* list = new QComboBox(box);
    list->addItems(m->Entries());
    grid->addWidget(forbid, 0, 0, 1, 2);
    grid->addWidget(new QLabel(g_DialogText(QStringLiteral("输入点：")), box), 1, 0);
    grid->addWidget(list, 1, 1);
    grid->setColumnStretch(2, 1);
    lay->addWidget(box);
    lay->addWidget(Note(g_DialogText(QStringLiteral("选择一个输入点为强制RUN输入点，当拨码开关置于ON档，而且系统处于STOP状态下，检测到该点由OFF至ON的状态变化时，"
                                                         "系统进入RUN状态。")),
                        this));
    AddDefaultsButton(lay);
    connect(forbid, &QCheckBox::toggled, this, [m, list](bool on) {
        m->SetForbidden(on);
        list->setEnabled(!on);
    });
    // Connected after the list is filled, so that the automatic selection of the first entry does
    // not reach the model.
    connect(list, &QComboBox::currentIndexChanged, this, [m](int i) { m->SetSelection(i); });
    m_show = [m, forbid, list] {
        // Keeps the index set below from being written back through the handler. The check box is
        // left unblocked, as its handler would store the value the model already has.
        const QSignalBlocker b(list);
        list->setCurrentIndex(m->GetSelection());
        forbid->setChecked(m->IsForbidden());
        // Set here as well as in the toggled handler, which does not run when the check box
        // already had the right state.
        list->setEnabled(!m->IsForbidden());
    };
}

void CSysBlockPage::BuildAdvanced()
{
    auto* m = static_cast<CAdvancedModel*>(Model());
    auto* lay = new QVBoxLayout(this);
    // The rows must stand in the order of the flag numbers: boxes is filled row by row, while the
    // display function reads it by flag number.
    const struct { int flag; QString text; QString explanation; } rows[] = {
        {CAdvancedModel::emDataBlock, g_DialogText(QStringLiteral("数据块有效")),
         g_DialogText(QStringLiteral("PLC将使用数据块初始化D元件。（当“数据块有效”和“元件值保持”同时生效，“数据块有效”优先。）"))},
        {CAdvancedModel::emKeepValues, g_DialogText(QStringLiteral("元件值保持")), g_DialogText(QStringLiteral("置位时，由STOP到RUN元件值按镜像保存，不进行初始化。（定义在保存范围内的元件除外）"))},
        {CAdvancedModel::emBatteryLess, g_DialogText(QStringLiteral("无电池模式")), g_DialogText(QStringLiteral("置位时，系统电池失效情况下，不报电池备份数据丢失错误和强制表丢失错误。"))},
        {CAdvancedModel::emFormatForbid, g_DialogText(QStringLiteral("禁止格式化")),
         g_DialogText(QStringLiteral("置位时，将不能对该PLC执行格式化。\n（此项请谨慎选择，如果同时设置了此功能和下载密码，并且下载密码忘记的话，PLC将无法继续使用）"))},
    };
    std::vector<QCheckBox*> boxes;
    for (const auto& row : rows) {
        auto* cb = new QCheckBox(row.text, this);
        auto* note = new CWrappedNote(row.explanation, this);
        note->setIndent(20);
        // A flag the model does not offer stays on the page, greyed together with its note.
        const bool offered = m->IsOffered(row.flag);
        cb->setEnabled(offered);
        note->setEnabled(offered);
        lay->addWidget(cb);
        lay->addWidget(note);
        const int f = row.flag;
        connect(cb, &QCheckBox::toggled, this, [m, f](bool on) { m->Set(f, on); });
        boxes.push_back(cb);
    }
    AddDefaultsButton(lay);
    m_show = [m, boxes] {
        for (int f = 0; f < CAdvancedModel::emFlagCount; ++f)
            boxes[size_t(f)]->setChecked(m->Get(f));
    };
}

// ---- the sheet -------------------------------------------------------------------------------

CSystemBlockDlg::CSystemBlockDlg(const QString& caption, const tagSysBlockCaps& caps, tagSysBlockInfo* record, int page,
                                 bool editable, QWidget* parent)
    : CTreeSheet(caption, parent, page), m_model(caps, record, editable)
{
    SetNavigationWidth(g_GetStringLanguage() == 2052 ? 200 : 240);
    GetTree()->setRootIsDecorated(true);
    // The category wears the project tree's system block image, so the sheet reads as that node.
    QTreeWidgetItem* category = AddCategory(g_LoadString(62709), nullptr, g_IconByName(QStringLiteral("tree-system-block")));
    const QIcon pageIcon = g_IconByName(QStringLiteral("tree-settings"));
    for (int i = 0; i < m_model.GetPageCount(); ++i) {
        // Pages are added in the model's order, so one index serves the model, m_pages and the
        // sheet alike. OnOK relies on this when it turns to a refusing page.
        auto* p = new CSysBlockPage(m_model, i);
        m_pages.push_back(p);
        AddPage(p, category, pageIcon);
    }
    GetTree()->expandAll();
    // The page to show first is there before the sheet runs, whoever runs it.
    SetActivePage(std::clamp(page, 0, GetPageCount() - 1));
    GetButton(ID_APPLY_NOW)->hide();
    GetButton(IDOK)->setEnabled(editable);
}

void CSystemBlockDlg::OnOK()
{
    // The button state carries the editable flag set in the constructor, so a call that does not
    // come from the button cannot store a read-only sheet either.
    if (!GetButton(IDOK)->isEnabled())
        return;
    tagPageRefusal refusal;
    const int refused = m_model.OnOK(&refusal);
    // 0 and above is the index of the refusing page, for which the model has already shown its
    // message; a negative result closes the sheet.
    if (refused >= 0) {
        // The page is brought up before the focus is set, so that the field is on screen when it
        // receives it.
        SetActivePage(refused);
        m_pages[size_t(refused)]->FocusField(refusal.field);
        return;
    }
    EndDialog(IDOK);
}
