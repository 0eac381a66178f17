/*
 * Lets the user pick an instruction by category and name, fill in its operands and put the result
 * into the ladder. CLDInsModel holds the state and reads categories, names and operand data from
 * the queryer; CLDInsDlg shows that state and passes choices and typed values back. Choosing a
 * category reloads the names and empties the parameter rows, and choosing another name reloads the
 * rows. On OK the grid's values go into the model first, which joins them into one instruction
 * line, has the verifier check it and hands the checked result to the engine. A refusal leaves the
 * dialog open.
 */
#include "editors/ld/ldinsdlg.h"
#include "app/strovikapp.h"
#include "editors/ld/lddlgparts.h"
#include "editors/ld/ldengine.h"
#include "editors/ld/ldoperanddlgs.h"
#include "editors/ld/ldoperandkinds.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kFunctionPath = QStringLiteral("//INSTRUCTION_DESC/FUNCTYPE/function");

// Names go to the queryer through g_fConvertString(name, 0); FillNames turns the queryer's names
// into the shown ones with 1. The two directions must stay paired, or a name picked from the list
// is not found again.
QString OperandPath(const QString& name)
{
    return QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/") + g_fConvertString(name, 0) + QStringLiteral("/operand");
}

}  // namespace

// ---- Model

QString CLDInsModel::Param::Column(int c) const
{
    switch (c) {
    case 0: return name;
    case 1: return io;
    case 2: return dataType;
    case 3: return required;
    case 4: return value;
    case 5: return kinds;
    case 6: return remark;
    default: return {};
    }
}

// Splits the given line at its first blank: "movw VW0 VW2" gives the name "MOVW" and the operands
// "VW0 VW2". Without a blank the whole text is the name. Nothing is looked up before Init.
CLDInsModel::CLDInsModel(IInstructionQueryer* queryer, BOOL bFixedCategory, const QString& text)
    : m_pQueryer(queryer), m_bFixedCategory(bFixedCategory)
{
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    m_strGivenName = (blank < 0 ? t : t.left(blank)).toUpper();
    m_strGivenOperands = blank < 0 ? QString() : t.mid(blank + 1);
    g_LoadOperandKindNames();
}

// A direction outside 0 to 3 gives an empty text; FillParamRows relies on this when it passes
// 0xFFFF for an operand without a known direction.
QString CLDInsModel::IOTypeText(DWORD io)
{
    switch (io) {
    case 0: return QStringLiteral("IN");
    case 1: return QStringLiteral("OUT");
    case 2: return QStringLiteral("IN_OUT");
    case 3: return QStringLiteral("TEMP");
    default: return {};
    }
}

// 0xFFFF is the mark FillParamRows passes for the text operand of ASC; its type and its kinds
// column then show the same word.
QString CLDInsModel::DataTypeText(DWORD type)
{
    switch (type) {
    case 1: return QStringLiteral("BOOL");
    case 2: case 4: return QStringLiteral("INT");
    case 8: case 16: return QStringLiteral("DINT");
    case 32: return QStringLiteral("REAL");
    case 0xFFFF: return g_OperandKindNames[23];
    default: return {};
    }
}

// Fills the state in dependent order: categories, the names of the first one, the given name's
// rows, then the given values. The given name is looked up among the names loaded here, those of
// category 0.
void CLDInsModel::Init()
{
    m_categories.clear();
    if (m_pQueryer) {
        if (m_bFixedCategory) {
            QString caption;
            // A fixed category is type 1. If its caption cannot be read the list stays empty,
            // m_nCategory stays -1 and no names are loaded.
            if (m_pQueryer->GetFunctionCaption(kFunctionPath, 1, caption))
                m_categories.append({1, caption});
        } else {
            QStringList types, captions;
            if (m_pQueryer->QueryInstructionList(kFunctionPath, types, captions))
                for (int i = 0; i < types.size() && i < captions.size(); ++i)
                    m_categories.append({types[i].toInt(), captions[i]});
        }
    }
    m_nCategory = -1;
    if (!m_categories.isEmpty()) {
        m_nCategory = 0;
        FillNames();
    }
    if (!m_strGivenName.isEmpty()) {
        const int i = FindName(m_strGivenName);
        if (i >= 0)
            SelectName(m_names[i]);
    }
    LoadOperandValues();
}

// An index out of range changes nothing. A valid one, even the current one, drops the selected
// name and its rows together with the values in them.
void CLDInsModel::SelectCategory(int index)
{
    if (index < 0 || index >= m_categories.size())
        return;
    m_nCategory = index;
    m_strSelected.clear();
    m_strDescription.clear();
    m_params.clear();
    FillNames();
}

// Clearing m_strSelected makes the next SelectName load its rows even for the name that was
// selected before, since that method skips an unchanged name.
void CLDInsModel::FillNames()
{
    m_names.clear();
    m_strSelected.clear();
    QStringList names;
    QList<WORD> codes;
    if (m_pQueryer && m_nCategory >= 0 && m_pQueryer->QueryNodeList(kFunctionPath, m_categories[m_nCategory].first, names, 0, codes, 0))
        for (const QString& n : names)
            m_names.append(g_fConvertString(n, 1));
    // FindName takes the first match in this order. A full name sorts before longer ones that
    // begin with it (ADD before ADDR), so typing it in full finds that name itself.
    m_names.sort(Qt::CaseInsensitive);
}

// Matches by prefix, ignoring case and outer blanks: among ABS, ADD and ADDR, "ad" gives index 1.
// Empty text gives -1 instead of matching the first name.
int CLDInsModel::FindName(const QString& prefix) const
{
    const QString p = prefix.trimmed();
    if (p.isEmpty())
        return -1;
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].startsWith(p, Qt::CaseInsensitive))
            return i;
    return -1;
}

void CLDInsModel::SelectName(const QString& entry)
{
    const QString name = entry.trimmed().toUpper();
    // Choosing the selected name again keeps its rows, and with them the values already entered.
    if (name == m_strSelected)
        return;
    m_strSelected = name;
    FillParamRows();
}

// Rebuilds the rows of the selected name with empty values. The kinds list sets the number of
// operands; the other lists are read with defaults, so a shorter one leaves cells blank instead of
// failing.
void CLDInsModel::FillParamRows()
{
    m_params.clear();
    m_strDescription.clear();
    if (!m_pQueryer || m_strSelected.isEmpty())
        return;
    QString comment;
    m_pQueryer->GetInstructionComment(g_fConvertString(m_strSelected, 0), comment);
    m_strDescription = comment.isEmpty() ? QStringLiteral("--") : comment;
    const QString path = OperandPath(m_strSelected);
    QList<DWORD> kinds, indexes, types, ios, optional;
    QStringList descriptions, names;
    m_pQueryer->GetOperandTypes(path, kinds, indexes);
    m_pQueryer->GetOperandTypesEx(path, types, ios, &optional);
    m_pQueryer->GetOperandTexts(path, descriptions, names);
    // i is the operand's index in the queryer's lists, not the row: for ASC the two can differ.
    // The fallback description is numbered by the row about to be added.
    auto row = [&](int i, DWORD dataType) {
        Param p;
        QString description = descriptions.value(i);
        if (description.isEmpty())
            description = g_FormatString(63086, {QString::number(m_params.size() + 1)});
        const QString name = names.value(i);
        // An operand without a name shows its description as the name, and the remark stays empty
        // so that the text does not appear twice.
        p.name = name.isEmpty() ? description : name;
        p.remark = name.isEmpty() ? QString() : description;
        p.io = IOTypeText(ios.value(i, 0xFFFF));
        p.dataType = DataTypeText(dataType);
        // The "*" is more than display: BuildOperandText reads an empty text here as "may be left
        // out".
        p.required = optional.value(i, 0) ? QString() : QStringLiteral("*");
        p.kinds = dataType == 0xFFFF ? g_OperandKindNames[23] : g_OperandKindList(kinds.value(i, 0)).join(QLatin1Char('|'));
        m_params.append(p);
    };
    const int n = int(kinds.size());
    if (m_strSelected.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 && n > 0) {
        // The first operand of ASC is the text itself.
        row(0, 0xFFFF);
        // Only the first and the last operand of ASC get a row: with n = 3, operands 0 and 2.
        if (n > 1)
            row(n - 1, types.value(n - 1, 0));
    } else {
        for (int i = 0; i < n; ++i)
            row(i, types.value(i, 0));
    }
}

// The given values apply only if the given name is exactly the selected one. Init selects by
// prefix, and another instruction must not inherit these operands.
void CLDInsModel::LoadOperandValues()
{
    if (m_strGivenOperands.isEmpty() || m_strGivenName != m_strSelected)
        return;
    // Each value runs to the next blank: two blanks in a row give an empty value.
    QString rest = m_strGivenOperands;
    // A null rest means the last value has been taken. "VW0  VW2" gives "VW0", an empty value and
    // "VW2"; values beyond the last row are dropped.
    for (int i = 0; i < m_params.size() && !rest.isNull(); ++i) {
        const int blank = rest.indexOf(QLatin1Char(' '));
        QString value = blank < 0 ? rest : rest.left(blank);
        rest = blank < 0 ? QString() : rest.mid(blank + 1);
        // These are the placeholders BuildOperandText writes for empty values, so they come back
        // as empty cells.
        if (value == QLatin1String("-") || value == QLatin1String("??"))
            value.clear();
        m_params[i].value = value;
    }
}

// Ignores a row outside the list and cuts the text to nMaxValue characters.
void CLDInsModel::SetValue(int row, const QString& value)
{
    if (row >= 0 && row < m_params.size())
        m_params[row].value = value.left(nMaxValue);
}

QString CLDInsModel::BuildOperandText(QList<unsigned>* io) const
{
    QString text;
    for (const Param& p : m_params) {
        QString v = p.value.trimmed();
        if (p.required.isEmpty()) {
            if (v.isEmpty() || v == QLatin1String("??"))
                v = QStringLiteral("-");
        } else if (v.isEmpty() || v == QLatin1String("-")) {
            v = QStringLiteral("??");
        }
        text += QLatin1Char(' ') + v;
        // One code per row in row order: 0 for IN, 2 for IN_OUT, and 1 for the rest, which
        // includes TEMP and an unknown direction. The codes are appended, so the caller passes an
        // empty list.
        if (io)
            io->append(p.io == QLatin1String("IN") ? 0u : p.io == QLatin1String("IN_OUT") ? 2u : 1u);
    }
    return text.trimmed();
}

// Gives the text for a name FindName did not find and, through id, the number of that message, as
// the message box takes both. It shows nothing itself.
QString CLDInsModel::RefusalOfName(const QString& typed, UINT* id) const
{
    const QString name = typed.trimmed().toUpper();
    const auto said = [id](UINT which, const QString& text) {
        if (id)
            *id = which;
        return text;
    };
    if (name.isEmpty())
        return said(65032, g_LoadString(65032));
    // A word of the model that this dialog does not offer (RET, a contact) is typed in the
    // ladder itself; a word no instruction of the model has is named as such.
    tagInstructionInfo info;
    info.strName = g_fConvertString(name, 0);
    if (m_pQueryer && m_pQueryer->GetInstructionInfo(info))
        return said(65033, g_FormatString(65033, {info.strDisplay.isEmpty() ? name : info.strDisplay.toUpper()}));
    return said(65034, g_FormatString(65034, {name}));
}

// Works from the values stored in the rows, so the dialog must store the grid first. On false,
// focus tells where the keyboard should go; on true, it is left untouched.
bool CLDInsModel::OnOK(CLDEditEngine& engine, ICompileExecuter* verifier, const QString& nameText, EnumFocus* focus)
{
    // An id of 0 shows no message here: it was shown before, or is left to the verifier or the
    // engine. The false it returns lets callers end with "return fail(...)".
    auto fail = [&](EnumFocus f, UINT id) {
        if (id)
            AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION);
        if (focus)
            *focus = f;
        return false;
    };
    const QString name = nameText.trimmed();
    if (FindName(name) < 0) {
        UINT id = 0;
        const QString why = RefusalOfName(name, &id);
        AfxMessageBox(why, MB_OK | MB_ICONEXCLAMATION, id);
        return fail(emFocusName, 0);
    }
    // A vertical connection (ORB, ANB) stands in the ladder as a vertical line.
    int type = 9999;
    // Type 8 goes straight to the engine as a line, past the operand rows and the verifier.
    if (m_pQueryer && m_pQueryer->CheckInstruction(g_fConvertString(name.toUpper(), 0), type) && type == 8) {
        engine.InsertVLine(engine.HandResult(8), nullptr, FALSE);
        return true;
    }
    QList<unsigned> io;
    const QString operands = BuildOperandText(&io);
    const QString text = operands.isEmpty() ? name : name + QLatin1Char(' ') + operands;
    if (!verifier)
        return fail(emFocusNone, 62207);
    tagCheckResult result;
    if (!verifier->Verify(text, result, 0, 0)) {
        if (result.HasError())
            g_ReportCheckFailure(result);
        return fail(emFocusGrid, 0);
    }
    // Set after Verify, which has result as its output, and before the engine receives it.
    result.m_arrParamIO = io;
    const BOOL taken = IsEditing() ? engine.ModifyElemAtCursor(result) : engine.InsertElem(result, engine.IsOverwriteMode(), nullptr, FALSE, FALSE);
    return taken ? true : fail(emFocusGrid, 0);
}

// ---- Dialog

CLDInsDlg::CLDInsDlg(CLDEditEngine& engine, IInstructionQueryer* queryer, BOOL bFixedCategory, const QString& text, QWidget* parent)
    : QDialog(parent), m_model(queryer, bFixedCategory, text), m_engine(engine), m_category(new QComboBox(this)),
      m_name(new QComboBox(this)), m_help(new QPushButton(g_LoadString(63085), this)), m_description(new QLabel(this)),
      m_grid(new CLDValueGrid(g_LoadString(64357).split(QLatin1Char('|')), CLDInsModel::nValueColumn, CLDInsModel::nMaxValue,
                              {1.0 / 9, 1.0 / 12, 1.0 / 12, 1.0 / 15, 1.0 / 9, 7.0 / 18}, this))
{
    setWindowTitle(g_LoadString(63098));
    auto* box = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(g_DialogText(QStringLiteral("指令类别：")), m_category);
    auto* nameRow = new QHBoxLayout;
    m_name->setEditable(true);
    // Typed text must not become an item: the items stay the same list as the model's names.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_help);
    form->addRow(g_DialogText(QStringLiteral("指令名称：")), nameRow);
    m_description->setWordWrap(true);
    form->addRow(g_DialogText(QStringLiteral("指令描述：")), m_description);
    box->addLayout(form);
    m_grid->setMinimumSize(m_grid->minimumSize().expandedTo({fontMetrics().horizontalAdvance(QLatin1Char('M')) * 70, fontMetrics().lineSpacing() * 10}));
    box->addWidget(m_grid, 1);
    box->addWidget(g_LDDialogButtons(this));

    // The model is loaded and shown before the signals are connected, so the first filling does
    // not run the change handlers.
    m_model.Init();
    ShowCategories();
    connect(m_category, &QComboBox::currentIndexChanged, this, &CLDInsDlg::OnCategoryChanged);
    // activated comes from the user's choice, not from setCurrentIndex, which is why
    // ChooseTypedName calls OnNameChanged itself.
    connect(m_name, &QComboBox::activated, this, &CLDInsDlg::OnNameChanged);
    // Enter in the name box chooses the name typed there; it is no OK. The box itself has the
    // keyboard (its edit line hands the focus to it) and passes Enter on to the edit line past
    // any filter, which then leaves it to the dialog's OK: so the box's own keys are watched.
    m_name->installEventFilter(this);
    m_name->lineEdit()->installEventFilter(this);
    // The table counts rows from 0, OnGridDblClick from 1.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { OnGridDblClick(r + 1, c); });
    connect(m_grid, &CLDValueGrid::valueEdited, this, [this](int r, const QString& v) { m_model.SetValue(r, v); });
    connect(m_help, &QPushButton::clicked, this, [this] {
        if (!m_name->currentText().trimmed().isEmpty())
            if (CStrovikApp* app = AfxGetApp())
                app->ShowHelp(m_name->currentText().trimmed());
    });
}

// Refills the category box and goes on through ShowNames to ShowParams, so one call brings the
// whole dialog in line with the model.
void CLDInsDlg::ShowCategories()
{
    // Clearing and filling the box changes its current index; the flag keeps OnCategoryChanged
    // from taking that for a choice and resetting the model.
    m_bFilling = true;
    m_category->clear();
    for (const auto& [type, caption] : m_model.Categories())
        m_category->addItem(caption, type);
    m_category->setCurrentIndex(m_model.CurrentCategory());
    m_category->setEnabled(!m_model.IsFixedCategory());
    m_bFilling = false;
    ShowNames();
}

void CLDInsDlg::ShowNames()
{
    m_bFilling = true;
    m_name->clear();
    m_name->addItems(m_model.Names());
    // Without a selected name the index is -1, and the edit line is emptied below so that no name
    // seems chosen.
    m_name->setCurrentIndex(m_model.Names().indexOf(m_model.SelectedName()));
    if (m_model.SelectedName().isEmpty())
        m_name->setEditText(QString());
    m_bFilling = false;
    ShowParams();
}

// Overwrites the grid from the model: a value that stands only in the grid is lost unless
// StoreValues ran before.
void CLDInsDlg::ShowParams()
{
    m_description->setText(m_model.Description());
    QList<QStringList> rows;
    for (const CLDInsModel::Param& p : m_model.Params()) {
        QStringList cells;
        for (int c = 0; c < CLDInsModel::nColumns; ++c)
            cells << p.Column(c);
        rows << cells;
    }
    m_grid->SetRows(rows);
}

void CLDInsDlg::OnCategoryChanged(int index)
{
    if (m_bFilling)
        return;
    m_model.SelectCategory(index);
    ShowNames();
}

void CLDInsDlg::OnNameChanged(int index)
{
    if (m_bFilling || index < 0)
        return;
    // Stored first because choosing the same name again leaves the model's rows alone, and
    // ShowParams then writes them back into the grid. With another name the old values go.
    StoreValues();
    m_model.SelectName(m_name->itemText(index));
    ShowParams();
}

bool CLDInsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_name || watched == m_name->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseTypedName();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CLDInsDlg::ChooseTypedName()
{
    // The first name that begins with the text, as OK takes it; the rows follow and the first
    // value waits for typing.
    const int found = m_model.FindName(m_name->currentText());
    if (found < 0) {
        UINT id = 0;
        const QString why = m_model.RefusalOfName(m_name->currentText(), &id);
        AfxMessageBox(why, MB_OK | MB_ICONEXCLAMATION, id);
        // The refused text is selected so that typing replaces it.
        m_name->lineEdit()->selectAll();
        return;
    }
    // MatchFixedString compares the whole text without regard to case, so the longer names with
    // the same beginning do not match.
    const int index = m_name->findText(m_model.Names()[found], Qt::MatchFixedString);
    m_name->setCurrentIndex(index);
    OnNameChanged(index);
    if (m_grid->rowCount() > 0) {
        m_grid->setFocus();
        m_grid->setCurrentCell(0, CLDInsModel::nValueColumn);
    }
}

void CLDInsDlg::StoreValues()
{
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_model.SetValue(r, m_grid->Value(r));
}

// row counts from 1, and a double click acts only in the kinds column.
void CLDInsDlg::OnGridDblClick(int row, int column)
{
    if (row < 1 || row > m_grid->rowCount() || column != CLDInsModel::nKindColumn)
        return;
    // The operand kinds of the parameter: the element selection composes its operand.
    QString result;
    if (g_RunElemSelectDlg(m_model.SelectedName(), row - 1, result, this)) {
        // Written to both, so that grid and model agree on the value.
        m_grid->SetValue(row - 1, result);
        m_model.SetValue(row - 1, result);
    }
}

// The base class's accept, which closes the dialog, runs only after the model reports success.
// With emFocusNone, as when there is no verifier, the focus stays where it is.
void CLDInsDlg::accept()
{
    StoreValues();
    CLDInsModel::EnumFocus focus = CLDInsModel::emFocusNone;
    CStrovikApp* app = AfxGetApp();
    if (m_model.OnOK(m_engine, app ? app->GetILVerifier() : nullptr, m_name->currentText(), &focus)) {
        QDialog::accept();
        return;
    }
    if (focus == CLDInsModel::emFocusName)
        m_name->setFocus();
    else if (focus == CLDInsModel::emFocusGrid)
        m_grid->setFocus();
}

// Returns true only if the dialog was accepted, and by then the engine has already been given the
// element. Without an application object the queryer is null, so the lists are empty and OK
// refuses whatever name is typed.
bool g_RunInsDlg(CLDEditEngine& engine, BOOL bFixedCategory, const QString& text, const QString& caption, QWidget* parent)
{
    CStrovikApp* app = AfxGetApp();
    CLDInsDlg dlg(engine, app ? app->GetInstructionQueryer() : nullptr, bFixedCategory, text, parent);
    dlg.SetTitle(caption);
    return g_RunModal(dlg) == QDialog::Accepted;
}
