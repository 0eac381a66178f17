/*
 * Edits the system options: default editor, default PLC model, alignment column of the ladder
 * display, and interface language. COptionModel::Init reads the settings from the resource center
 * and turns bad values into usable ones, and must run before the dialog is built from the model.
 * On OK the dialog's Store copies the widgets into the model, and the model's OnOK checks
 * everything before it writes anything. Lists are passed around as indexes, so the order of combo
 * items and model values must agree.
 */
#include "app/dialogs/optionsdlg.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QComboBox>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include "app/panes/smallcontrols.h"
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

void COptionModel::Init(const CResourceCenter& store, const QStringList& models, const QStringList& languages,
                        int currentLanguage)
{
    m_models = models;
    // Sorted before the search below, because m_nModel is an index into this order and the combo
    // box shows the same list.
    std::sort(m_models.begin(), m_models.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QString stored = store.GetString(QStringLiteral("DefaultPLCModel"));
    m_nModel = m_models.isEmpty() ? -1 : 0;
    // The stored name only has to be the beginning of a model's name, in any case: "ab1" finds
    // "AB1-X" before "AB1-Y". Without a match the first model stays chosen, and an empty list
    // gives -1, which OnOK refuses.
    for (int i = 0; i < m_models.size(); ++i)
        if (m_models[i].startsWith(stored, Qt::CaseInsensitive)) {
            m_nModel = i;
            break;
        }
    const int editor = store.GetInt(QStringLiteral("DefaultLanguage"), 0);
    // Only 0 to 2 name an editor; a stored 7 falls back to 0.
    m_nEditor = editor >= 0 && editor <= 2 ? editor : 0;
    const int column = store.GetInt(QStringLiteral("LDAlignCol"), 0);
    // One setting holds both choices: 0 is the screen edge, and any other value is the given
    // column. A stored 12 gives alignment 1 and the text "12".
    m_nAlign = column != 0 ? 1 : 0;
    m_strColumn = QString::number(column);
    m_languages = languages;
    m_nCurrentLanguage = currentLanguage;
    m_nLanguage = currentLanguage;
    m_bLanguageChanged = false;
}

void COptionModel::OnAlignChanged(int index)
{
    m_nAlign = index;
    // Column 0 means the screen edge, so it can't stay when a given column is chosen. Text that
    // isn't a number also reads as 0 and becomes "1". Changing back to the screen edge leaves the
    // text alone.
    if (index == 1 && m_strColumn.toInt() == 0)
        m_strColumn = QStringLiteral("1");
}

bool COptionModel::OnOK(CResourceCenter& store, Focus& focus)
{
    focus = emFocusNone;
    bool ok = false;
    const long column = m_strColumn.trimmed().toLong(&ok, 10);
    // The text must be a number whichever alignment is chosen; its range matters only for a given
    // column.
    if (!ok) {
        AfxMessageBox(g_DialogText(QStringLiteral("请输入一个整数。")), MB_OK | MB_ICONEXCLAMATION);
        focus = emFocusColumn;
        return false;
    }
    if (m_nModel < 0 || m_nModel >= m_models.size()) {
        AfxMessageBox(IDS_SELECT_PLC_TYPE, MB_OK | MB_ICONEXCLAMATION);
        focus = emFocusModel;
        return false;
    }
    if (m_nEditor < 0 || m_nEditor > 2) {
        AfxMessageBox(IDS_SELECT_DEFAULT_EDITOR, MB_OK | MB_ICONEXCLAMATION);
        focus = emFocusEditor;
        return false;
    }
    // The user counts columns from 1, hence the + 1 on both bounds. Compared as unsigned, a
    // negative entry fails the upper bound: -1 becomes 4294967295.
    const std::uint32_t lo = CLDData::nMinCol + 1, hi = CLDData::nMaxCol + 1;
    if (m_nAlign == 1 && (std::uint32_t(column) < lo || std::uint32_t(column) > hi)) {
        AfxMessageBox(g_FormatString(IDS_ALIGN_COLUMN_INVALID, {QString::number(lo), QString::number(hi)}), MB_OK | MB_ICONEXCLAMATION, IDS_ALIGN_COLUMN_INVALID);
        focus = emFocusColumn;
        return false;
    }
    // Writing starts only after the last check, so a refused OK leaves the stored settings as they
    // were.
    store.SetInt(QStringLiteral("DefaultLanguage"), m_nEditor);
    store.SetString(QStringLiteral("DefaultPLCModel"), m_models[m_nModel]);
    // The screen edge is stored as 0, which is how Init recognizes it; the typed column is not
    // kept in that case.
    store.SetInt(QStringLiteral("LDAlignCol"), m_nAlign == 1 ? int(column) : 0);
    // -1 means no language is selected, and then neither the flag nor the callback is touched.
    // Otherwise the callback runs even for an unchanged language; only m_bLanguageChanged tells
    // the two apart.
    if (m_nLanguage >= 0) {
        m_bLanguageChanged = m_nLanguage != m_nCurrentLanguage;
        if (selectLanguage)
            selectLanguage(m_nLanguage);
    }
    return true;
}

COptionDlg::COptionDlg(COptionModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(g_DialogText(QStringLiteral("系统选项")));
    auto* layout = new QVBoxLayout(this);

    auto* project = new QGroupBox(g_DialogText(QStringLiteral("工程属性")), this);
    auto* pf = new QFormLayout(project);
    m_editor = new QComboBox(project);
    m_editor->setObjectName(QStringLiteral("1045"));
    // The item's position is the stored editor number: 0 for LD, 1 for IL, 2 for SFC. Reordering
    // these would change the meaning of saved settings.
    for (UINT id : {IDS_EDITOR_LD, IDS_EDITOR_IL, IDS_EDITOR_SFC})
        m_editor->addItem(g_LoadString(id));
    m_editor->setCurrentIndex(model.m_nEditor);
    m_plc = new QComboBox(project);
    m_plc->setObjectName(QStringLiteral("1067"));
    m_plc->addItems(model.m_models);
    m_plc->setCurrentIndex(model.m_nModel);
    pf->addRow(g_DialogText(QStringLiteral("默认编辑器：")), m_editor);
    pf->addRow(g_DialogText(QStringLiteral("默认PLC类型：")), m_plc);
    layout->addWidget(project);

    auto* ld = new QGroupBox(g_DialogText(QStringLiteral("LD优化显示")), this);
    auto* lf = new QFormLayout(ld);
    m_align = new QComboBox(ld);
    m_align->setObjectName(QStringLiteral("1068"));
    // The order matches m_nAlign, where 0 is the screen edge and 1 the given column.
    m_align->addItem(g_LoadString(IDS_ALIGN_SCREEN_EDGE));
    m_align->addItem(g_LoadString(IDS_ALIGN_GIVEN_COLUMN));
    m_align->setCurrentIndex(model.m_nAlign);
    m_column = new QLineEdit(model.m_strColumn, ld);
    m_column->setObjectName(QStringLiteral("1052"));
    m_column->setMaxLength(2);
    // This only limits typing to two digits; the column bounds themselves are checked in the
    // model's OnOK.
    m_column->setValidator(new QIntValidator(0, 99, m_column));
    m_spin = new CMultiBaseSpin(ld);
    m_spin->setObjectName(QStringLiteral("1297"));
    m_spin->setRange(1, 32);
    // The spin starts inside its own range: 0 becomes 1, and 45 becomes 32.
    m_spin->setValue(qBound(1, model.m_strColumn.toInt(), 32));
    m_spin->SetBuddy(m_column);
    auto* columnRow = new QHBoxLayout;
    columnRow->addWidget(m_column);
    columnRow->addWidget(m_spin);
    lf->addRow(g_DialogText(QStringLiteral("右对齐方式：")), m_align);
    lf->addRow(g_DialogText(QStringLiteral("指定对齐列：")), columnRow);
    layout->addWidget(ld);
    // Brings the column edit and its spin in line with the model. It runs once now for the opening
    // state and again after every change of alignment.
    auto syncColumn = [this] {
        m_column->setEnabled(m_model.ColumnEnabled());
        m_spin->setEnabled(m_model.ColumnEnabled());
        if (m_column->text() != m_model.m_strColumn)
            m_column->setText(m_model.m_strColumn);
    };
    syncColumn();
    connect(m_align, &QComboBox::currentIndexChanged, this, [this, syncColumn](int i) {
        // What the user typed has to reach the model first, or syncColumn would overwrite it with
        // the model's older text.
        m_model.m_strColumn = m_column->text();
        m_model.OnAlignChanged(i);
        syncColumn();
    });

    auto* lang = new QGroupBox(g_DialogText(QStringLiteral("界面语言")), this);
    auto* lv = new QVBoxLayout(lang);
    m_language = new QComboBox(lang);
    m_language->setObjectName(QStringLiteral("1391"));
    m_language->addItems(model.m_languages);
    m_language->setCurrentIndex(model.m_nLanguage);
    lv->addWidget(m_language);
    lv->addWidget(new QLabel(g_DialogText(QStringLiteral("* 对界面语言的修改将在下次启动程序时生效")), lang));
    layout->addWidget(lang);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(g_DialogText(QStringLiteral("确定")));
    buttons->button(QDialogButtonBox::Cancel)->setText(g_DialogText(QStringLiteral("取消")));
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionDlg::reject);
    layout->addWidget(buttons);
}

// Has to run before the model's OnOK, which sees only the model's values. A combo box without a
// selection gives -1; OnOK refuses that for the editor and the PLC model and skips it for the
// language.
void COptionDlg::Store()
{
    m_model.m_nEditor = m_editor->currentIndex();
    m_model.m_nModel = m_plc->currentIndex();
    m_model.m_nAlign = m_align->currentIndex();
    m_model.m_strColumn = m_column->text();
    m_model.m_nLanguage = m_language->currentIndex();
}

void COptionDlg::accept()
{
    Store();
    COptionModel::Focus focus = COptionModel::emFocusNone;
    // Settings are written only through this call, so Cancel leaves them alone even if the
    // alignment handler has already changed the model.
    if (!m_model.OnOK(*CResourceCenter::Instance(), focus)) {
        switch (focus) {
        case COptionModel::emFocusModel: m_plc->setFocus(); break;
        case COptionModel::emFocusEditor: m_editor->setFocus(); break;
        case COptionModel::emFocusColumn:
            m_column->setFocus();
            // The refused text is selected so that typing replaces it.
            m_column->selectAll();
            break;
        default: break;
        }
        return;
    }
    QDialog::accept();
}
