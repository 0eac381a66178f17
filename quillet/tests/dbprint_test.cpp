// The data block printed from the main window: its pages name the project and the program as the
// window names them, in the language of the interface, also for a project made in the other one.
#include "editors/text/textprint.h"
#include "editors/text/textview.h"
#include "platform/widgets/printjob.h"
#include "quillet/tests/projectfixture.h"
#include <QTest>

namespace {

struct DataBlockPrint : quillettest::ProjectFixture {
    void SetUp() override
    {
        language = 1033;
        ProjectFixture::SetUp();
        frame->resize(1100, 720);
        frame->show();
    }
};

}  // namespace

TEST_F(DataBlockPrint, TheHeaderNamesTheDataBlockAsTheWindowDoes)
{
    ASSERT_TRUE(NewProjectIn(0));
    // The record's stored name as a project made in the Chinese interface holds it.
    tagFileProp db = Record(emFileDB, emPOUNone);
    ASSERT_TRUE(db.nID);
    db.strName = QStringLiteral("数据块");
    app->GetProjCenter()->UpdateFile(&db, TRUE);
    CDocument* doc = app->OpenProjectFile(db.nID);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    auto* view = qobject_cast<CGCMTextView*>(frame->GetActiveView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    const std::unique_ptr<CTextPrintLayout> layout = view->MakePrintLayout();
    ASSERT_GE(layout->Paginate(g_PrintPageArea(g_SharedPrinter()), 1), 1);
    ASSERT_GE(layout->PrintLines().size(), 2);
    EXPECT_EQ(layout->PrintLines().at(0), QStringLiteral("Project: Line.tprj"));
    EXPECT_EQ(layout->PrintLines().at(1), QStringLiteral("Program: ") + app->GetProjCenter()->GetFileTitle(db.nID));
    EXPECT_EQ(layout->PrintLines().at(1), QStringLiteral("Program: Data Block"));
}
