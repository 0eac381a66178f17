/*
 * Finds the local variables of a program and derives from them the pins of a subroutine call. A
 * table open in a window takes precedence over the file. For closed subroutines
 * CCallParameterReader keeps the pins by path, and CProjectCallParameters applies it to the
 * project of the service registry. CLocalVarsWatch stands apart: it counts and signals changes
 * without touching those stored pins.
 */
#include "app/project/programlocals.h"
#include "app/project/projcenter.h"
#include "extlib/compiler/callparams.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/services.h"
#include <QFileInfo>

namespace {
// Null without a frame service as well, which sends callers to the file. The table is borrowed:
// they copy or read it at once.
const CLVTList* OpenProgramLocals(int fileId)
{
    const IFrameHooks* frame = g_GetService<IFrameHooks>();
    return frame ? frame->OpenProgramLocalVars(fileId) : nullptr;
}

bool ReadFileLocals(const tagFileProp& file, CLVTList& out)
{
    if (file.strPath.isEmpty())
        return false;
    // Each program type has its own loader, and out is touched only once the file has opened;
    // other types have no locals to read here.
    switch (file.nType) {
    case emFileLD: {
        CLDData data;
        return data.OpenFile(file.strPath) && out.SetPayload(data.m_lvtList);
    }
    case emFileIL: {
        CILData data;
        return data.OpenFile(file.strPath) && out.SetPayload(data.m_lvtList);
    }
    case emFileSFC: {
        CSFCData data;
        return data.OpenFile(file.strPath) && out.SetPayload(data.m_lvtList);
    }
    default: return false;
    }
}
}  // namespace

bool g_ReadProgramLocalVars(const tagFileProp& file, CLVTList& out)
{
    if (const CLVTList* open = OpenProgramLocals(file.nID)) {
        out = *open;
        return true;
    }
    return ReadFileLocals(file, out);
}

const tagFileProp* g_FindSubroutine(const CProjCenter& project, const QString& name)
{
    const QString wanted = name.trimmed();
    // Records without a name are skipped, so an empty name finds nothing. Only the wanted name is
    // trimmed: " main " finds "MAIN".
    for (const tagFileProp& f : project.GetFileList())
        if (f.nKind == emPOUSubroutine && !f.strName.isEmpty() && f.strName.compare(wanted, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Although const, it updates m_files, so one reader must not be used from several threads without
// a lock.
bool CCallParameterReader::Read(const CProjCenter& project, const QString& subroutine, QList<unsigned>& kinds,
                                QStringList& names) const
{
    const tagFileProp* sub = g_FindSubroutine(project, g_CalleeName(subroutine));
    if (!sub)
        return false;
    // Bypasses the stored pins both ways, since unsaved typing does not show in the file's time or
    // size.
    if (const CLVTList* open = OpenProgramLocals(sub->nID)) {
        g_CallPinsOf(*open, kinds, names);
        return true;
    }
    const QFileInfo info(sub->strPath);
    // Taken before the file is read: if it changes in between, the older stamp is stored and the
    // next call reads again.
    const QDateTime stamp = info.lastModified();
    const qint64 size = info.exists() ? info.size() : -1;
    if (const auto it = m_files.constFind(sub->strPath); it != m_files.constEnd() && it->size == size && it->stamp == stamp) {
        kinds = it->kinds;
        names = it->names;
        return true;
    }
    CLVTList locals;
    if (!ReadFileLocals(*sub, locals)) {
        // Drops pins of an earlier state, so that they cannot be returned after a failed read.
        m_files.remove(sub->strPath);
        return false;
    }
    g_CallPinsOf(locals, kinds, names);
    m_files.insert(sub->strPath, {stamp, size, kinds, names});
    return true;
}

bool CProjectCallParameters::GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const
{
    const IProjectService* project = g_GetService<IProjectService>();
    const CProjCenter* files = project ? project->ProjCenter() : nullptr;
    return files && m_reader.Read(*files, subroutine, kinds, names);
}

CLocalVarsWatch& CLocalVarsWatch::Instance()
{
    static CLocalVarsWatch watch;
    return watch;
}

quint64 CLocalVarsWatch::Changes() { return Instance().m_nChanges; }

void CLocalVarsWatch::Tell(int fileId)
{
    CLocalVarsWatch& watch = Instance();
    // Counted before the signal, so a directly connected slot that calls Changes already sees the
    // new number.
    ++watch.m_nChanges;
    emit watch.changed(fileId);
}
