/*
 * Searches a project's program files for a text and lists the matches on the find page, driven by
 * a dialog that holds the search fields. The dialog's constructor has the model load the stored
 * settings and then shows them; the find button copies the controls back into the model and runs
 * its search. The model checks the fields, stores them, has modified documents saved and hands the
 * files of the chosen scope to SearchFiles, between the calls that begin and end the list. Its
 * result steers the window: a negative one closes it, any other leaves it open.
 */
#include "mainframe/findinproject.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/programsearch.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/waitcursor.h"
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kScopeKey = QStringLiteral("FindOption");
// The find and replace sheet reads and writes FindWhat, bMatchCase and bWholeWord too, so the last
// text and these options carry over between the two windows.
const QString kFindKey = QStringLiteral("FindWhat");
const QString kILKey = QStringLiteral("bFindInIL");
const QString kLDKey = QStringLiteral("bFindInLD");
const QString kSFCKey = QStringLiteral("bFindInSFC");
const QString kCaseKey = QStringLiteral("bMatchCase");
const QString kWordKey = QStringLiteral("bWholeWord");

// A key that is not stored leaves the flag as it was, so on a first run the member defaults hold,
// such as all three program types being on.
void LoadFlag(const CResourceCenter& s, const QString& key, bool& flag)
{
    if (s.Contains(key))
        flag = s.GetInt(key) != 0;
}
}  // namespace

// ---- model -----------------------------------------------------------------------------------

void CFindInProgModel::Init()
{
    const CResourceCenter& s = *CResourceCenter::Instance();
    if (s.Contains(kScopeKey))
        m_nScope = s.GetInt(kScopeKey);
    // This also catches the initial -1, which is still there when no scope is stored. ShowFields
    // and the switch in OnFind can then count on 0, 1 or 2.
    if (m_nScope < emAllPrograms || m_nScope > emActiveProgram)
        m_nScope = emAllPrograms;
    if (s.Contains(kFindKey))
        m_strFindWhat = s.GetString(kFindKey).left(nMaxText);
    LoadFlag(s, kILKey, m_bFindInIL);
    LoadFlag(s, kLDKey, m_bFindInLD);
    LoadFlag(s, kSFCKey, m_bFindInSFC);
    LoadFlag(s, kCaseKey, m_bMatchCase);
    LoadFlag(s, kWordKey, m_bWholeWord);
}

int CFindInProgModel::OnFind(IProjectSearchHost& host)
{
    if (m_strFindWhat.isEmpty()) {
        AfxMessageBox(62939, MB_OK | MB_ICONEXCLAMATION);
        return CFindInProgDlg::IDC_FIND_TEXT;
    }
    // With the active program alone the type boxes play no part, so having all three off is
    // refused only for the other two scopes.
    if (TypesEnabled() && !m_bFindInIL && !m_bFindInLD && !m_bFindInSFC) {
        AfxMessageBox(62940, MB_OK | MB_ICONEXCLAMATION);
        return CFindInProgDlg::IDC_FIND_IL;
    }
    // The fields are stored before the save question: a cancelled prompt still keeps them for the
    // next time, while a refusal above leaves the old settings untouched.
    CResourceCenter& s = *CResourceCenter::Instance();
    s.SetString(kFindKey, m_strFindWhat);
    s.SetInt(kScopeKey, m_nScope);
    s.SetInt(kILKey, m_bFindInIL);
    s.SetInt(kLDKey, m_bFindInLD);
    s.SetInt(kSFCKey, m_bFindInSFC);
    s.SetInt(kCaseKey, m_bMatchCase);
    s.SetInt(kWordKey, m_bWholeWord);
    // The question whether to save comes under the usual pointer; the search under the wait cursor.
    if (!host.AskToSaveModified())
        return 0;
    CWaitCursor wait;
    g_BeginFindList(m_strFindWhat);
    // SearchFiles only adds to these counts, so a second search on the same model has to start
    // from zero.
    m_nMatches = m_nFiles = 0;
    switch (m_nScope) {
    case emOpenPrograms: SearchFiles(host, host.OpenPrograms(false)); break;
    case emActiveProgram: SearchFiles(host, host.OpenPrograms(true)); break;
    default: SearchFiles(host, host.ProjectPrograms()); break;
    }
    g_EndFindList(m_strFindWhat, m_nMatches, m_nFiles);
    return -1;
}

// Each program is searched either in its open window or from its file, and only one that was
// really searched counts in m_nFiles. The type filter is off for the active program: a ladder is
// searched there even when only m_bFindInIL is set.
void CFindInProgModel::SearchFiles(IProjectSearchHost& host, const QStringList& paths)
{
    // The open programs are needed whatever the scope, since the project's list can name open ones
    // too. They are matched by equal path text; a path that is not found here is read from its
    // file.
    const QStringList open = host.OpenPrograms(false);
    for (const QString& path : paths) {
        const int type = gorlen::ProgramTypeOfPath(path);
        if (type < 0)
            continue;
        // Type 0 follows the instruction list box, 1 the ladder box and any higher one the chart
        // box; negative types were dropped above.
        const bool wanted = type == 0 ? m_bFindInIL : type == 1 ? m_bFindInLD : m_bFindInSFC;
        if (TypesEnabled() && !wanted)
            continue;
        tagFindRequest r;
        r.findWhat = m_strFindWhat;
        r.matchCase = m_bMatchCase;
        r.wholeWord = m_bWholeWord;
        // An open program was saved a moment ago, so its window holds what its file holds; a
        // protected one is readable only there, where its password unlocked it.
        if (IProgramSearchView* view = open.contains(path) ? host.SearchViewOf(path) : nullptr) {
            m_nMatches += view->FindAllInProgram(r, path, true);
            ++m_nFiles;
            continue;
        }
        const gorlen::tagProgramSearch found = gorlen::SearchProgramFile(path, r.findWhat, r.matchCase, r.wholeWord, true);
        switch (found.outcome) {
        case gorlen::EProgramSearch::Searched:
            m_nMatches += found.matches;
            ++m_nFiles;
            break;
        case gorlen::EProgramSearch::Protected:
        // Neither counts as a searched file; the find page gets an entry for the program with the
        // outcome instead.
        case gorlen::EProgramSearch::Unreadable: gorlen::AddSkippedProgramToFindPage(path, found.outcome); break;
        case gorlen::EProgramSearch::NotSearched: break;
        }
    }
}

// ---- window ----------------------------------------------------------------------------------

CFindInProgDlg::CFindInProgDlg(CFindInProgModel& model, IProjectSearchHost& host, QWidget* parent)
    : QDialog(parent), m_model(model), m_host(host)
{
    setObjectName(QStringLiteral("CFindInProgDlg"));
    setWindowTitle(g_DialogText(QStringLiteral("工程内查找")));
    auto* layout = new QVBoxLayout(this);
    auto* findRow = new QHBoxLayout;
    m_pFind = new QLineEdit(this);
    m_pFind->setMaxLength(CFindInProgModel::nMaxText);
    m_pFind->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    findRow->addWidget(new QLabel(g_DialogText(QStringLiteral("查找内容：")), this));
    findRow->addWidget(m_pFind, 1);
    layout->addLayout(findRow);

    auto* boxes = new QHBoxLayout;
    auto* options = new QVBoxLayout;
    m_pMatchCase = new QCheckBox(g_DialogText(QStringLiteral("区分大小写")), this);
    m_pWholeWord = new QCheckBox(g_DialogText(QStringLiteral("全字匹配")), this);
    options->addWidget(m_pMatchCase);
    options->addWidget(m_pWholeWord);
    options->addStretch(1);
    boxes->addLayout(options);

    auto* types = new QGroupBox(g_DialogText(QStringLiteral("程序类型")), this);
    auto* typesLayout = new QVBoxLayout(types);
    m_pIL = new QCheckBox(g_DialogText(QStringLiteral("指令列表")), types);
    m_pLD = new QCheckBox(g_DialogText(QStringLiteral("梯形图")), types);
    m_pSFC = new QCheckBox(g_DialogText(QStringLiteral("顺序功能图")), types);
    typesLayout->addWidget(m_pIL);
    typesLayout->addWidget(m_pLD);
    typesLayout->addWidget(m_pSFC);
    boxes->addWidget(types);

    auto* scope = new QGroupBox(g_DialogText(QStringLiteral("查找范围")), this);
    auto* scopeLayout = new QVBoxLayout(scope);
    // The order must follow EnumScope, because the index of a radio button is stored as m_nScope.
    const char* scopeTexts[3] = {"所有程序", "已打开的程序", "当前程序"};
    for (int i = 0; i < 3; ++i) {
        m_pScope[i] = new QRadioButton(g_DialogText(QString::fromUtf8(scopeTexts[i])), scope);
        scopeLayout->addWidget(m_pScope[i]);
        // A change of scope toggles two buttons, one off and one on; acting on the one that goes
        // on runs the update once, with the new state.
        connect(m_pScope[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                OnScopeChanged();
        });
    }
    boxes->addWidget(scope);
    layout->addLayout(boxes);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(g_DialogText(QStringLiteral("查找")), QDialogButtonBox::AcceptRole);
    buttons->addButton(g_DialogText(QStringLiteral("取消")), QDialogButtonBox::RejectRole);
    find->setDefault(true);
    // The button leads to OnFind and not straight to accept, so a refusal or a cancelled save
    // prompt keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CFindInProgDlg::OnFind);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Stored text replaces what OfferFindText put into the model before, so an offer has to be
    // made before the dialog is constructed.
    m_model.Init();
    ShowFields();
    m_pFind->selectAll();
    m_pFind->setFocus();
}

QWidget* CFindInProgDlg::Control(UINT id) const
{
    switch (id) {
    case IDC_FIND_TEXT: return m_pFind;
    case IDC_MATCH_CASE: return m_pMatchCase;
    case IDC_WHOLE_WORD: return m_pWholeWord;
    case IDC_FIND_IL: return m_pIL;
    case IDC_FIND_LD: return m_pLD;
    case IDC_FIND_SFC: return m_pSFC;
    case IDC_SCOPE_ALL: return m_pScope[0];
    case IDC_SCOPE_OPEN: return m_pScope[1];
    case IDC_SCOPE_ACTIVE: return m_pScope[2];
    default: return nullptr;
    }
}

void CFindInProgDlg::ShowFields()
{
    m_pFind->setText(m_model.m_strFindWhat);
    m_pMatchCase->setChecked(m_model.m_bMatchCase);
    m_pWholeWord->setChecked(m_model.m_bWholeWord);
    m_pIL->setChecked(m_model.m_bFindInIL);
    m_pLD->setChecked(m_model.m_bFindInLD);
    m_pSFC->setChecked(m_model.m_bFindInSFC);
    if (m_model.m_nScope >= 0 && m_model.m_nScope < 3)
        m_pScope[m_model.m_nScope]->setChecked(true);
    // Called directly as well, because setChecked sends no signal when the button already has that
    // state.
    OnScopeChanged();
}

void CFindInProgDlg::ReadFields()
{
    m_model.m_strFindWhat = m_pFind->text();
    m_model.m_bMatchCase = m_pMatchCase->isChecked();
    m_model.m_bWholeWord = m_pWholeWord->isChecked();
    m_model.m_bFindInIL = m_pIL->isChecked();
    m_model.m_bFindInLD = m_pLD->isChecked();
    m_model.m_bFindInSFC = m_pSFC->isChecked();
    for (int i = 0; i < 3; ++i)
        if (m_pScope[i]->isChecked())
            m_model.m_nScope = i;
}

void CFindInProgDlg::OnScopeChanged()
{
    // Disabled boxes keep their ticks, so ReadFields still reads them and the choice of types
    // outlasts a search of the active program.
    const bool types = !m_pScope[CFindInProgModel::emActiveProgram]->isChecked();
    m_pIL->setEnabled(types);
    m_pLD->setEnabled(types);
    m_pSFC->setEnabled(types);
}

void CFindInProgDlg::OnFind()
{
    ReadFields();
    const int focus = m_model.OnFind(m_host);
    if (focus < 0) {
        accept();
        return;
    }
    // For 0, the cancelled save prompt, Control gives null and the focus stays where it is.
    if (QWidget* w = Control(UINT(focus)))
        w->setFocus();
}
