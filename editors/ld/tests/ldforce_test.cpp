// The ladder view's write and force commands: their enable rules as a table, what the element at
// the cursor allows with the main window's force table, and the dialogs they open.
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/ld/ldviewcmds.h"
#include "editors/ld/tests/ldtestutil.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "mainframe/debugdlg.h"
#include "mainframe/mainfrm.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>


TEST(LDForceRules, EachCommandOverTheStatesThatMatter)
{
    tagLDCommandState can;
    can.cursorCanForce = can.cursorCanWrite = can.cursorCanUnforce = true;
    tagLDCommandState edit = can;          // not monitoring
    tagLDCommandState monitor = can;
    monitor.monitoring = true;
    monitor.editBlocked = true;
    tagLDCommandState online = can;        // monitoring with online modification
    online.monitoring = true;
    tagLDCommandState prot = monitor;
    prot.isProtected = true;
    tagLDCommandState nothing = monitor;   // the element allows nothing
    nothing.cursorCanForce = nothing.cursorCanWrite = nothing.cursorCanUnforce = false;
    tagLDCommandState forcedOnly = nothing;
    forcedOnly.cursorCanUnforce = true;
    const tagLDCommandState states[] = {edit, monitor, online, prot, nothing, forcedOnly};
    const struct {
        UINT id;
        const char* expected;  // edit, monitor, online, protected, nothing, forced only
    } rows[] = {
        {ID_DEBUG_FORCE, "-YY---"},     {ID_DEBUG_UNFORCE, "-YY--Y"},          {ID_DEBUG_WRITE, "-YY---"},
        {ID_DEBUG_WRITE_ELEMENT, "-YY---"}, {ID_DEBUG_UNFORCE_ALL, "-YYYYY"}, {ID_DEBUG_READ_ALL_FORCED, "-YYYYY"},
    };
    for (const auto& r : rows)
        for (int i = 0; i < 6; ++i) {
            tagLDCommandUI ui;
            ASSERT_TRUE(g_LDCommandUI(r.id, states[i], ui)) << r.id;
            EXPECT_EQ(ui.enabled, r.expected[i] == 'Y') << "command " << r.id << " state " << i;
        }
}

namespace {

struct CTestApp : CStrovikApp {
    CTestApp() { m_pDataCenter = new CDataManageCenter; }
};

// A ladder on a model of the build in its view, with a main window for the force table.
struct ForceView : ::testing::Test {
    CTestApp app;
    CScopedScriptedPrompt prompt;
    CMainFrame* frame = nullptr;
    CLDDoc doc;
    CLDView* view = nullptr;
    void SetUp() override
    {
        g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
        ASSERT_TRUE(app.CreateModelQueryers(g_fGetConfigPath() + QStringLiteral("/NX20.so")));
        frame = new CMainFrame;
        app.SetMainFrame(frame);
        view = new CLDView;
        view->SetDocument(&doc);
        view->resize(900, 600);
        view->OnInitialUpdate();
        // X0 M1 (Y0) / [MOV K10 D0] / T0 CALL / SM0
        ldtest::Load(*doc.GetLDData(), QStringLiteral("X0 M1 (Y0) / [MOV_K10_D0] / T0 [CALL_Sub] / SM0 (Y1)"));
        doc.InvalidateElements(TRUE);
        view->UpdateScrollSizes();
    }
    void TearDown() override
    {
        delete view;
        app.SetMainFrame(nullptr);
        delete frame;
    }
    void At(std::uint32_t row, std::uint32_t col) { view->SetCursorCell(tagCoordinate(row, col), TRUE); }
    bool Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(view->OnUpdateCmdUI(ui)) << id;
        return ui.m_bEnabled;
    }
    // Force, write, unforce as "FWU" letters ("-" where refused).
    QString Allowed()
    {
        return QString(view->CanForceOrWriteAtCursor(TRUE) ? u'F' : u'-') + (view->CanForceOrWriteAtCursor(FALSE) ? u'W' : u'-')
               + (view->CanUnforceAtCursor() ? u'U' : u'-');
    }
};

tagSoftAddr Forced(const char* addr, int type)
{
    tagSoftAddr r;
    r.strAddr = QString::fromLatin1(addr);
    r.nDataType = type;
    r.strValue = QStringLiteral("ON");
    return r;
}

}  // namespace

TEST_F(ForceView, WhatTheElementAtTheCursorAllows)
{
    frame->GetForceTable()->AddForceAddr(Forced("M1", emGCMDataBool));
    const struct {
        std::uint32_t row, col;
        const char* allowed;
        const char* what;
    } cases[] = {
        {0, 0, "F--", "an input is forced, never written"},
        {0, 1, "FWU", "a forced bit"},
        {0, 2, "FW-", "a coil"},
        {1, 0, "FW-", "an instruction with a constant and a register"},
        {2, 0, "-W-", "a timer contact is written, not forced"},
        {2, 1, "---", "a subroutine call"},
        {3, 0, "---", "a system element reserved by the model"},
        {1, 5, "---", "an empty cell"},
    };
    for (const auto& c : cases) {
        At(c.row, c.col);
        EXPECT_EQ(Allowed(), QString::fromLatin1(c.allowed)) << c.what;
    }
    // The commands follow in monitor mode only, and not on a protected program.
    At(0, 1);
    EXPECT_FALSE(Enabled(ID_DEBUG_FORCE));
    EXPECT_FALSE(Enabled(ID_DEBUG_UNFORCE_ALL));
    view->SetViewMode(emViewMonitor);
    for (UINT id : {ID_DEBUG_FORCE, ID_DEBUG_UNFORCE, ID_DEBUG_WRITE, ID_DEBUG_WRITE_ELEMENT, ID_DEBUG_UNFORCE_ALL, ID_DEBUG_READ_ALL_FORCED})
        EXPECT_TRUE(Enabled(id)) << id;
    At(0, 0);
    EXPECT_FALSE(Enabled(ID_DEBUG_WRITE));
    EXPECT_FALSE(Enabled(ID_DEBUG_UNFORCE));
    doc.GetLDData()->m_bProtected = 1;
    At(0, 1);
    EXPECT_FALSE(Enabled(ID_DEBUG_FORCE));
    EXPECT_FALSE(Enabled(ID_DEBUG_WRITE));
    EXPECT_TRUE(Enabled(ID_DEBUG_READ_ALL_FORCED));
    // All 128 bit slots taken: a bit that is not forced cannot be forced any more.
    doc.GetLDData()->m_bProtected = 0;
    for (int i = 100; i < 227; ++i)
        frame->GetForceTable()->AddForceAddr(Forced(qPrintable(QStringLiteral("M%1").arg(i)), emGCMDataBool));
    At(0, 2);
    EXPECT_EQ(Allowed(), QStringLiteral("-W-"));
    At(0, 1);
    EXPECT_EQ(Allowed(), QStringLiteral("FWU")) << "forcing an element again takes no slot";
}

TEST_F(ForceView, TheCommandsOpenTheDialogsWithTheElementsOperands)
{
    view->SetViewMode(emViewMonitor);
    At(1, 0);
    QStringList rows;
    CScopedModalRunner runner([&](QDialog& d) {
        auto& dlg = dynamic_cast<CDebugDlg&>(d);
        const CFlexGridModel& g = dlg.Grid()->Grid();
        for (int r = 1; r < g.Rows(); ++r)
            rows << g.TextMatrix(r, 1) + u' ' + g.TextMatrix(r, 2) + u' ' + dlg.windowTitle();
        return int(QDialog::Rejected);
    });
    view->RunCommand(ID_DEBUG_WRITE);
    ASSERT_EQ(runner.Dialogs(), QStringList{"CDebugDlg"});
    EXPECT_EQ(rows, QStringList{QStringLiteral("D0 INT ") + g_LoadString(62345)}) << "the constant is not offered";
    // The set-element pane takes the operands; a click on another element hands them over.
    view->RunCommand(ID_DEBUG_WRITE_ELEMENT);
    CDebugNewDlg* pane = frame->GetSetElementDlg();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->WordCombo()->currentText(), QStringLiteral("D0"));
    At(0, 1);
    view->UpdateSetElementDlg(0);
    EXPECT_EQ(pane->BitCombo()->currentText(), QStringLiteral("M1"));
    frame->DestroySetElementDlg();
}
