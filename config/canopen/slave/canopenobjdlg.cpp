#include "config/canopen/slave/canopenobjdlg.h"
#include "config/canopen/canopenids.h"
#include "config/canopen/sheetwidgets.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using dlgtext::T;

namespace {
// The columns' widths before any content widens them: index, sub-index, name, access, type, default.
constexpr int kColumnWidths[CCanopenEdsObjectModel::columnCount] = {70, 65, 300, 75, 90, 80};
}  // namespace

CCanopenSlaveAddSdoDlg::CCanopenSlaveAddSdoDlg(CCanopenEdsObjectModel& model, QWidget* parent,
                                               std::function<void(const tagCanMapping&)> onMapping)
    : QDialog(parent), m_model(model), m_onMapping(std::move(onMapping))
{
    setWindowTitle(T("新增/修改"));
    auto* lay = new QVBoxLayout(this);
    m_list = canopenui::List({g_LoadString(kIdsIndex), g_LoadString(kIdsSubIndex), g_LoadString(kIdsName), g_LoadString(kIdsObjAccess),
                              g_LoadString(kIdsObjType), g_LoadString(kIdsObjDefault)},
                             this);
    for (int c = 0; c < CCanopenEdsObjectModel::columnCount; ++c)
        m_list->setColumnWidth(c, kColumnWidths[c]);
    m_list->setMinimumSize(720, 300);
    // Only a click that folds or unfolds an object fills the list again: a click that picks a row
    // leaves the rows in place, so that its second press of a double click lands on the same row.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (m_model.Click(m_list->indexOfTopLevelItem(item), column))
            FillList();
        ShowFields();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (m_model.DoubleClick(m_list->indexOfTopLevelItem(item), column))
            FillList();
    });
    // The arrow keys choose as a click does, without folding. The row the list makes current by
    // itself when it first takes the focus is not selected and chooses nothing: the fields keep
    // what the caller preset.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!item || !item->isSelected())
            return;
        m_model.Select(m_list->indexOfTopLevelItem(item));
        ShowFields();
    });
    lay->addWidget(m_list, 1);

    auto* grid = new QGridLayout;
    const auto field = [this, grid](const char* label, int row, int col) {
        auto* e = canopenui::Edit({}, this);
        e->setReadOnly(true);
        grid->addWidget(new QLabel(T(label), this), row, col);
        grid->addWidget(e, row, col + 1);
        return e;
    };
    m_name = field("名称：", 0, 0);
    m_index = field("索引：", 0, 2);
    m_sub = field("子索引：", 0, 4);
    m_type = field("数据类型：", 1, 0);
    m_bits = field("位长度：", 1, 2);
    auto* valueLabel = new QLabel(T("值："), this);
    m_value = canopenui::Edit({}, this);
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.strValue = t; });
    grid->addWidget(valueLabel, 1, 4);
    grid->addWidget(m_value, 1, 5);
    valueLabel->setVisible(m_model.ValueShown());
    m_value->setVisible(m_model.ValueShown());
    lay->addLayout(grid);
    QDialogButtonBox* buttons = canopenui::OkCancel(this);
    buttons->button(QDialogButtonBox::Ok)->setText(m_model.OkText());
    lay->addWidget(buttons);
    FillList();
    ShowFields();
}

void CCanopenSlaveAddSdoDlg::FillList()
{
    const int current = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    const QSignalBlocker block(m_list);
    m_list->clear();
    const QColor object(221, 221, 221);
    for (const CCanopenEdsObjectModel::Row& r : m_model.Rows()) {
        auto* item = new QTreeWidgetItem(m_list, {r.strIndex, r.strSub, r.strName, r.strAccess, r.strType, r.strDefault});
        if (r.IsObjectRow()) {
            item->setIcon(0, canopenui::ListImage(r.nImage == 1 ? 3 : 2));
            for (int c = 0; c < CCanopenEdsObjectModel::columnCount; ++c)
                item->setBackground(c, object);
        }
    }
    if (current >= 0 && current < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(current));
    // Type names and defaults of 64-bit objects are long: their columns widen to show them whole,
    // and the list with them. The widths follow the texts alone, never the width the list was
    // stretched to, so that the dialog keeps its size from one pick to the next.
    const QAbstractItemView* view = m_list;
    int width = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < CCanopenEdsObjectModel::columnCount; ++c) {
        int w = kColumnWidths[c];
        if (c == CCanopenEdsObjectModel::colType || c == CCanopenEdsObjectModel::colDefault) {
            const int text = std::max(view->sizeHintForColumn(c), m_list->header()->sectionSizeHint(c));
            w = std::max(w, text + m_list->fontMetrics().horizontalAdvance(u'0'));
            m_list->setColumnWidth(c, w);
        }
        width += w;
    }
    m_list->setMinimumWidth(std::max(720, width));
}

void CCanopenSlaveAddSdoDlg::ShowFields()
{
    m_name->setText(m_model.strName);
    m_index->setText(m_model.strIndex);
    m_sub->setText(m_model.strSubIndex);
    m_type->setText(m_model.strDataType);
    m_bits->setText(m_model.strBitLength);
    m_value->setText(m_model.strValue);
}

void CCanopenSlaveAddSdoDlg::accept()
{
    m_model.strValue = m_value->text();
    if (m_model.IsSdoMode()) {
        // A value that is no value of the object's type is refused here, where it can be typed again.
        if (const QString refused = m_model.strIndex.isEmpty() ? QString() : m_model.ValueMessage(); !refused.isEmpty()) {
            AfxMessageBox(refused, MB_OK | MB_ICONWARNING);
            m_value->setFocus();
            m_value->selectAll();
            return;
        }
        if (const QString refused = m_refusal ? m_refusal(m_model) : QString(); !refused.isEmpty()) {
            AfxMessageBox(refused, MB_OK | MB_ICONWARNING);
            m_list->setFocus();
            return;
        }
        QDialog::accept();
        return;
    }
    if (const std::optional<tagCanMapping> m = m_model.Mapping(); m && m_onMapping)
        m_onMapping(*m);
}

CCanopenSlavePdoProDlg::CCanopenSlavePdoProDlg(CCanopenPdoPropsModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(T("PDO属性"));
    auto* form = new QFormLayout;
    form->addRow(T("描述："), new QLabel(model.strName, this));
    m_type = new QComboBox(this);
    m_type->addItems(CCanopenPdoPropsModel::TypeTexts());
    m_type->setCurrentIndex(model.TypePos());
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int pos) {
        m_model.SelectTypePos(pos);
        m_inhibit->setText(m_model.strInhibitTime);
        m_event->setText(m_model.strEventTime);
        Enable();
    });
    form->addRow(T("传输类型："), m_type);
    m_cob = canopenui::Edit(model.strCobId, this);
    form->addRow(T("COB-ID(0x)："), m_cob);
    m_inhibit = canopenui::NumberEdit(model.strInhibitTime, this);
    form->addRow(T("InhibitTime(x100us)："), m_inhibit);
    m_event = canopenui::NumberEdit(model.strEventTime, this);
    form->addRow(T("EventTime(ms)："), m_event);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(canopenui::OkCancel(this));
    Enable();
}

void CCanopenSlavePdoProDlg::Enable()
{
    m_inhibit->setEnabled(m_model.TimesEnabled());
    m_event->setEnabled(m_model.TimesEnabled());
}

void CCanopenSlavePdoProDlg::accept()
{
    m_model.strCobId = m_cob->text();
    m_model.strInhibitTime = m_inhibit->text();
    m_model.strEventTime = m_event->text();
    // A value the PDO cannot hold is refused here, where it can be typed again.
    QString message;
    const CCanopenPdoPropsModel::Field refused = m_model.Refused(&message);
    if (refused != CCanopenPdoPropsModel::noField) {
        AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        QLineEdit* edit = refused == CCanopenPdoPropsModel::cobIdField ? m_cob : refused == CCanopenPdoPropsModel::inhibitField ? m_inhibit : m_event;
        edit->setFocus();
        edit->selectAll();
        return;
    }
    QDialog::accept();
}
