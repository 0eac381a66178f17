#pragma once
// What the tests of a slave document's process-data pages share: the document with its view on a
// slave of the test description, the fixture with the pages registered, and the user's ways into
// the lists and dialogs.
#include "app/panes/smallcontrols.h"
#include "config/ethercat/document/ecatcontrols.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/slave/processdatapages.h"
#include "config/ethercat/slave/slavepages.h"
#include "config/ethercat/tests/rangequeryer.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/fieldbus/esireader.h"
#include "extlib/workbook/workbook.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/testing/screenshots.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace processdatatest {

// The line a user types into in a dialog: the last visible one that is not read-only.
inline QLineEdit* TypingLine(QWidget& dlg)
{
    QLineEdit* line = nullptr;
    for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
        if (!e->isReadOnly() && e->isVisible())
            line = e;
    return line;
}

// A slave document with its view on a slave of the test description.
struct CProcessDataDoc {
    explicit CProcessDataDoc(const char* type)
    {
        tagEsiFile file;
        EXPECT_EQ(g_ReadEsiFile(g_SourcePath(QStringLiteral("config/ethercat/tests/data/processdata.xml")), file, 1033), esi::ok);
        tagEtherCATSlave& slave = doc.Model().Slave();
        tagEtherCATCfg& cfg = doc.Model().SlaveConfig();
        for (const tagEsiDevice& d : file.devices)
            if (d.info.m_strType == QLatin1String(type)) {
                static_cast<tagEtherCATSlaveInfo&>(slave) = d.info;
                g_FillNewSlave(slave, d);
                static_cast<tagEtherCATSlaveInfo&>(cfg) = d.info;
                g_FillDescription(cfg, d, &slave);
            }
        slave.m_strEsiFile = QStringLiteral("processdata.xml");
        master.m_arrSlave.push_back(slave);
        doc.UseMaster(&master);
        doc.SetFileID(20000);
        doc.AddView(&view);
        view.resize(760, 420);
        view.FillPageList();
    }
    template <class Page> Page* Show(int page)
    {
        view.ShowPage(page);
        return qobject_cast<Page*>(view.Page(page));
    }
    tagEtherCATMaster master;
    CEtherCATDoc doc;
    CEtherCATView view;
};

// A double click on a cell as the window system gives it to the list: the first click, then the
// second press as a double click.
inline void DoubleClickCell(QTableWidget* list, int row, int column)
{
    const QPoint at = list->visualItemRect(list->item(row, column)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &dbl);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

class ProcessDataViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        g_RegisterEtherCATPages();
    }
    CScopedScriptedPrompt prompt;
};

}  // namespace processdatatest
