// Reading D registers from nxsim into the data block of a project, with the editors registered
// as the program registers them: the block goes into the data block file, or, when the data
// block is open, into its editor as one step that one undo takes back.
#include "app/project/projcenter.h"
#include "platform/core/archive.h"
#include "app/strovikapp.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/elemmondata.h"
#include "mainframe/dataregdlg.h"
#include "mainframe/mainfrm.h"
#include "mainframe/tests/frametestutil.h"
#include "mainframe/tests/simprocess.h"
#include "projectfixture.h"
#include "platform/widgets/flexgrid.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/modalrunner.h"
#include <QLineEdit>
#include <QPushButton>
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

namespace {
// The document's text as it would be saved.
QString DocText(CDBDoc* doc)
{
    QByteArray bytes;
    {
        CArchive out(&bytes);
        doc->Serialize(out);
    }
    CDBData data;
    CArchive in(bytes);
    data.Serialize(in);
    return data.GetText();
}
}

TEST_F(DataRegs, AnOpenDataBlockTakesTheBlockAsOneUndoStep)
{
    auto* doc = dynamic_cast<CDBDoc*>(app->OpenProjectFile(DataBlockId()));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->ApplyGeneratedText(QStringLiteral("D500\t\t7\n"), FALSE));  // not saved yet
    const QString before = DocText(doc);
    ReadAndWrite(false);
    ASSERT_EQ(frame->GetOpenDocument(DataBlockId()), doc) << "the editor stays open";
    const QString after = DocText(doc);
    EXPECT_TRUE(after.startsWith(before));
    const QStringList lines = RegisterLines(after);
    ASSERT_EQ(lines.size(), 101);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(lines[i + 1], QStringLiteral("D%1\t\t%2").arg(i).arg(static_cast<qint16>(expected[i])));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{63126});
    // One undo of the editor takes the whole block back.
    ASSERT_TRUE(frame->Router().Route(57643));  // Edit, Undo
    EXPECT_EQ(DocText(doc), before);
}
