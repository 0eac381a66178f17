/*
 * Carries ladder comments between their stored form and two modal dialogs. A block comment travels
 * as one string: it is converted for display, edited, converted back on OK, and the caller's
 * string stays untouched on Cancel. Element comments pass through a model that picks the operands
 * able to take one and looks up their current text. On OK the dialog copies its line edits into
 * that model, then writes the model to the global variable table and saves the table's file. The
 * dialog holds the model by reference, so the model must outlive it.
 */
#include "editors/ld/ldcommdlg.h"
#include "app/strovikapp.h"
#include "editors/ld/lddlgparts.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "mainframe/mainfrm.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>


// ---- Block comment

CLDBlockCommDlg::CLDBlockCommDlg(QWidget* parent) : QDialog(parent), m_edit(new QPlainTextEdit(this))
{
    setWindowTitle(g_DialogText(QStringLiteral("块注释")));
    auto* box = new QVBoxLayout(this);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab leaves the editor instead of inserting a tab character, so the buttons can be reached
    // from the keyboard.
    m_edit->setTabChangesFocus(true);
    // The minimum size is counted in characters and lines (36 by 7), so it follows the font.
    m_edit->setMinimumSize(m_edit->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 36, m_edit->fontMetrics().lineSpacing() * 7);
    box->addWidget(m_edit);
    box->addWidget(g_LDDialogButtons(this));
}

// Line breaks are first reduced to "\n", with "\r\n" handled before a lone "\r"; in the other
// order one "\r\n" would become two breaks. Trimming comes before the breaks are expanded again.
// For example " a\rb\n" becomes "a\r\nb", and text of blanks alone becomes empty.
QString CLDBlockCommDlg::ToStored(const QString& typed)
{
    QString t = typed;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.trimmed().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString CLDBlockCommDlg::ToShown(const QString& stored)
{
    return QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// setPlainText leaves the text cursor at the start, so it is moved to the end here, once the text
// has been loaded, and typing continues the existing comment.
void CLDBlockCommDlg::showEvent(QShowEvent* event)
{
    m_edit->moveCursor(QTextCursor::End);
    m_edit->setFocus();
    QDialog::showEvent(event);
}

void CLDBlockCommDlg::accept()
{
    // The text is converted before the base class closes the dialog, because g_RunBlockCommDlg
    // reads m_strText as soon as the modal run returns.
    m_strText = ToStored(m_edit->toPlainText());
    QDialog::accept();
}

bool g_RunBlockCommDlg(QString& text, QWidget* parent)
{
    CLDBlockCommDlg dlg(parent);
    dlg.m_strText = text;
    dlg.Edit()->setPlainText(CLDBlockCommDlg::ToShown(text));
    if (g_RunModal(dlg) != QDialog::Accepted)
        return false;
    text = dlg.m_strText;
    return true;
}

// ---- Element comments

CLDEditCommModel::CLDEditCommModel(const QStringList& operands, const QStringList& symbols, const QList<std::uint16_t>& classes,
                                   const CGVTList* gvt, const CGVTList* sys)
{
    // Addresses that already have a row. An operand given by name and another given by the
    // matching address resolve to the same key, so they share one row.
    QSet<QString> listed;
    for (int i = 0; i < operands.size(); ++i) {
        const QString text = operands[i].trimmed();
        // A class missing from a shorter list counts as 0, so the operand is judged by its text
        // alone.
        if (classes.value(i, 0) == 1 || text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;  // constants and local variables have no element comment
        // A name found in the global table is replaced by its address; text that is not found
        // there is taken to be an address already.
        QString address = gvt ? gvt->FindAddressByName(text) : QString();
        if (address.isEmpty())
            address = text;
        const CSymbolNameParser parsed(address, 0);
        const QString reg = parsed.GetRegName().toUpper();
        const unsigned kind = parsed.GetSymType();
        // The local areas (LM, V) and the parts of elements (bits of words and the like) are
        // commented elsewhere or not at all.
        if (reg == QLatin1String("LM") || reg == QLatin1String("V") || kind == 38 || kind == 39 || kind == 40)
            continue;
        if (listed.contains(address))
            continue;
        listed.insert(address);
        Row row;
        row.address = address;
        const QString symbol = symbols.value(i).trimmed();
        // Address "M0" with symbol "Start" gives "M0(Start):". With no symbol, or one equal to the
        // address, the label is "M0:". AddressOfLabel depends on this layout.
        row.label = !symbol.isEmpty() && symbol != address ? address + u'(' + symbol + u')' + u':' : address + u':';
        QString comment = gvt ? gvt->GetCommFromAddr(address) : QString();
        if (comment.isEmpty() && sys)
            comment = sys->GetCommFromAddr(address);
        // The cut to nMaxComment applies to looked-up text too, so a longer comment in the table
        // is shortened when the rows are stored, even if it was not edited.
        row.comment = comment.left(nMaxComment);
        m_rows.append(row);
    }
}

CLDEditCommModel::CLDEditCommModel(const tagCheckResult& r, const CGVTList* gvt, const CGVTList* sys)
    : CLDEditCommModel(r.m_lstOperand, r.m_lstSymbol, r.m_arrOperandClass, gvt, sys)
{
}

// A row index outside the list is ignored, and the length limit holds here whatever the caller's
// widget allows.
void CLDEditCommModel::SetComment(int row, const QString& text)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row].comment = text.left(nMaxComment);
}

// Undoes the label layout: trailing colons go first, then everything from the first parenthesis.
// Both "M0(Start):" and "M0:" give "M0".
QString CLDEditCommModel::AddressOfLabel(const QString& label)
{
    QString a = label;
    while (a.endsWith(QLatin1Char(':')))
        a.chop(1);
    const int paren = a.indexOf(QLatin1Char('('));
    return paren >= 0 ? a.left(paren) : a;
}

int CLDEditCommModel::Store(CGVTList& gvt) const
{
    int refused = 0;
    // Empty comments are passed on as well, so clearing a field reaches the table. Each refusal
    // shows its own message before the next row is tried.
    for (const Row& row : m_rows) {
        const QString address = AddressOfLabel(row.label);
        if (!gvt.SetCommByAddr(address, row.comment)) {
            AfxMessageBox(g_FormatString(63257, {address}), MB_OK | MB_ICONEXCLAMATION, 63257);
            ++refused;
        }
    }
    return refused;
}

CLDEditCommDlg::CLDEditCommDlg(CLDEditCommModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(g_DialogText(QStringLiteral("元件注释")));
    auto* box = new QVBoxLayout(this);
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    const int editWidth = fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24;
    // Each comment takes two grid lines, the label on 2k and its edit on 2k + 1. The edits are
    // appended in row order, so index k in m_edits is row k of the model; accept relies on this.
    for (int k = 0; k < model.Rows().size(); ++k) {
        const CLDEditCommModel::Row& r = model.Rows()[k];
        auto* label = new QLabel(r.label, rows);
        auto* edit = new QLineEdit(r.comment, rows);
        edit->setMaxLength(CLDEditCommModel::nMaxComment);
        edit->setMinimumWidth(editWidth);
        grid->addWidget(label, 2 * k, 0);
        grid->addWidget(edit, 2 * k + 1, 0);
        m_edits.append(edit);
    }
    // The empty line after the last edit absorbs spare height and keeps the rows together at the
    // top.
    grid->setRowStretch(2 * int(model.Rows().size()), 1);
    // Many operands scroll rather than grow the dialog past the screen.
    if (model.Rows().size() > 8) {
        auto* scroll = new QScrollArea(this);
        scroll->setWidget(rows);
        scroll->setWidgetResizable(true);
        // Leaves about eight rows visible: 12 rows with a height hint of 600 give 600 * 8 / 12 + 8
        // = 408. Multiplying first keeps the integer division from losing the fraction.
        scroll->setMinimumHeight(rows->sizeHint().height() * 8 / int(model.Rows().size()) + 8);
        box->addWidget(scroll);
    } else {
        box->addWidget(rows);
    }
    box->addWidget(g_LDDialogButtons(this));
    if (!m_edits.isEmpty())
        m_edits.first()->setFocus();
}

// The order matters: edits into the model, a changed open table document to disk, comments into
// the table, table to its file, and only then a refresh of the open windows.
void CLDEditCommDlg::accept()
{
    for (int k = 0; k < m_edits.size(); ++k)
        m_model.SetComment(k, m_edits[k]->text());
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* center = app ? app->GetDataManageCenter() : nullptr;
    // Without a data center there is no table to write, so the comments stay in the model and the
    // dialog simply closes.
    if (!center) {
        QDialog::accept();
        return;
    }
    // An open, changed table document is saved first, so that it does not later overwrite the
    // comments written here.
    const QString path = app->GetFilePathByType(3);
    // Starts at -1, which the refresh below takes to mean that no open document was found.
    int id = -1;
    if (!path.isEmpty() && app->FindFileIdByPath(path, id))
        if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame()))
            frame->SaveModifiedDoc(id);
    m_model.Store(*center->GetGVTList());
    if (!path.isEmpty())
        center->GetGVTList()->SaveFile(path);
    // An open table shows the comments written here.
    if (id >= 0 && app->GetMainFrame())
        app->GetMainFrame()->RefreshDocWindows(id, id, -1);
    QDialog::accept();
}

int g_RunEditCommDlg(const tagCheckResult& result, QWidget* parent)
{
    CStrovikApp* app = AfxGetApp();
    CDataManageCenter* center = app ? app->GetDataManageCenter() : nullptr;
    // Either table may be null. Without the global table the operand texts serve as addresses, and
    // comments come from the element list if there is one.
    CLDEditCommModel model(result, center ? center->GetGVTList() : nullptr, center ? center->GetSysElemList() : nullptr);
    if (model.Rows().isEmpty()) {
        AfxMessageBox(63256, MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    CLDEditCommDlg dlg(model, parent);
    return g_RunModal(dlg) == QDialog::Accepted ? IDOK : IDCANCEL;
}
