// The searches over every program of the project without the main window: which programs are
// visited in which order, what is counted and what the find page lists, over a fixture project of
// an open ladder (a recording view), closed instruction lists and ladders, a protected program,
// a damaged file and a chart; and the find-in-project dialog's rules.
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/programsearch.h"
#include "extlib/gorlen/resourcecenter.h"
#include "mainframe/findinproject.h"
#include "mainframe/projectsearch.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An open program's view: answers from its list of matching lines and records what it was asked.
struct CRecordingSearchView : IProgramSearchView {
    int matches = 0;      // what FindAllInProgram counts
    int nextMatches = 0;  // how many more find next / replace find after the caret
    int replaced = 0;     // what replace all replaces
    QStringList calls;
    bool FindNextInProgram(const tagFindRequest&) override
    {
        calls << QStringLiteral("next");
        return nextMatches-- > 0;
    }
    bool ReplaceInProgram(const tagFindRequest&) override
    {
        calls << QStringLiteral("replace");
        return nextMatches-- > 0;
    }
    int ReplaceAllInProgram(const tagFindRequest&) override
    {
        calls << QStringLiteral("replaceAll");
        return replaced;
    }
    int FindAllInProgram(const tagFindRequest&, const QString& path, bool list) override
    {
        calls << QStringLiteral("all");
        if (list)
            for (int i = 0; i < matches; ++i)
                CILData::AddMessageToFindPage(path, i, QStringLiteral("open match"));
        return matches;
    }
};

struct CFixtureSearchHost : IProjectSearchHost {
    QStringList programs;
    QStringList open;  // the active one first
    std::map<QString, CRecordingSearchView> views;
    QStringList opened;  // OpenProgram and OpenProgramAtStart calls, in order
    QString atStart;
    int fromStart = 0;
    int told = -1;
    bool saveAnswer = true;

    QStringList ProjectPrograms() const override { return programs; }
    QStringList OpenPrograms(bool activeOnly) const override { return activeOnly ? open.mid(0, 1) : open; }
    bool OpenProgram(const QString& path) override
    {
        if (!programs.contains(path))
            return false;
        opened << path;
        open.removeAll(path);
        open.prepend(path);
        return true;
    }
    bool OpenProgramAtStart(const QString& path) override
    {
        atStart = path;
        return OpenProgram(path);
    }
    IProgramSearchView* ActiveSearchView() const override { return open.isEmpty() ? nullptr : SearchViewOf(open.first()); }
    IProgramSearchView* SearchViewOf(const QString& path) const override
    {
        auto it = views.find(path);
        return it == views.end() ? nullptr : const_cast<CRecordingSearchView*>(&it->second);
    }
    void FindFromStart() override { ++fromStart; }
    void TellReplaced(int count) override { told = count; }
    bool AskToSaveModified() override { return saveAnswer; }
};

QStringList FindPageTexts()
{
    QStringList out;
    CErrorCenter* ec = CErrorCenter::Instance();
    for (int i = 0; i < ec->GetPageCount(emPageFind); ++i) {
        tagErrorMessage m;
        ec->GetMessageW(i, emPageFind, m);
        out << m.strText;
    }
    return out;
}

LDElemPtr PutSearchElem(CLDData& d, std::uint32_t row, std::uint32_t col, const QString& text)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(CLDElement::emAppInstruction);
    e->m_nRow = row;
    e->m_nCol = col;
    e->m_strText = text;
    e->m_pOwner = &d;
    d.m_mapElems.Put(e);
    return e;
}

// The fixture project: MAIN.ld open (in front), the others closed.
struct ProjectSearch : ::testing::Test {
    QTemporaryDir dir;
    CFixtureSearchHost host;
    CScopedScriptedPrompt prompt;
    QString main, count, tools, locked, broken, chart;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        main = dir.filePath(QStringLiteral("MAIN.ld"));
        count = dir.filePath(QStringLiteral("COUNT.IL"));
        tools = dir.filePath(QStringLiteral("TOOLS.ld"));
        locked = dir.filePath(QStringLiteral("LOCKED.IL"));
        broken = dir.filePath(QStringLiteral("BROKEN.ld"));
        chart = dir.filePath(QStringLiteral("STEPS.sfc"));

        CILData il;
        il.SetText(QStringLiteral("LD X0\nOUT Y0\nMOV D10 D11\nLD x0 // x0 again"));
        ASSERT_TRUE(il.SaveFile(count));
        CLDData ld;
        PutSearchElem(ld, 0, 0, QStringLiteral("LD X0"));
        PutSearchElem(ld, 2, 15, QStringLiteral("MOV K1 D10"));
        ASSERT_TRUE(ld.SaveFile(tools));
        // A protected program: its protection field is not plain, its body is not ours to read.
        QByteArray prot = gorlen::ProgramHeader(0);
        prot.replace(11, 16, QByteArray(16, char(0x5A)));
        prot += QByteArray("LD X0 secret body");
        for (const auto& [path, bytes] :
             {std::pair{locked, prot}, std::pair{broken, QByteArray("PGPROJ but not a ladder at all")},
              std::pair{chart, gorlen::EmptyProgram(2, 0)}}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        host.programs = {main, count, tools, locked, broken, chart};
        host.open = {main};
        host.views[main].matches = 2;
        CErrorCenter::Instance()->ClearMessage(emPageFind);
    }
    tagFindRequest Request(const char* text, bool matchCase = false, bool wholeWord = false) const
    {
        tagFindRequest r;
        r.findWhat = QString::fromUtf8(text);
        r.replaceWith = QStringLiteral("X7");
        r.matchCase = matchCase;
        r.wholeWord = wholeWord;
        return r;
    }
};

}  // namespace

TEST_F(ProjectSearch, FindAllListsEveryProgramInProjectOrderAndNamesWhatItCouldNotRead)
{
    CProjectSearch search(host, Request("x0"));
    EXPECT_EQ(search.FindAll(true), 2 + 3 + 1);
    EXPECT_EQ(search.FilesSearched(), 6) << "every program of the list counts";
    const QStringList lines = FindPageTexts();
    const QStringList expected = {
        g_FormatString(62852, {QStringLiteral("x0")}),    QStringLiteral("MAIN.ld(1): open match"),
        QStringLiteral("MAIN.ld(2): open match"),         QStringLiteral("COUNT.IL(1): LD X0"),
        QStringLiteral("COUNT.IL(4): LD x0 // x0 again"), QStringLiteral("COUNT.IL(4): LD x0 // x0 again"),
        QStringLiteral("TOOLS.ld(1,1): LD X0"),
    };
    ASSERT_GE(lines.size(), expected.size() + 3);
    // The open program is asked through its view, never read from its file.
    EXPECT_EQ(host.views[main].calls, QStringList{QStringLiteral("all")});
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_TRUE(lines[expected.size()].startsWith(QStringLiteral("LOCKED.IL: "))) << lines[expected.size()].toStdString();
    EXPECT_TRUE(lines[expected.size() + 1].startsWith(QStringLiteral("BROKEN.ld: ")));
    EXPECT_EQ(lines.last(), g_FormatString(62851, {QStringLiteral("x0"), QStringLiteral("6"), QStringLiteral("6")}));
    EXPECT_TRUE(host.opened.isEmpty()) << "find all activates nothing";
}

TEST_F(ProjectSearch, MatchingRulesOfClosedProgramsFollowTheEditors)
{
    struct Case {
        const char* name;
        const char* text;
        bool matchCase, wholeWord;
        int count, tools;
    } cases[] = {
        {"any case", "x0", false, false, 3, 1},
        {"match case", "x0", true, false, 2, 0},
        {"whole word", "D1", false, true, 0, 0},
        {"part of a word", "D1", false, false, 2, 1},
        {"whole word in ladder", "D10", false, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tagFindRequest r = Request(c.text, c.matchCase, c.wholeWord);
        EXPECT_EQ(gorlen::SearchProgramFile(count, r.findWhat, r.matchCase, r.wholeWord, false).matches, c.count);
        EXPECT_EQ(gorlen::SearchProgramFile(tools, r.findWhat, r.matchCase, r.wholeWord, false).matches, c.tools);
    }
    EXPECT_EQ(gorlen::SearchProgramFile(locked, QStringLiteral("X0"), false, false, false).outcome,
              gorlen::EProgramSearch::Protected);
    EXPECT_EQ(gorlen::SearchProgramFile(broken, QStringLiteral("X0"), false, false, false).outcome,
              gorlen::EProgramSearch::Unreadable);
    EXPECT_EQ(
        gorlen::SearchProgramFile(dir.filePath(QStringLiteral("GONE.IL")), QStringLiteral("X0"), false, false, false).outcome,
        gorlen::EProgramSearch::Unreadable);
    EXPECT_EQ(gorlen::ProgramTypeOfPath(QStringLiteral("/a.b/NOEXT")), -1);
    EXPECT_EQ(gorlen::ProgramTypeOfPath(QStringLiteral("/a/x.Il")), 0);
}

TEST_F(ProjectSearch, FindNextMovesToTheNextProgramWithAMatchAndComesBackAround)
{
    // The active ladder has no match after its caret: the walk goes on after it in project order.
    {
        CProjectSearch search(host, Request("D10"));
        search.FindNext();
        EXPECT_EQ(host.atStart, count);
        EXPECT_EQ(host.fromStart, 1);
    }
    // From COUNT.IL (in front now, no further match) on to TOOLS.ld.
    host.views[count];  // open in a view that takes part
    {
        CProjectSearch search(host, Request("K1"));
        search.FindNext();
        EXPECT_EQ(host.atStart, tools);
    }
    // Nothing else matches: the walk comes around and the active program starts over.
    host.atStart.clear();
    host.open = {count, main};
    host.views[main].matches = 0;
    {
        CProjectSearch search(host, Request("OUT"));
        search.FindNext();
        EXPECT_EQ(host.atStart, count);
        EXPECT_EQ(host.fromStart, 3);
    }
    // A match after the caret stays in the active view.
    host.views[count].nextMatches = 1;
    host.atStart.clear();
    {
        CProjectSearch search(host, Request("OUT"));
        search.FindNext();
        EXPECT_TRUE(host.atStart.isEmpty());
    }
}

TEST_F(ProjectSearch, ReplaceAllOpensClosedProgramsWithAMatchOnlyAndReturnsToTheActiveOne)
{
    host.views[main].replaced = 3;
    host.views[count].replaced = 2;  // its view once it is open
    CProjectSearch search(host, Request("D10"));
    EXPECT_EQ(search.ReplaceAll(), 5);
    // TOOLS.ld has D10 too but no view takes part in the fake: it is opened and replaces nothing.
    EXPECT_EQ(host.opened, (QStringList{main, count, tools, main}));
    EXPECT_EQ(host.told, 5);
    // Every open program is asked again; a search that replaces nothing still tells the count.
    host.opened.clear();
    host.views[main].replaced = host.views[count].replaced = 0;
    CProjectSearch none(host, Request("NOWHERE"));
    EXPECT_EQ(none.ReplaceAll(), 0);
    EXPECT_EQ(host.told, 0);
    EXPECT_EQ(host.opened, (QStringList{main, count, tools, main}));
}

TEST_F(ProjectSearch, FindAllNeedsAnActiveProgram)
{
    host.open.clear();
    auto* earlier = new tagErrorMessage;
    earlier->nPage = emPageFind;
    earlier->strText = QStringLiteral("an earlier search");
    CErrorCenter::Instance()->AddMessage(earlier);
    CProjectSearch search(host, Request("X0"));
    EXPECT_EQ(search.FindAll(true), 0);
    EXPECT_EQ(FindPageTexts(), QStringList{QStringLiteral("an earlier search")}) << "the page is not even emptied";
}

TEST_F(ProjectSearch, DialogRefusesAndSearchesTheChosenProgramsFromTheirFiles)
{
    CResourceCenter& s = *CResourceCenter::Instance();
    for (const char* key : {"FindOption", "FindWhat", "bFindInIL", "bFindInLD", "bFindInSFC", "bMatchCase", "bWholeWord"})
        s.Remove(QString::fromLatin1(key));
    CFindInProgModel m;
    m.OfferFindText(QStringLiteral("D10"));
    m.Init();
    EXPECT_EQ(m.m_nScope, 0);
    EXPECT_EQ(m.m_strFindWhat, QStringLiteral("D10"));
    m.m_strFindWhat.clear();
    EXPECT_EQ(m.OnFind(host), int(CFindInProgDlg::IDC_FIND_TEXT));
    m.m_strFindWhat = QStringLiteral("X0");
    m.m_bFindInIL = m.m_bFindInLD = m.m_bFindInSFC = false;
    EXPECT_EQ(m.OnFind(host), int(CFindInProgDlg::IDC_FIND_IL));
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{62939, 62940}));
    // The active program alone is searched whatever the type boxes say.
    m.m_nScope = CFindInProgModel::emActiveProgram;
    EXPECT_EQ(m.OnFind(host), -1);
    EXPECT_EQ(m.m_nMatches, 2);
    EXPECT_EQ(m.m_nFiles, 1);
    // Instruction lists only: the protected one is named, not counted.
    m.m_nScope = CFindInProgModel::emAllPrograms;
    m.m_bFindInIL = true;
    EXPECT_EQ(m.OnFind(host), -1);
    EXPECT_EQ(m.m_nMatches, 3);
    EXPECT_EQ(m.m_nFiles, 1);
    EXPECT_TRUE(FindPageTexts().filter(QStringLiteral("LOCKED.IL: ")).size() == 1);
    // A cancelled save prompt searches nothing and keeps the dialog open.
    host.saveAnswer = false;
    CErrorCenter::Instance()->ClearMessage(emPageFind);
    EXPECT_EQ(m.OnFind(host), 0);
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageFind), 0);
    // What the dialog kept is what it shows next time.
    CFindInProgModel again;
    again.OfferFindText(QStringLiteral("ignored"));
    again.Init();
    EXPECT_EQ(again.m_strFindWhat, QStringLiteral("X0"));
    EXPECT_FALSE(again.m_bFindInLD);
    EXPECT_EQ(again.m_nScope, 0);
}
