// Reading D registers from nxsim into the data block of a project, with the editors registered
// as the program registers them: the block goes into the data block file, or, when the data
// block is open, into its editor as one step that one undo takes back.
#include "app/project/projcenter.h"
#include "mainframe/dataregread.h"
#include "app/strovikapp.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/elemmondata.h"
#include "extlib/gorlen/errorcenter.h"
#include "mainframe/dataregdlg.h"
#include "mainframe/mainfrm.h"
#include "mainframe/tests/frametestutil.h"
#include "mainframe/tests/showndialog.h"
#include "mainframe/tests/simprocess.h"
#include "projectfixture.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
struct DataRegs : quillettest::ProgramFixture {
    CSimProcess sim;
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_TRUE(NewProject());
        ASSERT_TRUE(sim.Start());
        // D0-D99 hold 1000 - 21 i: from D48 on they are negative.
        CSoftAddrMap map;
        for (int i = 0; i < 100; ++i) {
            expected << static_cast<WORD>(1000 - 21 * i);
            tagSoftAddr r;
            r.strAddr = QStringLiteral("D%1").arg(i);
            r.nDataType = emGCMDataInt;
            r.strValue = QString::number(static_cast<qint16>(expected.back()));
            map.AddElem(r);
        }
        ASSERT_EQ(CCommunicater::WriteElemValue(&map, 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    }
    void TearDown() override
    {
        CCommunicater::Destroy();
        sim.Stop();
        FrameFixture::TearDown();
    }
    int DataBlockId() const
    {
        for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
            if (f.nType == emFileDB)
                return f.nID;
        return -1;
    }
    // Runs command 33024 reading D0-D99 and pressing one of the write buttons.
    void ReadAndWrite(bool overwrite)
    {
        CScopedModalRunner runner([&](QDialog& d) {
            auto* dlg = qobject_cast<CReadDataRegDlg*>(&d);
            if (!dlg)
                return int(QDialog::Rejected);
            dlg->FirstEdit()->setText(QStringLiteral("0"));
            dlg->LastEdit()->setText(QStringLiteral("99"));
            dlg->OnRead();
            EXPECT_TRUE(dlg->MergeButton()->isEnabled());
            dlg->OnWrite(overwrite);
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(frame->Router().Route(33024));
    }
    QVector<WORD> expected;
};

QStringList RegisterLines(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(u'D'))
            out << line;
    return out;
}
}

TEST_F(DataRegs, ValuesTheSimulatorHoldsGoIntoTheDataBlockFile)
{
    ReadAndWrite(true);
    tagFileProp rec;
    ASSERT_TRUE(app->GetProjCenter()->GetFile(DataBlockId(), rec));
    CDBData data;
    ASSERT_TRUE(data.OpenFile(app->GetProjCenter()->BuildFilePath(rec)));
    const QStringList lines = RegisterLines(data.GetText());
    ASSERT_EQ(lines.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("D%1\t\t%2").arg(i).arg(static_cast<qint16>(expected[i])));
    EXPECT_TRUE(app->GetProjCenter()->IsModified());
    EXPECT_EQ((*prompt)->Ids(), (std::vector<UINT>{63126, 63055}));
}

TEST_F(DataRegs, AnOpenDataBlockTakesTheBlockAsOneUndoStep)
{
    auto* doc = dynamic_cast<CDBDoc*>(app->OpenProjectFile(DataBlockId()));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->ApplyGeneratedText(QStringLiteral("D500\t\t7\n"), FALSE));  // not saved yet
    const QString before = CReadDataRegModel::DocumentText(doc);
    ReadAndWrite(false);
    ASSERT_EQ(frame->GetOpenDocument(DataBlockId()), doc) << "the editor stays open";
    const QString after = CReadDataRegModel::DocumentText(doc);
    EXPECT_TRUE(after.startsWith(before));
    const QStringList lines = RegisterLines(after);
    ASSERT_EQ(lines.size(), 101);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(lines[i + 1], QStringLiteral("D%1\t\t%2").arg(i).arg(static_cast<qint16>(expected[i])));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63126});
    // One undo of the editor takes the whole block back.
    ASSERT_TRUE(frame->Router().Route(57643));  // Edit, Undo
    EXPECT_EQ(CReadDataRegModel::DocumentText(doc), before);
}

namespace {
// The dialog in each interface language, shown over the shown main window.
struct DataRegsShown : DataRegs, ::testing::WithParamInterface<int> {
    void SetUp() override
    {
        language = DWORD(GetParam());
        DataRegs::SetUp();
    }
};
}

// The grid's widths were laid out for one language's texts: in either language the titles show
// whole, and the drop-down of number forms over a cell shows its longest form.
TEST_P(DataRegsShown, TitlesAndNumberFormsShowWhole)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->GetWindow()));
    QString hex;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CReadDataRegDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        d.setWindowModality(Qt::ApplicationModal);  // as exec() runs it
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::keyClicks(dlg->FirstEdit(), QStringLiteral("0"));
        QTest::keyClicks(dlg->LastEdit(), QStringLiteral("3"));
        QTest::mouseClick(dlg->ReadButton(), Qt::LeftButton);
        CFlexGrid* grid = dlg->Grid();
        EXPECT_EQ(grid->Grid().Rows(), 5);
        const QFontMetrics fm = grid->fontMetrics();
        for (int c = 1; c < 4; ++c) {
            const QString title = grid->Grid().TextMatrix(0, c);
            EXPECT_GE(grid->CellRect(0, c).width(), fm.horizontalAdvance(title) + 6) << title.toStdString();
        }
        // D1's form: a click and a double click open the list, End and Enter take the last form.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 3).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 3).center());
        auto* combo = qobject_cast<QComboBox*>(grid->EditorWidget());
        EXPECT_TRUE(combo);
        if (combo) {
            EXPECT_GE(combo->width(), combo->sizeHint().width());
            QTest::keyClick(combo, Qt::Key_End);
            QTest::keyClick(combo, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !grid->EditorWidget(); }));
        }
        hex = grid->Grid().TextMatrix(2, 2);
        d.reject();
        return d.result();
    });
    ASSERT_TRUE(frame->Router().Route(33024));
    EXPECT_EQ(runner.Dialogs(), QStringList{QStringLiteral("CReadDataRegDlg")});
    EXPECT_EQ(hex, QStringLiteral("16#%1").arg(expected[1], 0, 16));
}

INSTANTIATE_TEST_SUITE_P(Languages, DataRegsShown, ::testing::Values(2052, 1033));

namespace {
// The dialog shown over the shown main window, D<first>~D<last> typed and read; drive then
// clicks what the user clicks.
bool ReadShown(CMainFrame* frame, const char* first, const char* last, const std::function<void(CReadDataRegDlg&)>& drive)
{
    return frametest::RunShownDialog<CReadDataRegDlg>([&] { frame->Router().Route(33024); }, [&](CReadDataRegDlg& dlg) {
        QTest::keyClicks(dlg.FirstEdit(), QString::fromLatin1(first));
        QTest::keyClicks(dlg.LastEdit(), QString::fromLatin1(last));
        QTest::mouseClick(dlg.ReadButton(), Qt::LeftButton);
        drive(dlg);
    });
}

QStringList CodeKeys()
{
    QStringList keys;
    CErrorCenter* ec = CErrorCenter::Instance();
    for (int i = 0; i < ec->GetPageCount(emPageCompile); ++i) {
        tagErrorMessage m;
        ec->GetMessageW(i, emPageCompile, m);
        keys << m.strCode;
    }
    return keys;
}
}  // namespace

// The same range merged twice, as the user does it: the second merge asks, the registers are set
// once, the first block's lines stay as comments, and the project compiles.
TEST_F(DataRegs, TheSameRangeMergedTwiceIsSetOnceAndCompiles)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->GetWindow()));
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            (*prompt)->Answer(IDYES);
        ASSERT_TRUE(ReadShown(frame, "0", "9", [](CReadDataRegDlg& dlg) { QTest::mouseClick(dlg.MergeButton(), Qt::LeftButton); }));
    }
    const std::vector<UINT> ids = (*prompt)->Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 63126u), 2);
    EXPECT_EQ(ids.size(), 5u) << "the second merge asked before writing";
    tagFileProp rec;
    ASSERT_TRUE(app->GetProjCenter()->GetFile(DataBlockId(), rec));
    CDBData data;
    ASSERT_TRUE(data.OpenFile(app->GetProjCenter()->BuildFilePath(rec)));
    const QStringList lines = RegisterLines(data.GetText());
    ASSERT_EQ(lines.size(), 10) << data.GetText().toStdString();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("D%1\t\t%2").arg(i).arg(static_cast<qint16>(expected[i])));
    EXPECT_EQ(data.GetText().count(QStringLiteral("//D")), 10);

    CErrorCenter::Instance()->ClearAllMessage();
    frame->Router().Route(ID_PLC_COMPILE_ALL);
    ASSERT_TRUE(testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000));
    EXPECT_FALSE(CodeKeys().contains(QStringLiteral("E0062"))) << CodeKeys().join(u' ').toStdString();
}

// A register shown in binary shows all its digits in the value column, in either language.
TEST_P(DataRegsShown, ABinaryValueShowsWhole)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame->GetWindow()));
    ASSERT_TRUE(ReadShown(frame, "50", "51", [&](CReadDataRegDlg& dlg) {
        CFlexGrid* grid = dlg.Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 3).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 3).center());
        auto* combo = qobject_cast<QComboBox*>(grid->EditorWidget());
        ASSERT_TRUE(combo);
        QTest::keyClick(combo, Qt::Key_Home);
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->EditorWidget(); }));
        const QString shown = grid->Grid().TextMatrix(1, 2);
        EXPECT_EQ(shown, QStringLiteral("2#") + QString::number(expected[50], 2));
        EXPECT_EQ(shown.size(), 18);
        EXPECT_GE(grid->CellRect(1, 2).width(), grid->fontMetrics().horizontalAdvance(shown) + 6);
        quillettest::SaveLanguagePicture(dlg, qEnvironmentVariable("QUILLET_SCREENSHOT_DIR"),
                                         GetParam() == 2052 ? QStringLiteral("datareg-binary-zh") : QStringLiteral("datareg-binary-en"));
    }));
}

// The same merge into the data block open in its editor, unsaved: one undo takes the second
// merge back whole, old lines included.
TEST_F(DataRegs, AMergeOverAnOpenDataBlockIsOneUndoStep)
{
    auto* doc = dynamic_cast<CDBDoc*>(app->OpenProjectFile(DataBlockId()));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->ApplyGeneratedText(QStringLiteral("D5\t\t1, 2, 3, 4, 5, 6\n"), FALSE));  // D5-D10, not saved
    (*prompt)->Answer(IDYES);
    CScopedModalRunner runner([&](QDialog& d) {
        auto* dlg = qobject_cast<CReadDataRegDlg*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        dlg->FirstEdit()->setText(QStringLiteral("0"));
        dlg->LastEdit()->setText(QStringLiteral("9"));
        dlg->OnRead();
        dlg->OnWrite(false);
        return int(QDialog::Rejected);
    });
    const QString before = CReadDataRegModel::DocumentText(doc);
    ASSERT_TRUE(frame->Router().Route(33024));
    const QString after = CReadDataRegModel::DocumentText(doc);
    EXPECT_TRUE(after.startsWith(QStringLiteral("//D5\t\t1, 2, 3, 4, 5, 6\nD10\t\t6\n"))) << after.toStdString();
    EXPECT_EQ(RegisterLines(after).size(), 11);
    ASSERT_TRUE(frame->Router().Route(57643));  // Edit, Undo
    EXPECT_EQ(CReadDataRegModel::DocumentText(doc), before);
}
