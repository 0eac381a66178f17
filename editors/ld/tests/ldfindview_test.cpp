// The ladder view's part of the find sheet, driven the way the main window drives it: the sheet's
// request and WM_FIND_REPLACE. Finding says when it has come to the end and then starts over,
// going to a row checks its range, a replacement goes
// where the verifier lets it, and a replace-all is one undo step.
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include <QApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

using namespace ldtest;

namespace {

// A main window that has nothing but the find sheet's request.
struct SheetFrame : CMainFrameServices {
    tagFindRequest request;
    bool open = true;
    QWidget* GetWindow() override { return nullptr; }
    bool GetFindRequest(tagFindRequest& out) const override
    {
        out = request;
        return open;
    }
};

struct LadderFind : ::testing::Test {
    CStrovikApp app;
    SheetFrame frame;
    CScopedScriptedPrompt prompt;
    CLDDoc doc;
    CLDView* view = nullptr;

    void SetUp() override
    {
        g_SetProgramFolder(g_TestBinDir());
        ASSERT_TRUE(app.CreateModelQueryers(g_fGetConfigPath() + QStringLiteral("/NX20.so")));
        app.SetMainFrame(&frame);
        // X0 -| MOV K1 D10 |   X1 -( Y0 )   X10 -| MOV D10 D11 |
        Load(*doc.GetLDData(), QStringLiteral("X0 [MOV_K1_D10] / X1 (Y0) / X10 [MOV_D10_D11]"));
        view = new CLDView;
        view->SetDocument(&doc);
        view->resize(900, 600);
        view->OnInitialUpdate();
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        delete view;
        app.SetMainFrame(nullptr);
        g_SetProgramFolder({});
    }
    tagCoordinate Cursor() { return view->GetCursorModel().GetCursor(); }
    void Send(int command, const QString& find, const QString& replace = {}, bool down = true, bool wholeWord = false)
    {
        frame.request.findWhat = find;
        frame.request.replaceWith = replace;
        frame.request.down = down;
        frame.request.wholeWord = wholeWord;
        prompt->Clear();
        view->OnMessage(WM_FIND_REPLACE, WPARAM(command), 0);
    }
};

}  // namespace

TEST_F(LadderFind, FindNextSaysTheSearchIsCompleteThenStartsOverAndGoToChecksTheRow)
{
    struct {
        const char* name;
        tagCoordinate from;
        const char* find;
        bool down;
        tagCoordinate to;
        UINT message;
    } cases[] = {
        {"next match to the right", {0, 0}, "D10", true, {0, 1}, 0},
        {"next match on a later row", {0, 1}, "D10", true, {2, 1}, 0},
        {"past the last match the search is complete", {2, 1}, "D10", true, {2, 1}, 62271},
        {"and the next one starts over at the first", {2, 1}, "D10", true, {0, 1}, 0},
        {"on through the matches", {0, 1}, "D10", true, {2, 1}, 0},
        {"up from the first cell: complete", {0, 0}, "D11", false, {0, 0}, 62271},
        {"and the next one starts at the end", {0, 0}, "D11", false, {2, 1}, 0},
        {"before the matches: on to the next", {1, 0}, "D10", true, {2, 1}, 0},
        {"the only match under the cursor", {1, 1}, "Y0", true, {1, 1}, 62271},
        {"found again from the start", {1, 1}, "Y0", true, {1, 1}, 0},
        {"whole word does not take X10 for X1", {0, 0}, "X1", true, {1, 0}, 0},
        {"nothing anywhere", {1, 0}, "M99", true, {1, 0}, 62271},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->SetCursorCell(c.from, FALSE);
        Send(0, QString::fromLatin1(c.find), {}, c.down, true);
        EXPECT_EQ(Cursor().nRow, c.to.nRow);
        EXPECT_EQ(Cursor().nCol, c.to.nCol);
        EXPECT_EQ(prompt->Ids(), c.message ? std::vector<UINT>{c.message} : std::vector<UINT>{});
    }

    struct {
        const char* row;
        UINT message;
        std::uint32_t cursorRow;
    } rows[] = {{"1", 0, 0}, {"3", 0, 2}, {"0", 62270, 2}, {"99", 62270, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        Send(2, QString::fromLatin1(r.row));
        EXPECT_EQ(prompt->Ids(), r.message ? std::vector<UINT>{r.message} : std::vector<UINT>{});
        EXPECT_EQ(Cursor().nRow, r.cursorRow);
        EXPECT_EQ(Cursor().nCol, 0u);
    }
}

// Replace All shows the wait cursor while it works through the ladder and takes it away when it
// is done, before it reports what it replaced.
TEST_F(LadderFind, ReplaceAllShowsTheWaitCursorWhileItWorks)
{
    doc.SetTitle(QStringLiteral("MAIN"));
    QList<int> shapes;  // the pointer each time the title changed (the edit marked the program)
    QObject::connect(&doc, &CDocument::titleChanged, [&] {
        shapes << (QGuiApplication::overrideCursor() ? int(QGuiApplication::overrideCursor()->shape()) : -1);
    });
    Send(3, QStringLiteral("D10"), QStringLiteral("K5"), true, true);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62272});
    EXPECT_TRUE(shapes.contains(int(Qt::WaitCursor))) << shapes.size();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait ends with the work";
}

TEST_F(LadderFind, ReplaceAllChangesOperandsWhereTheyFitAsOneStep)
{
    const QString before = Dump(*doc.GetLDData());
    const int steps = doc.GetEngine().GetUndoManager().UndoCount();
    // D10 becomes K5: a constant fits MOV's source, not its destination nor a contact.
    Send(3, QStringLiteral("D10"), QStringLiteral("K5"), true, true);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62272});
    EXPECT_EQ(Dump(*doc.GetLDData()), QStringLiteral("X0 [MOV_K1_D10] / X1 (Y0) / X10 [MOV_K5_D11]"));
    EXPECT_EQ(doc.GetEngine().GetUndoManager().UndoCount(), steps + 1);
    doc.GetEngine().Undo();
    EXPECT_EQ(Dump(*doc.GetLDData()), before);
}

TEST_F(LadderFind, ReplaceRefusedKeepsTheCursorAndFindAllLists)
{
    view->SetCursorCell(tagCoordinate(0, 1), FALSE);
    CErrorCenter::Instance()->ClearAllMessage();
    Send(1, QStringLiteral("D10"), QStringLiteral("K5"), true, true);
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageCompile), 1) << "the verifier's reason, in the output pane";
    EXPECT_EQ(Cursor().nRow, 0u) << "the refused replacement leaves the cursor on its element";
    EXPECT_EQ(Cursor().nCol, 1u);
    EXPECT_EQ(Dump(*doc.GetLDData()), QStringLiteral("X0 [MOV_K1_D10] / X1 (Y0) / X10 [MOV_D10_D11]"));

    view->SetCursorCell(tagCoordinate(2, 1), FALSE);
    Send(1, QStringLiteral("D10"), QStringLiteral("D12"), true, true);
    EXPECT_EQ(Dump(*doc.GetLDData()), QStringLiteral("X0 [MOV_K1_D10] / X1 (Y0) / X10 [MOV_D12_D11]"));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62271}) << "no match after it: the search is complete";
    EXPECT_EQ(Cursor().nRow, 2u);
    Send(0, QStringLiteral("D10"), {}, true, true);
    EXPECT_EQ(Cursor().nRow, 0u) << "then the next match is found from the start";

    CErrorCenter::Instance()->ClearMessage(emPageFind);
    Send(4, QStringLiteral("X1"));
    EXPECT_EQ(CErrorCenter::Instance()->GetPageCount(emPageFind), 4) << "start line, X1 and X10, summary";

    // The operand at the cursor opens the sheet: the second word of an instruction.
    view->SetCursorCell(tagCoordinate(0, 1), FALSE);
    EXPECT_EQ(view->GetCursorOperand(), QStringLiteral("K1"));
    view->SetCursorCell(tagCoordinate(1, 1), FALSE);
    EXPECT_EQ(view->GetCursorOperand(), QStringLiteral("Y0"));

    // Without the sheet's window nothing happens.
    frame.open = false;
    view->SetCursorCell(tagCoordinate(0, 0), FALSE);
    Send(0, QStringLiteral("X1"));
    EXPECT_EQ(Cursor().nRow, 0u);
}
