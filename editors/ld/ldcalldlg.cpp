/*
 * Turns a subroutine call into ladder input: a model splits the call text into name and values,
 * loads the chosen subroutine's parameters as rows, and on OK checks the rows, builds the
 * instruction, has it verified and hands it to the engine. The dialog holds references to the
 * engine and the model; its grid rows and combo entries stand in the order of the model's lists,
 * so an index means the same on both sides. The model must be initialised before the dialog is
 * built, because the constructor reads its subroutines and rows. A second way in starts from a
 * line still being typed and steers focus and keys so that typing goes on without a break.
 */
#include "editors/ld/ldcalldlg.h"
#include "app/project/projcenter.h"
#include "editors/ld/lddlgparts.h"
#include "editors/ld/ldengine.h"
#include "editors/ld/ldoperandkinds.h"
#include "extlib/compiler/callparams.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/waitcursor.h"
#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Data type bits a parameter of the type text needs of an element.
DWORD NeededBits(const QString& type)
{
    // CheckParameterKinds looks for an overlap with these bits, so one shared bit is enough. REAL
    // includes both DINT bits, which lets an element that fits DINT pass for REAL too.
    if (type == QLatin1String("BOOL"))
        return 1;
    if (type == QLatin1String("INT"))
        return 2 | 4;
    if (type == QLatin1String("DINT"))
        return 8 | 16;
    if (type == QLatin1String("REAL"))
        return 32 | 8 | 16;
    // Zero for a type not listed here makes CheckParameterKinds skip the element test.
    return 0;
}
}  // namespace

QString g_CallTargetName(const QString& operand) { return CLDEditEngine::CalleeName(operand); }

QString CLDCallModel::Param::Column(int c) const
{
    // The order must agree with the grid's headings, and case 4 with nValueColumn, the column the
    // grid is given for the values.
    switch (c) {
    case 0: return name;
    case 1: return address;
    case 2: return io;
    case 3: return dataType;
    case 4: return value;
    case 5: return comment;
    default: return {};
    }
}

// Any text at all marks the call as an edited one, so a caller with a typed new call must follow
// with SetNewCall.
CLDCallModel::CLDCallModel(int ownFileId, const QList<tagFileProp>& files, const QString& text, LocalVarSource source)
    : m_nOwnFileId(ownFileId), m_files(files), m_source(std::move(source)), m_strInitialText(text), m_bEditing(!text.isEmpty())
{
    // "CALL name values": the word CALL goes, the name is what follows up to the next blank.
    const int first = text.indexOf(QLatin1Char(' '));
    // "CALL SUB 1 2" gives the name SUB and the values "1 2"; "CALL SUB" leaves the values null,
    // which FillInitialValues reads as no values at all. The name is kept in upper case because
    // SelectSubroutine compares it with an upper-cased list name.
    if (!text.isEmpty() && first >= 0) {
        const QString rest = text.mid(first + 1);
        const int blank = rest.indexOf(QLatin1Char(' '));
        m_strInitialName = g_CallTargetName(blank < 0 ? rest : rest.left(blank)).toUpper();
        m_strInitialValues = blank < 0 ? QString() : rest.mid(blank + 1);
    }
}

void CLDCallModel::Init()
{
    // The list is rebuilt from the files given to the constructor. Leaving out the program's own
    // file is what keeps a call to itself from being offered.
    m_subs.clear();
    for (const tagFileProp& f : m_files)
        if (f.nKind == emPOUSubroutine && f.nID != m_nOwnFileId && !f.strName.isEmpty())
            m_subs.append({f.strName, f.nID});
    std::stable_sort(m_subs.begin(), m_subs.end(), [](const Subroutine& a, const Subroutine& b) { return a.name < b.name; });
    // The reset has to come before the selection: SelectSubroutine ignores the index that is
    // already current and would not load the parameters again.
    m_nCurrent = -1;
    m_params.clear();
    if (!m_strInitialName.isEmpty())
        SelectSubroutineNamed(m_strInitialName);
}

bool CLDCallModel::SelectSubroutineNamed(const QString& name)
{
    // With names that differ only in case, the first in sorted order wins.
    for (int i = 0; i < m_subs.size(); ++i)
        if (m_subs[i].name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            SelectSubroutine(i);
            return true;
        }
    return false;
}

bool CLDCallModel::IsComplete() const
{
    // A subroutine without parameters is complete as soon as it is selected. A row for a surplus
    // value counts the other way round: it has to be empty, so a typed call with too many values
    // opens the dialog instead of being entered.
    return m_nCurrent >= 0 && std::all_of(m_params.begin(), m_params.end(), [](const Param& p) {
               return p.extra ? p.value.trimmed().isEmpty() : !p.value.trimmed().isEmpty();
           });
}

void CLDCallModel::SelectSubroutine(int index)
{
    // The combo box reports -1 when nothing is chosen; the former subroutine and its rows then
    // stay. Choosing the current one again also keeps the values already entered.
    if (index < 0 || index >= m_subs.size() || index == m_nCurrent)
        return;
    m_nCurrent = index;
    LoadParameters(m_subs[index].fileId);
    // Going to another subroutine and back brings the call's original values again, not those
    // typed in between, since LoadParameters has just built the rows anew.
    if (m_subs[index].name.toUpper() == m_strInitialName)
        FillInitialValues();
}

void CLDCallModel::LoadParameters(int fileId)
{
    const auto file = std::find_if(m_files.begin(), m_files.end(), [&](const tagFileProp& f) { return f.nID == fileId; });
    if (file == m_files.end())
        return;
    m_params.clear();
    CLVTList vars;
    // Variables that cannot be read leave the subroutine without rows, so OnOK builds the call
    // with the name alone.
    if (!m_source || !m_source(*file, vars))
        return;
    // The rows are the pins of the call's box (callparams.h), a name the table marks wrong too.
    for (int i = 0; i < vars.GetCount(); ++i) {
        const CLVTItem* v = vars.GetAt(i);
        if (v && g_IsCallParameter(*v)) {
            Param p{v->GetValueName().trimmed(), v->GetAddress(), v->GetIOTypeStr(), v->GetDataTypeStr(), QString(), v->GetComment()};
            p.badName = (v->GetCheckResult() & CLVTItem::kNameFaults) != 0;
            m_params.append(p);
        }
    }
}

void CLDCallModel::FillInitialValues()
{
    QStringList pieces;
    QString rest = m_strInitialValues;
    // The loop ends on a null string, not on an empty one, so empty pieces keep their place: "1
    // 3" with two blanks gives "1", "" and "3", and the 3 is still the third value.
    while (!rest.isNull()) {
        const int blank = rest.indexOf(QLatin1Char(' '));
        pieces << (blank < 0 ? rest : rest.left(blank));
        rest = blank < 0 ? QString() : rest.mid(blank + 1);
    }
    QStringList names;
    for (const Param& p : std::as_const(m_params))
        names << p.name;
    // Each value goes to the parameter the call's box showed it at; one whose parameter the
    // subroutine no longer has (or beyond its parameters) stays in a row of its own, to be cleared.
    const tagCallBinding b = g_BindCall(pieces, m_boundTo, names);
    for (int i = 0; i < m_params.size(); ++i)
        m_params[i].value = b.byParam.value(i);
    for (qsizetype i = 0; i < b.gone.size(); ++i)
        if (!b.gone[i].isEmpty()) {
            Param extra;
            extra.name = b.goneTo[i];
            extra.io = g_DialogText(QStringLiteral("（无此参数）"));
            extra.value = b.gone[i];
            extra.extra = true;
            m_params.append(extra);
        }
}

// Text beyond 20 characters is cut off, and a row outside the list is ignored.
void CLDCallModel::SetValue(int row, const QString& value)
{
    if (row >= 0 && row < m_params.size())
        m_params[row].value = value.left(nMaxValue);
}

// Stops at the first bad row; out is written only when all rows pass. The values "a" and " 5 "
// give "a 5".
bool CLDCallModel::CollectParameters(QString& out, int* badRow) const
{
    QStringList values;
    for (int i = 0; i < m_params.size(); ++i) {
        const QString v = m_params[i].value.trimmed();
        if (m_params[i].extra) {
            // A value typed for no parameter is not dropped behind the user's back.
            if (v.isEmpty())
                continue;
            if (badRow)
                *badRow = i + 1;
            AfxMessageBox(g_FormatText(g_DialogText(QStringLiteral("第%d行：“%s”没有对应的参数，请清除它或选择另一个子程序")),
                                       {QString::number(i + 1), v}),
                          MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // The value is already trimmed here, so only a line break inside it is refused, not one at
        // its end.
        const UINT refusal = v.isEmpty() ? 62827 : (v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r'))) ? 62826 : 0;
        if (refusal) {
            if (badRow)
                *badRow = i + 1;
            AfxMessageBox(g_FormatString(refusal, {QString::number(i + 1)}), MB_OK | MB_ICONEXCLAMATION, refusal);
            return false;
        }
        values << v;
    }
    out = values.join(QLatin1Char(' '));
    return true;
}

// Expects CollectParameters to have passed: rows for surplus values are skipped here because that
// method has already refused the ones still filled.
bool CLDCallModel::CheckParameterKinds(IInstructionQueryer* queryer, int* badRow) const
{
    const IProjectService* project = g_GetService<IProjectService>();
    const CGVTList* gvt = project && project->DataCenter() ? project->DataCenter()->GetGVTList() : nullptr;
    for (int i = 0; i < m_params.size(); ++i) {
        const Param& p = m_params[i];
        QString value = p.value.trimmed();
        if (p.extra)
            continue;
        // The name of a global variable is judged by the address behind it. Only this local copy
        // changes; the call text keeps the name the user entered.
        if (gvt)
            if (const QString address = gvt->FindAddressByName(value); !address.isEmpty())
                value = address;
        const CSymbolNameParser parsed(value, 0);
        const DWORD needed = NeededBits(p.dataType);
        bool fits = true;
        switch (parsed.GetSymType()) {
        case emSymConstDec:
        case emSymConstHex:
            // A constant cannot take a result, hence IN only. A whole number is accepted for INT
            // and DINT but not for REAL, which needs a real constant.
            fits = p.io == QLatin1String("IN") && (p.dataType == QLatin1String("INT") || p.dataType == QLatin1String("DINT"));
            break;
        case emSymConstReal: fits = p.io == QLatin1String("IN") && p.dataType == QLatin1String("REAL"); break;
        case emSymKGroup:
        case emSymKGroupIndexed: fits = p.dataType == QLatin1String("INT") || p.dataType == QLatin1String("DINT"); break;
        case emSymWordBit: fits = p.dataType == QLatin1String("BOOL"); break;
        case emSymElem:
        case emSymElemIndexed:
        case emSymElemSuffix:
            // DINT needs 8 | 16 = 24: a type code of 8 gives 8 & 24 = 8 and fits, a code of 1
            // gives 0 and is refused. A code of 0 says nothing about the element and passes, as
            // does any element when there is no queryer.
            if (queryer && needed) {
                const DWORD holds = queryer->GetElemTypeCode(parsed.GetRegName());
                fits = holds == 0 || (holds & needed) != 0;
            }
            break;
        default: break;  // names and the rest are the verifier's to judge
        }
        if (!fits) {
            if (badRow)
                *badRow = i + 1;
            AfxMessageBox(g_FormatText(g_DialogText(QStringLiteral("第%d行：“%s”不适合%s参数（%s）")),
                                       {QString::number(i + 1), p.value.trimmed(), p.io, p.dataType}),
                          MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    return true;
}

// The checks run from the cheapest to the verifier, and the ladder is touched only after all of
// them. On failure focus tells the dialog where to put the user; on success it is left as the
// caller set it.
bool CLDCallModel::OnOK(CLDEditEngine& engine, ICompileExecuter* verifier, IInstructionQueryer* queryer, EnumFocus* focus)
{
    auto fail = [&](EnumFocus f) {
        if (focus)
            *focus = f;
        return false;
    };
    if (m_nCurrent < 0) {
        AfxMessageBox(63078, MB_OK | MB_ICONEXCLAMATION);
        return fail(emFocusCombo);
    }
    QString text = QStringLiteral("CALL ") + g_CalleeText(m_subs[m_nCurrent].name);
    QString values;
    // The short circuit keeps it to one message: kinds are not checked while a value is empty or
    // broken.
    if (!CollectParameters(values) || !CheckParameterKinds(queryer))
        return fail(emFocusGrid);
    if (!values.isEmpty())
        text += QLatin1Char(' ') + values;
    if (!verifier) {
        AfxMessageBox(62207, MB_OK | MB_ICONEXCLAMATION);
        return fail(emFocusNone);
    }
    tagCheckResult result;
    // A failed check without an error in its result shows no message here.
    if (!verifier->Verify(text, result, 0, 0)) {
        if (result.HasError())
            g_ReportCheckFailure(result);
        return fail(emFocusGrid);
    }
    // An edited call replaces the element at the cursor, so the cursor must still be on that call
    // when OK is pressed. If the engine refuses, the dialog stays open on the grid.
    const BOOL taken = !m_bEditing ? engine.InsertElem(result, engine.IsOverwriteMode(), nullptr, FALSE, FALSE)
                                                  : engine.ModifyElemAtCursor(result);
    return taken ? true : fail(emFocusGrid);
}

// ---- Dialog

CLDCallDlg::CLDCallDlg(CLDEditEngine& engine, CLDCallModel& model, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_model(model), m_combo(new QComboBox(this)),
      m_grid(new CLDValueGrid(g_LoadString(63079).split(QLatin1Char('|')), CLDCallModel::nValueColumn, CLDCallModel::nMaxValue,
                              {1.0 / 7, 1.0 / 7, 1.0 / 7, 1.0 / 7, 1.0 / 7}, this))
{
    setWindowTitle(g_DialogText(QStringLiteral("调用子程序")));
    auto* box = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(g_DialogText(QStringLiteral("子程序：")), m_combo);
    box->addLayout(form);
    m_grid->setMinimumSize(m_grid->minimumSize().expandedTo({fontMetrics().horizontalAdvance(QLatin1Char('M')) * 56, fontMetrics().lineSpacing() * 9}));
    box->addWidget(m_grid, 1);
    box->addWidget(g_LDDialogButtons(this));

    for (const CLDCallModel::Subroutine& s : m_model.Subroutines())
        m_combo->addItem(s.name, s.fileId);
    // The name can be typed: keys that follow "CALL " at once in the ladder land here.
    m_combo->setEditable(true);
    // Without this, Enter in the edit would add the typed text as an entry, and combo indexes
    // would no longer match the model's subroutine list.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    // Filling an empty combo box makes its first entry current, so the model's choice is set
    // explicitly; -1 clears it for a call that names no known subroutine.
    m_combo->setCurrentIndex(m_model.CurrentSubroutine());
    // A name no subroutine has (one typed only in part when the keyboard rested) stays in the
    // box to be typed on.
    if (m_model.CurrentSubroutine() < 0)
        m_combo->setEditText(m_model.InitialName());
    m_combo->setFocus();
    ShowParams();
    // Connected only after the combo is filled: the automatic choice of the first entry would
    // otherwise reach the model and replace the subroutine the call named. The values are stored
    // first because SelectSubroutine may leave the rows as they are, and ShowParams then redraws
    // them from the model.
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        StoreValues();
        CWaitCursor wait;
        m_model.SelectSubroutine(index);
        ShowParams();
    });
    connect(m_grid, &CLDValueGrid::valueEdited, this, [this](int r, const QString& v) { m_model.SetValue(r, v); });
}

void CLDCallDlg::ShowParams()
{
    QList<QStringList> rows;
    for (const CLDCallModel::Param& p : m_model.Params()) {
        QStringList cells;
        for (int c = 0; c < CLDCallModel::nColumns; ++c)
            cells << p.Column(c);
        rows << cells;
    }
    m_grid->SetRows(rows);
    // A name the subroutine's table marks wrong, and a value for no parameter, stand out.
    for (int r = 0; r < m_model.Params().size(); ++r) {
        const CLDCallModel::Param& p = m_model.Params()[r];
        if (!p.badName && !p.extra)
            continue;
        QTableWidgetItem* name = m_grid->item(r, 0);
        if (!name)
            continue;
        name->setForeground(QColor(200, 0, 0));
        name->setToolTip(p.extra ? g_DialogText(QStringLiteral("子程序已没有此参数，请清除该值"))
                                 : g_DialogText(QStringLiteral("变量名称无效，请在子程序的局部变量表中修改")));
    }
}

void CLDCallDlg::StoreValues()
{
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_model.SetValue(r, m_grid->Value(r));
}

// Settles the name first, then moves the grid's values into the model, then lets OnOK decide. The
// dialog closes only when the ladder has taken the call.
void CLDCallDlg::accept()
{
    // A name typed but not chosen from the list counts as chosen.
    const QString typed = m_combo->currentText().trimmed();
    if (m_combo->currentIndex() < 0 || m_combo->itemText(m_combo->currentIndex()) != typed) {
        // The match ignores case.
        const int found = m_combo->findText(typed, Qt::MatchFixedString);
        if (found >= 0) {
            // This runs the index handler at once, so the rows now belong to the new subroutine.
            // Parameters without a value are then refused by OnOK, which lets the user see and
            // fill them.
            m_combo->setCurrentIndex(found);
        } else if (!m_engine.CheckCallee(typed, TRUE)) {
            // The program itself is not in the list: say why rather than ask for a choice.
            m_combo->setFocus();
            return;
        } else if (!typed.isEmpty()) {
            // A name no subroutine has is not taken for the one chosen before it was typed.
            AfxMessageBox(g_FormatString(63689, {typed}), MB_OK | MB_ICONEXCLAMATION, 63689);
            m_combo->setFocus();
            m_combo->lineEdit()->selectAll();
            return;
        }
    }
    StoreValues();
    const IQueryerService* queryers = g_GetService<IQueryerService>();
    CLDCallModel::EnumFocus focus = CLDCallModel::emFocusNone;
    if (m_model.OnOK(m_engine, queryers ? queryers->ILVerifier() : nullptr, queryers ? queryers->InstructionQueryer() : nullptr,
                     &focus)) {
        QDialog::accept();
        return;
    }
    if (focus == CLDCallModel::emFocusCombo)
        m_combo->setFocus();
    else if (focus == CLDCallModel::emFocusGrid)
        m_grid->setFocus();
}

// To be called before the dialog is shown, since the first showEvent uses up the row worked out
// here.
void CLDCallDlg::GoOnFromTypedLine(const QString& typed)
{
    m_bTypedLine = true;
    // The keys reach the name box's edit through the box itself, or directly once it has the focus.
    m_combo->installEventFilter(this);
    m_combo->lineEdit()->installEventFilter(this);
    const QStringList words = typed.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool blankAtEnd = typed.endsWith(QLatin1Char(' '));
    // words[0] is CALL; then the name and the values.
    if (words.size() < 2 || (words.size() == 2 && !blankAtEnd) || m_model.CurrentSubroutine() < 0) {
        m_nGoOnRow = -1;
        return;
    }
    const int values = int(words.size()) - 2;
    // "CALL SUB 1 2" has two values and goes on in row 1, behind the 2; with a blank at its end it
    // goes on in row 2. The result is held to the last row, and is 0 for an empty grid, which
    // showEvent sends to the name box.
    m_nGoOnRow = std::clamp(blankAtEnd ? values : values - 1, 0, std::max(0, m_grid->rowCount() - 1));
}

void CLDCallDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing after GoOnFromTypedLine moves the focus; -2 keeps later ones from
    // pulling it away from where the user is working.
    if (m_nGoOnRow == -2)
        return;
    const int row = m_nGoOnRow;
    m_nGoOnRow = -2;
    if (row >= 0 && m_grid->rowCount() > 0) {
        EditValue(row);
        return;
    }
    m_combo->setFocus(Qt::OtherFocusReason);
    m_combo->lineEdit()->deselect();
    m_combo->lineEdit()->end(false);
    m_pGoesOn = m_combo->lineEdit();
}

void CLDCallDlg::EditValue(int row)
{
    QTableWidgetItem* cell = m_grid->item(row, m_grid->ValueColumn());
    if (!cell)
        return;
    m_grid->setFocus(Qt::OtherFocusReason);
    m_grid->setCurrentItem(cell);
    m_grid->editItem(cell);
    // The cell's editor comes up with its text selected: the keys that follow go on behind it.
    if (auto* editor = qobject_cast<QLineEdit*>(focusWidget()); editor && m_grid->isAncestorOf(editor)) {
        editor->deselect();
        editor->end(false);
        editor->installEventFilter(this);
        m_pGoesOn = editor;
    }
}

bool CLDCallDlg::TakeTypedName()
{
    const int found = m_combo->findText(m_combo->currentText().trimmed(), Qt::MatchFixedString);
    if (found < 0)
        return false;
    // The index handler fills the grid before this returns, so the row count below is that of the
    // new subroutine.
    m_combo->setCurrentIndex(found);
    if (m_grid->rowCount() > 0)
        EditValue(0);
    else if (QPushButton* ok = findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok))
        ok->setFocus(Qt::OtherFocusReason);
    return true;
}

// Works only for a dialog opened on a typed line; otherwise keys keep their usual meaning.
bool CLDCallDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_bTypedLine || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Done once, before the key is handled: a selection still standing would be replaced by the
    // first character typed. The box counts as its edit here because a key may arrive at either.
    if (m_pGoesOn && (watched == m_pGoesOn || (watched == m_combo && m_pGoesOn == m_combo->lineEdit()))) {
        m_pGoesOn->deselect();
        m_pGoesOn->end(false);
        m_pGoesOn = nullptr;
    }
    if (watched == m_combo || watched == m_combo->lineEdit()) {
        if (key == Qt::Key_Space) {
            // A name holds no blank: the line goes on with the values (a name no subroutine has
            // stays to be corrected; OK names it).
            TakeTypedName();
            // The blank is swallowed even if no subroutine matched, so it never ends up in the
            // name.
            return true;
        }
        if (enter) {
            accept();
            return true;
        }
    } else if (auto* editor = qobject_cast<QLineEdit*>(watched); editor && m_grid->isAncestorOf(editor)) {
        if (key == Qt::Key_Space || enter) {
            const int row = m_grid->currentRow();
            // The editor's text is not yet in the cell. It goes to the grid as well as the model
            // because accept copies the grid back into the model, and an old cell text would
            // overwrite the new value.
            m_grid->SetValue(row, editor->text());
            m_model.SetValue(row, editor->text());
            if (enter)
                accept();
            else if (row + 1 < m_grid->rowCount())
                EditValue(row + 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {
// Without a project the list is empty and the dialog offers no subroutine.
QList<tagFileProp> ProjectFiles()
{
    const IProjectService* project = g_GetService<IProjectService>();
    return project && project->ProjCenter() ? project->ProjCenter()->GetFileList() : QList<tagFileProp>();
}
}  // namespace

bool g_RunCallDlg(CLDEditEngine& engine, int ownFileId, const QString& text, QWidget* parent, const QStringList& boundTo)
{
    CLDCallModel model(ownFileId, ProjectFiles(), text, &g_ReadProgramLocalVars);
    // Has to precede Init, which already distributes the values by these names.
    model.SetBoundTo(boundTo);
    model.Init();
    CLDCallDlg dlg(engine, model, parent);
    return g_RunModal(dlg) == QDialog::Accepted;
}

bool g_EnterTypedCall(CLDEditEngine& engine, int ownFileId, const QString& text, bool enter, QWidget* parent)
{
    // Extra blanks are removed for the model, as a doubled one would read as an empty name or
    // value. The dialog below gets the raw text, because a blank at its end decides where typing
    // goes on.
    CLDCallModel model(ownFileId, ProjectFiles(), text.simplified(), &g_ReadProgramLocalVars);
    // The text is not empty, so without this OnOK would replace the element at the cursor instead
    // of inserting a new one.
    model.SetNewCall();
    model.Init();
    const IQueryerService* queryers = g_GetService<IQueryerService>();
    // If OnOK refuses, its message has been shown and the dialog opens on the same model, with the
    // typed values still in their rows.
    if (enter && model.IsComplete()
        && model.OnOK(engine, queryers ? queryers->ILVerifier() : nullptr, queryers ? queryers->InstructionQueryer() : nullptr))
        return true;
    CLDCallDlg dlg(engine, model, parent);
    dlg.GoOnFromTypedLine(text);
    return g_RunModal(dlg) == QDialog::Accepted;
}
