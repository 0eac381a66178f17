#pragma once
// The open project's shared data: the project path, the model and its capability values, the
// system block, the global variable table and the cross reference, and their loading and
// saving. Created with the project and deleted with it.
#include "extlib/gorlen/poutable.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/wintypes.h"
#include <QHash>
#include <QString>
#include <memory>

class IHardwareQueryer;
class IInstructionQueryer;

class CDataManageCenter {
public:
    CDataManageCenter();
    virtual ~CDataManageCenter();

    // The project file path; GetProjectPath gives the project folder.
    void SetProjectPath(const QString& projectFilePath);
    QString GetProjectPath() const { return m_strProjectFolder; }
    QString GetProjectFilePath() const { return m_strProjectFile; }
    void SetModelName(const QString& name) { m_strModelName = name; }
    QString GetModelName() const { return m_strModelName; }
    // The model library and its hardware queryer (not owned).
    void SetHardwareFile(const QString& libraryPath, IHardwareQueryer* queryer);
    QString GetHardwareFile() const { return m_strHardwareFile; }
    IHardwareQueryer* GetHardwareQueryer() const { return m_pHardware; }
    // The model's queryers as the compiler takes them (not owned).
    void SetQueryer(IHardwareQueryer* hardware, IInstructionQueryer* instructions)
    {
        m_pHardware = hardware;
        m_pInstructions = instructions;
    }
    IInstructionQueryer* GetInstructionQueryer() const { return m_pInstructions; }
    // The model code of the bound model library (GetModuleIdentifier); 0 when unknown.
    void SetModelCode(int code) { m_nModelCode = code; }
    int GetModelCode() const { return m_nModelCode; }

    // Capability values of the model (signed 16-bit, 0 for a key the model lacks).
    int GetCapability(const QString& key) const { return m_capabilities.value(key, 0); }
    void SetCapability(const QString& key, int value) { m_capabilities.insert(key, qint16(value)); }
    void ClearCapabilities() { m_capabilities.clear(); }

    BOOL IsModified() const { return m_bModified; }
    void SetModifyFlag(BOOL flag) { m_bModified = flag ? TRUE : FALSE; }
    void SetModified(BOOL flag) { SetModifyFlag(flag); }

    tagSysBlockInfo* GetSysBlockInfoPtr() { return m_pSysBlock.get(); }
    CGVTList* GetGVTList() { return &m_gvt; }
    // The controller's special elements with their comments (filled from the model's list).
    CGVTList* GetSysElemList() { return &m_sysElems; }
    CCrossRefData* GetCrossRefData() { return &m_crossRef; }
    // The program table of a back-translation (made on first use); ReleasePOUTbl drops it.
    CPOUTable* GetPOuTable()
    {
        if (!m_pPouTable)
            m_pPouTable = std::make_unique<CPOUTable>();
        return m_pPouTable.get();
    }
    void ReleasePOUTbl() { m_pPouTable.reset(); }

    // Loads the project tables; an empty path leaves that table empty. A system block file
    // that cannot be read (damaged, truncated, too large, of a newer version) gives the model's
    // default record, keeps a copy of the refused bytes beside it ("<file>.bad", or ".bad.2",
    // ... when earlier copies of other bytes are there; one copy of the same bytes is enough;
    // KeptSysBlockCopy) and reports FALSE with
    // GetSysBlockRefused() set and the reason in GetSysBlockProblem().
    BOOL LoadAll(const QString& gvtPath, const QString& crossRefPath, const QString& sysBlockPath,
                 const QString& linkedPath);
    // Writes the system block (atomic) when it would read back (tagSysBlockInfo::GetStorableForm),
    // else writes nothing and says why; clears the modified flag on success.
    BOOL SaveAll(const QString& sysBlockPath, tagSysBlockProblem* problem = nullptr);
    static BOOL ReadSysBlock(const QString& path, tagSysBlockInfo& info, tagSysBlockProblem* problem = nullptr);
    static BOOL WriteSysBlock(const QString& path, const tagSysBlockInfo& info, tagSysBlockProblem* problem = nullptr);
    bool GetSysBlockRefused() const { return m_bSysBlockRefused; }
    const tagSysBlockProblem& GetSysBlockProblem() const { return m_sysBlockProblem; }
    // The copy of the refused file; empty when none could be made.
    const QString& KeptSysBlockCopy() const { return m_strSysBlockKept; }
    static constexpr int kMaxRefusedCopies = 999;
    // The system block of a new project or of a model change: the model's defaults.
    void ResetSysBlock();

private:
    QString m_strProjectFile;
    QString m_strProjectFolder;
    QString m_strModelName;
    QString m_strHardwareFile;
    IHardwareQueryer* m_pHardware = nullptr;
    IInstructionQueryer* m_pInstructions = nullptr;
    int m_nModelCode = 0;
    QHash<QString, qint16> m_capabilities;
    BOOL m_bModified = FALSE;
    bool m_bSysBlockRefused = false;
    tagSysBlockProblem m_sysBlockProblem;
    QString m_strSysBlockKept;
    // Keeps the bytes of a refused regular file in "<path>.bad[.n]": the earlier copy that holds
    // the same bytes, else a new copy under the first free name; the copy's path, empty if none
    // (nothing is copied from anything but a regular file).
    static QString KeepRefusedFile(const QString& path);
    std::unique_ptr<tagSysBlockInfo> m_pSysBlock;
    CGVTList m_gvt;
    CGVTList m_sysElems;
    CCrossRefData m_crossRef;
    std::unique_ptr<CPOUTable> m_pPouTable;
    QByteArray m_linked;
};
