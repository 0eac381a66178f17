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
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <map>
#include "platform/testing/testpaths.h"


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
    CMonitElemBuffer buffer;
    void SetUp() override
    {
        g_SetProgramFolder(g_TestBinDir());
        ASSERT_TRUE(app.CreateModelQueryers(g_fGetConfigPath() + QStringLiteral("/NX20.so")));
        frame = new CMainFrame;
        app.SetMainFrame(frame);
        view = new CLDView;
        view->SetDocument(&doc);
        view->resize(900, 600);
        view->OnInitialUpdate();
        ldtest::Load(*doc.GetLDData(), QStringLiteral("X0 M1 (Y0) / [MOV_K10_D0] / T0 [CALL_Sub] / SM0 (Y1) / X10 [MOV_D1_D0]"));
        doc.InvalidateElements(TRUE);
        view->UpdateScrollSizes();
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        delete view;
        app.SetMainFrame(nullptr);
        delete frame;
    }
    // What the monitoring cycle does: monitor mode, a fill that builds the visible elements'
    // address lists, and a read answering with the values (decimal X/Y numbering).
    void Watch(const std::map<QString, QString>& values = {})
    {
        view->SetViewMode(emViewMonitor);
        ASSERT_TRUE(doc.FillMonitorBuffer(&buffer));
        std::uint32_t version = 0;
        QVector<QString> texts;
        QVector<int> valid;
        for (const tagSoftAddr& e : buffer.GetElemList(&version)) {
            const auto it = values.find(e.strAddr);
            texts << (it == values.end() ? QString() : it->second);
            valid << (it == values.end() ? 0 : 1);
        }
        ASSERT_TRUE(buffer.SetElemValues(version, texts, valid));
        ASSERT_TRUE(doc.ReadMonitorBuffer(&buffer));
    }
    void At(std::uint32_t row, std::uint32_t col) { view->SetCursorCell(tagCoordinate(row, col), TRUE); }
    // A left click on the cell (into its left half).
    void Click(std::uint32_t row, std::uint32_t col)
    {
        std::int64_t x = doc.GetEngine().GetLeftMargin() + std::int64_t(col) * CLDElement::m_nGridWidth + 5;
        std::int64_t y = doc.GetEngine().GetRowTop(row) + CLDElement::m_nGridHeight / 2;
        view->LogicalToDevice(x, y);
        const QPointF p{double(x), double(y)};
        QMouseEvent press(QEvent::MouseButtonPress, p, view->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, view->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(view, &release);
    }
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
    // The rows of the batch dialog that a command opens: "address type value".
    QStringList DialogRows(UINT id)
    {
        QStringList rows;
        CScopedModalRunner runner([&](QDialog& d) {
            const CFlexGridModel& g = dynamic_cast<CDebugDlg&>(d).Grid()->Grid();
            for (int r = 1; r < g.Rows(); ++r)
                rows << g.TextMatrix(r, 1) + u' ' + g.TextMatrix(r, 2) + u' ' + g.TextMatrix(r, 3);
            return int(QDialog::Rejected);
        });
        view->RunCommand(id);
        return rows;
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
    // Before monitoring the elements watch nothing: the commands are off.
    At(0, 1);
    EXPECT_EQ(Allowed(), QStringLiteral("---"));
    EXPECT_FALSE(Enabled(ID_DEBUG_FORCE));
    EXPECT_FALSE(Enabled(ID_DEBUG_UNFORCE_ALL));
    Watch();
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

TEST_F(ForceView, TheDialogsTakeTheElementsAddressListWithItsLastValues)
{
    Watch({{"M1", "ON"}, {"D0", "123"}, {"T0", "ON"}, {"Y0", "OFF"}});
    const struct {
        std::uint32_t row, col;
        UINT id;
        QStringList rows;
        const char* what;
    } cases[] = {
        {1, 0, ID_DEBUG_WRITE, {"D0 INT 123"}, "the constant is not offered; the register's value as read"},
        {0, 1, ID_DEBUG_FORCE, {"M1 BOOL OFF"}, "a bit that reads ON is offered OFF"},
        {0, 2, ID_DEBUG_WRITE, {"Y0 BOOL ON"}, "a coil that reads OFF is offered ON"},
        {2, 0, ID_DEBUG_WRITE, {"T0 BOOL OFF"}, "a timer contact is a bit"},
        {4, 0, ID_DEBUG_FORCE, {"X10 BOOL ON"}, "octal numbering as on screen; not read yet: OFF"},
    };
    for (const auto& c : cases) {
        At(c.row, c.col);
        EXPECT_EQ(DialogRows(c.id), c.rows) << c.what;
    }

    // An element edited since the last fill offers nothing until the cycle verified it again.
    At(1, 0);
    LDElemPtr mov = doc.GetEngine().GetElem(1, 0);
    mov->m_bRecheck = 1;
    EXPECT_EQ(Allowed(), QStringLiteral("---"));
    EXPECT_TRUE(DialogRows(ID_DEBUG_WRITE).isEmpty());
    Watch();
    EXPECT_EQ(Allowed(), QStringLiteral("FW-"));
}

TEST_F(ForceView, TheSetElementPaneFollowsTheClickedOperand)
{
    Watch({{"D0", "5"}, {"D1", "6"}});
    At(1, 0);
    view->RunCommand(ID_DEBUG_WRITE_ELEMENT);
    CDebugNewDlg* pane = frame->GetSetElementDlg();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->WordCombo()->currentText(), QStringLiteral("D0"));
    // A click hands the pane the clicked element's operands (both lists anew) with the one
    // under the mouse chosen.
    const struct {
        std::uint32_t row, col;
        const char *bit, *word;
    } clicks[] = {
        {4, 3, "", "D0"},  // the destination of MOV D1 D0
        {4, 2, "", "D1"},  // its source
        {4, 1, "", "D1"},  // its name: the first operand
        {0, 1, "M1", ""},  // a contact: its bit
    };
    for (const auto& c : clicks) {
        Click(c.row, c.col);
        EXPECT_EQ(pane->BitCombo()->currentText(), QString::fromLatin1(c.bit)) << c.row << ',' << c.col;
        EXPECT_EQ(pane->WordCombo()->currentText(), QString::fromLatin1(c.word)) << c.row << ',' << c.col;
    }
    frame->DestroySetElementDlg();
}
