// Changing the controller model of an open project through File > 更改PLC类型: the new model
// is in force at once (system block sheet, Modbus link ranges, special element comments), and a
// change the user does not confirm leaves every file of the project as it was.
#include "config/sysblock/modbuslinkmodel.h"
#include "config/sysblock/sysblockmodels.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/core/archive.h"
#include "quillet/tests/projectfixture.h"
#include <QDirIterator>
#include <map>

using namespace quillettest;

namespace {
QByteArray SysBlockBytes(CDataManageCenter& dc)
{
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        dc.GetSysBlockInfoPtr()->Serialize(ar);
    }
    return bytes;
}

QString Comment(CDataManageCenter& dc, const QString& address)
{
    const CGVTItem* item = dc.GetSysElemList()->FindByAddress(address);
    return item ? item->GetComment() : QString();
}

struct ModelChange : ProjectFixture {
    bool NewNamed(const QString& model, const QString& name)
    {
        prompts.property = [this, model, name](CProjPropertyModel& m) {
            m.Init();
            m.m_strModel = model;
            m.m_nEditor = 0;
            m.OnBrowse(dir.path());
            m.OnNameChanged(name);
            CProjPropertyModel::Focus focus;
            return m.OnOK(focus);
        };
        const bool ok = app->NewProject(0, QString(), 0);
        prompts.property = nullptr;
        return ok;
    }
    // File > 更改PLC类型 with the model chosen in the dialog; the dialog's own OK runs, so its
    // question about the system block is asked (answered from the prompt queue).
    void ChangeTo(const QString& model)
    {
        prompts.property = [model](CProjPropertyModel& m) {
            m.Init();
            m.m_strModel = model;
            CProjPropertyModel::Focus focus;
            return m.OnOK(focus);
        };
        frame->Router().Route(ID_PROJECT_CHANGE_PLC_TYPE);
        prompts.property = nullptr;
    }
};
}  // namespace

TEST_F(ModelChange, TheNewModelIsInForceAtOnceWithItsDefaults)
{
    // What a new NX60 project starts with.
    ASSERT_TRUE(NewNamed(QStringLiteral("NX60"), QStringLiteral("Fresh")));
    CDataManageCenter* dc = app->GetDataManageCenter();
    const QByteArray defaults = SysBlockBytes(*dc);
    const tagSysBlockCaps caps60 = tagSysBlockCaps::From(*dc);
    const tagLinkRanges ranges60 = tagLinkRanges::From(dc->GetHardwareQueryer());
    const QString sm200 = Comment(*dc, QStringLiteral("SM200"));
    ASSERT_FALSE(caps60.interrupts.empty());
    ASSERT_FALSE(sm200.isEmpty());
    app->CloseProject(FALSE, TRUE);

    // An NX40 project whose COM1 runs a Modbus link, saved.
    ASSERT_TRUE(NewNamed(QStringLiteral("NX40"), QStringLiteral("Press")));
    dc = app->GetDataManageCenter();
    EXPECT_TRUE(Comment(*dc, QStringLiteral("SM200")).isEmpty());
    tagSysBlockInfo* sb = dc->GetSysBlockInfoPtr();
    sysblockports::SetProtocol(*sb, 1, emPortModbus);
    sb->m_nCom1ModbusLink = 1;
    dc->SetModifyFlag(1);
    ASSERT_TRUE(app->SaveCurrentProject());
    ASSERT_NE(SysBlockBytes(*dc), defaults);
    const QString sysBlockFile = app->GetFilePathByType(emFileSysBlock);

    (*prompt)->Answer(IDYES);  // the system block goes back to the defaults
    ChangeTo(QStringLiteral("NX60"));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_MODEL_CHANGE_RESETS_SYSTEM_BLOCK});
    ASSERT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX60"));
    EXPECT_EQ(SysBlockBytes(*dc), defaults);
    // Saved in place: the file on disk is the new model's default record.
    tagSysBlockInfo onDisk;
    ASSERT_TRUE(CDataManageCenter::ReadSysBlock(sysBlockFile, onDisk));
    QByteArray diskBytes;
    {
        CArchive ar(&diskBytes);
        onDisk.Serialize(ar);
    }
    EXPECT_EQ(diskBytes, defaults);
    // Before any compile: the sheet's interrupt page and the link tables' ranges are NX60's.
    ASSERT_EQ(dc->GetHardwareQueryer(), app->GetHardwareQueryer());
    const tagSysBlockCaps caps = tagSysBlockCaps::From(*dc);
    EXPECT_EQ(caps.interrupts, caps60.interrupts);
    EXPECT_EQ(caps.intDefaults, caps60.intDefaults);
    const tagLinkRanges ranges = tagLinkRanges::From(dc->GetHardwareQueryer());
    EXPECT_EQ(std::tie(ranges.dLo, ranges.dHi, ranges.mLo, ranges.mHi, ranges.rLo, ranges.rHi),
              std::tie(ranges60.dLo, ranges60.dHi, ranges60.mLo, ranges60.mHi, ranges60.rLo, ranges60.rHi));
    // The special elements carry NX60's comments.
    EXPECT_EQ(Comment(*dc, QStringLiteral("SM200")), sm200);
    // The main program is open again and the tree shows the new model's nodes.
    EXPECT_TRUE(frame->FindChildByDocId(1));
}

TEST_F(ModelChange, ARefusedChangeLeavesTheProjectAsItWas)
{
    ASSERT_TRUE(NewNamed(QStringLiteral("NX40"), QStringLiteral("Press")));
    CDataManageCenter* dc = app->GetDataManageCenter();
    sysblockports::SetProtocol(*dc->GetSysBlockInfoPtr(), 1, emPortModbus);
    dc->SetModifyFlag(1);
    ASSERT_TRUE(app->SaveCurrentProject());
    const QString folder = dc->GetProjectPath();
    const auto before = FolderFiles(folder);
    ASSERT_FALSE(before.empty());

    // No at the question about the system block, then Cancel.
    (*prompt)->Answer(IDNO);
    ChangeTo(QStringLiteral("NX60"));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_MODEL_CHANGE_RESETS_SYSTEM_BLOCK});
    EXPECT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX40"));
    EXPECT_EQ(dc->GetModelName(), QStringLiteral("NX40"));
    EXPECT_TRUE(FolderFiles(folder) == before);

    // A model whose library cannot be bound: refused with the message, nothing written.
    prompts.property = [](CProjPropertyModel& m) {
        m.m_strModel = QStringLiteral("NX99");
        m.m_strLibPath = QStringLiteral("/nowhere/NX99.so");
        return true;
    };
    frame->Router().Route(ID_PROJECT_CHANGE_PLC_TYPE);
    prompts.property = nullptr;
    EXPECT_EQ(app->GetProjCenter()->GetModelName(), QStringLiteral("NX40"));
    EXPECT_TRUE(FolderFiles(folder) == before);
}
