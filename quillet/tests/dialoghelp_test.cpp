// F1 in the port protocol dialogs opens their help topic: the free-port and Modbus dialogs share
// the port protocols' page, the programming port has its own. The help window takes the mouse
// beside the dialog that is still open.
#include "app/panes/workspacebar.h"
#include "app/projecttree/projecttree.h"
#include "config/sysblock/portdlgs.h"
#include "help/helpwindow.h"
#include "quillet/tests/projectfixture.h"
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

namespace {
struct DialogHelp : quillettest::ProjectFixture {
    CWorkSpaceTreeCtrl* Tree()
    {
        auto* bar = qobject_cast<CWorkspaceBar*>(frame->GetPane(32803));
        return bar ? bar->GetTree() : nullptr;
    }
};
}  // namespace

TEST_F(DialogHelp, F1InThePortDialogsOpensTheirTopics)
{
    ASSERT_TRUE(NewProjectIn(1));
    frame->show();
    CWorkSpaceTreeCtrl* tree = Tree();
    ASSERT_TRUE(tree && tree->GetNodes().com0 && tree->GetNodes().com1);
    // The page the help window shows after F1 in each parameter dialog.
    QStringList pages;
    bool helpUsable = true;
    CScopedModalRunner runner([&](QDialog& d) {
        d.setWindowModality(Qt::ApplicationModal);  // as exec() runs it
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        if (auto* port = qobject_cast<CCommPortSettingDlg*>(&d)) {
            for (int protocol : {emPortProgram, emPortFreePort, emPortModbus}) {
                if (!port->Radio(protocol) || !port->Radio(protocol)->isEnabled())
                    continue;
                QTest::mouseClick(port->Radio(protocol), Qt::LeftButton, {}, QPoint(6, port->Radio(protocol)->height() / 2));
                if (port->SettingsButton(protocol)->isEnabled())
                    QTest::mouseClick(port->SettingsButton(protocol), Qt::LeftButton);
            }
            d.reject();
            return d.result();
        }
        // A parameter dialog: F1 where the focus is.
        QWidget* focus = d.focusWidget() ? d.focusWidget() : &d;
        QTest::keyClick(focus, Qt::Key_F1);
        CHelpWindow* help = app->GetHelpWindow();
        EXPECT_TRUE(help && help->isVisible()) << d.metaObject()->className();
        if (help) {
            pages << QFileInfo(help->CurrentPage()).fileName();
            // The open dialog does not block the help: a click on its index reaches it.
            QListWidget* index = help->IndexList();
            if (index->count() > 2) {
                index->setCurrentRow(0);
                QTest::mouseClick(index->viewport(), Qt::LeftButton, {}, index->visualItemRect(index->item(2)).center());
                helpUsable = helpUsable && index->currentRow() == 2;
            }
        }
        d.reject();
        return d.result();
    });
    for (HTREEITEM node : {tree->GetNodes().com0, tree->GetNodes().com1}) {
        tree->SelectItem(node);
        EXPECT_EQ(tree->OpenSelected(), CWorkSpaceTreeCtrl::emOpenPort);
    }
    // COM0: programming port, Modbus; COM1: free port, Modbus.
    EXPECT_EQ(pages, (QStringList{"510.html", "504.html", "504.html", "504.html"}));
    EXPECT_TRUE(helpUsable);
}
