/*
 * Keeps the project's cross reference in step with its programs and writes it to disk. A program
 * update builds a fresh environment, passes it with the program to the builder for its language,
 * and saves at once. The single-file, configuration and module builds change only the entries in
 * memory, so their caller has to save; the full rebuild does so once at its end.
 */
#include "app/projectcrossref.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/crossrefconfig.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/widgets/waitcursor.h"

namespace {
QString XrefEntryName(const QString& path)
{
    // The later of the two separators wins: "a/b\c.x" has them at 1 and 3, so the name starts at
    // 4, "c.x". With neither, -1 + 1 keeps the whole text.
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}
}  // namespace

CCrossRefData* CProjectCrossRef::Data() const
{
    CDataManageCenter* dc = m_app.GetDataManageCenter();
    return dc ? dc->GetCrossRefData() : nullptr;
}

tagXrefEnv CProjectCrossRef::MakeEnv() const
{
    tagXrefEnv env;
    env.pInstructions = m_app.GetInstructionQueryer();
    if (CDataManageCenter* dc = m_app.GetDataManageCenter())
        env.pGVT = dc->GetGVTList();
    const CResourceCenter* store = CResourceCenter::Instance();
    // Without a resource store, or with the setting absent, symbols are off.
    env.bLDSymbols = store && store->GetInt(QStringLiteral("bShowSymbol"), 0) != 0;
    return env;
}

void CProjectCrossRef::UpdateProgram(const CLDData* data, const QString& fileName)
{
    if (CCrossRefData* xref = Data()) {
        g_BuildLDCrossRef(MakeEnv(), data, fileName, xref);
        Save();
    }
}

void CProjectCrossRef::UpdateProgram(const CSFCData* data, const QString& fileName)
{
    if (CCrossRefData* xref = Data()) {
        g_BuildSFCCrossRef(MakeEnv(), data, fileName, xref);
        Save();
    }
}

void CProjectCrossRef::UpdateProgram(const CILData* data, const QString& fileName)
{
    if (CCrossRefData* xref = Data()) {
        g_BuildILCrossRef(MakeEnv(), data, fileName, xref);
        Save();
    }
}

// An unreadable or protected program still goes to its builder, as null, and gives false. The
// program is loaded into a local object that ends with its branch.
bool CProjectCrossRef::BuildFile(const tagFileProp& record, const tagXrefEnv& env)
{
    CCrossRefData* xref = Data();
    if (!xref)
        return false;
    const QString name = XrefEntryName(record.strPath);
    bool read = false;
    if (record.nType == emFileLD) {
        CLDData data;
        read = data.OpenFile(record.strPath) && !data.m_bProtected;
        g_BuildLDCrossRef(env, read ? &data : nullptr, name, xref);
    } else if (record.nType == emFileIL) {
        CILData data;
        read = data.OpenFile(record.strPath) && !data.m_bProtected;
        g_BuildILCrossRef(env, read ? &data : nullptr, name, xref);
    } else if (record.nType == emFileSFC) {
        CSFCData data;
        read = data.OpenFile(record.strPath) && !data.IsProtected();
        g_BuildSFCCrossRef(env, read ? &data : nullptr, name, xref);
    } else {
        // Other record types leave before any entry is touched.
        return false;
    }
    // This flag comes from the record, not from the program just read, so it is applied after a
    // failed read too.
    if (record.bProtected)
        xref->CryptChange(name, 1);
    return read;
}

void CProjectCrossRef::BuildConfig()
{
    CDataManageCenter* dc = m_app.GetDataManageCenter();
    if (dc)
        g_BuildConfigCrossRef(dc, dc->GetCrossRefData());
}

void CProjectCrossRef::BuildModules()
{
    CDataManageCenter* dc = m_app.GetDataManageCenter();
    if (!dc)
        return;
    const tagSysBlockInfo* info = dc->GetSysBlockInfoPtr();
    g_BuildModuleCrossRef(info ? &info->m_specModals : nullptr, xref::kFileModules, dc->GetCrossRefData());
}

void CProjectCrossRef::Rebuild()
{
    CCrossRefData* xref = Data();
    CProjCenter* pc = m_app.GetProjCenter();
    // Checked before anything is freed, so an early return leaves the old entries in place.
    if (!xref || !pc)
        return;
    CWaitCursor wait;
    // Must come before the project save: that save makes the configuration entries, and freeing
    // afterwards would lose them.
    xref->FreeCrossRefInfo();
    m_app.SaveCurrentProject();
    const tagXrefEnv env = MakeEnv();
    // Copies: reading a program must not change the list under the walk.
    const QList<tagFileProp> files = pc->GetFileList();
    // The result of each build is ignored, so one unreadable program does not stop the rest.
    for (const tagFileProp& f : files)
        if (f.nType == emFileLD || f.nType == emFileIL || f.nType == emFileSFC)
            BuildFile(f, env);
    // The modules' entries come from the system block as the configuration's do.
    BuildModules();
    Save();
}

bool CProjectCrossRef::Save() const
{
    const CCrossRefData* xref = Data();
    const QString path = m_app.GetFilePathByType(emFileCrossRef);
    // No data or an empty path gives false without attempting a write.
    return xref && !path.isEmpty() && xref->SaveFile(path);
}
