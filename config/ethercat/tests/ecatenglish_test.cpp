// The EtherCAT dialogs shown in English, whose texts run longer than the Chinese ones: every
// heading of the object entry dialog whole at the size the dialog opens with.
#include "config/ethercat/slave/objentrymodel.h"
#include "config/ethercat/slave/processdatapages.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QHeaderView>
#include <QResource>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Opens the object entry dialog in both of its modes with the English texts loaded and measures
// its headings once the window has been laid out. Language and bundle go in pairs: the bundle is
// registered before the switch to English, and the teardown goes back to Chinese before it
// releases the bundle.
class EcatEnglish : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        ASSERT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
        g_SetStringLanguage(QStringLiteral("quillet"), 1033);
    }
    void TearDown() override
    {
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        QResource::unregisterResource(g_TestBinPath(QStringLiteral("languages.rcc")));
    }
};

}  // namespace

TEST_F(EcatEnglish, TheObjectDialogShowsEveryHeadingWhole)
{
    for (int mode : {int(CObjectEntryModel::emPdoEntry), int(CObjectEntryModel::emStartup)}) {
        SCOPED_TRACE(mode);
        CEtherCATAddPdoDlg dlg(nullptr, mode, 1);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTableWidget* list = dlg.findChild<QTableWidget*>();
        ASSERT_TRUE(list);
        QHeaderView* header = list->horizontalHeader();
        EXPECT_EQ(header->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Default Value"));
        // A section narrower than its hint would cut its heading. The check after the loop covers
        // the other way to lose one: sections wide enough, but together wider than the viewport,
        // so that the last heading needs scrolling.
        for (int c = 0; c < header->count(); ++c)
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        EXPECT_LE(header->length(), list->viewport()->width()) << "a heading is pushed out of sight";
        dlg.hide();
    }
}
