#pragma once
// The older CANopen sheet without widgets ("CANopen配置", NX40/NX46): its network page (the EDS
// catalogue, slaves by node id, Up/Down, error control), its symbol page (every mapped object with
// its D register, the reassignment from two start registers, the entry of the list into the global
// variable table) and OK. Every page edits one working copy of the record; OK writes it back only when
// every object has a register of its own, and Cancel leaves the caller's record as it was. Messages
// go through the prompt service with their string ids.
#include "extlib/fieldbus/canopenoldeds.h"

#include <QString>
#include <QStringList>
#include <vector>

class CGVTList;

// What the sheet needs around it: the controller model's D range, the project's global variable
// table and its file, the project's modified flag.
class IOldCanOpenEnv {
public:
    virtual ~IOldCanOpenEnv() = default;
    virtual bool DExists(int n) = 0;
    // Null when the project has no table.
    virtual CGVTList* GlobalTable() = 0;
    // Writes the table to its file; the path written for the message, empty when none.
    virtual bool SaveGlobalTable(QString& path) = 0;
    virtual void SetModified() = 0;
};

// "错误控制": one slave's error control.
class COldGuardingModel {
public:
    enum Field { noField = 0, heartbeat = 1053, guardTime = 1450, lifeFactor = 1054, consumerNode = 1591, consumerTime = 1592 };
    // capability: 1 heartbeat (1017h has a default), + 2 node guarding (100Ch has one).
    COldGuardingModel(const tagSLAVEINFO& slave, int capability);
    int Capability() const { return m_nCapability; }
    bool ModeEnabled(int mode) const { return mode == 0 || (m_nCapability & mode) != 0; }
    int& Mode() { return m_nMode; }
    bool HeartbeatEnabled() const { return m_nMode == 1; }
    bool GuardingEnabled() const { return m_nMode == 2; }
    QString strHeartbeat, strGuardTime, strLifeFactor, strConsumerNode, strConsumerTime;
    // Checks the fields (whatever the mode); a refused one is named and becomes FocusField().
    bool Check();
    // Check, then writes the fields and the mode into the slave.
    bool OnOK(tagSLAVEINFO& slave);
    Field FocusField() const { return m_focus; }

private:
    int m_nCapability;
    int m_nMode;
    Field m_focus = noField;
    long long m_hb = 0, m_guard = 0, m_factor = 0, m_node = 0, m_time = 0;   // as Check read them
};

class COldCanOpenSheetModel {
public:
    enum Page { networkPage = 0, mappingPage = 1, symbolPage = 2 };
    static constexpr int kRows = canopenold::kMaxNodeId;

    // importFolder: where imported EDS files go (the only folder whose files "删除" deletes).
    COldCanOpenSheetModel(CCommCanOpen& source, COldEdsCatalogue& catalogue, QString importFolder, IOldCanOpenEnv& env);

    CCommCanOpen& Data() { return m_data; }
    const CCommCanOpen& Data() const { return m_data; }
    const COldEdsCatalogue& Catalogue() const { return m_catalogue; }
    const CEdsFile* SlaveEds(const tagSLAVEINFO& slave) const;
    // The name of the slave's device (its EDS "ProductName", else the EDS file name); empty without
    // its EDS.
    QString SlaveName(const tagSLAVEINFO& slave) const;
    // How the catalogue lists a file: its name, and where another folder has a file of that name,
    // which folder (the import folder's, or the installed one).
    QString CatalogueLabel(const COldEdsCatalogue::Entry& entry) const;
    bool IsImported(const COldEdsCatalogue::Entry& entry) const;

    // The network page: rows 1..31 (index r - 1): node id, product name, supervision text. A slave
    // whose own file is missing (or describes another device now) is listed with that said.
    struct NetRow {
        QString strNode, strName, strSupervision;
    };
    std::vector<NetRow> NetworkRows() const;
    // "卖主", "描述", "作者", "键值" of an EDS: label and text, rows whose key is missing left out.
    static std::vector<std::pair<QString, QString>> EdsProperties(const CEdsFile& eds);
    // "==>": a slave of that EDS file (its path, or a name for the first file of it) under the
    // first free node id, keeping that very file; its node id, 0 when refused.
    int AddSlave(const QString& edsFile);
    // "Del", "Up", "Down" on row r: the row to select afterwards.
    int DeleteSlave(int row);
    int MoveUp(int row);
    int MoveDown(int row);
    // "导入": copies the file into the import folder and reads it (message 63347 on failure). It
    // asks before a file of the import folder is replaced and before a second file of a device
    // the catalogue has is added; it refuses to replace a file that configured slaves were made
    // from by one of another device. Every question comes before anything changes; the slaves
    // keep what they hold.
    bool ImportEds(const QString& path);
    // "删除" on a file (path or name, as AddSlave): after the question, removes the slaves made from
    // that very file, its entry and (in the import folder) the file.
    bool DeleteEds(const QString& edsFile);
    // A double click on row r: the error-control dialog's model, when the slave and its EDS exist.
    bool CanEditGuarding(int row) const;
    COldGuardingModel Guarding(int row) const;
    // Its OK (after the dialog's own check): the slave's fields, the supervision text, the
    // heartbeat numbering.
    bool ApplyGuarding(int row, COldGuardingModel& guarding);

    // The symbol page: one row per mapped object, send side first.
    struct SymbolRow {
        QString strNode, strKind, strName, strObject, strSize, strAddress;
    };
    std::vector<SymbolRow> SymbolRows() const;
    QString& TxStartText() { return m_strTxStart; }
    QString& RxStartText() { return m_strRxStart; }
    // A register typed into row r (1-based): "D" or "d", then digits and signs, a register of the
    // model. Refused with message 62703.
    bool SetRegisterText(int row, const QString& text);
    // "重设存取地址": the two starts (0..65535; one that is not is refused naming its field, and
    // nothing is asked), then after the question every object a new register.
    enum StartField { emNoStart, emTxStart, emRxStart };
    bool Reassign(StartField* refused = nullptr);
    // "生成全局变量": one variable per row; an address the table holds, or an address-less row whose
    // comment a variable without address has, updates that variable. The table is saved first; the
    // success message follows only a saved table.
    bool GenerateGlobals();

    // After a change to a slave's PDOs: in-use counts, registers (kept), heartbeat numbering, change
    // flags.
    void AfterPdoChange(tagSLAVEINFO& slave);

    // OK: true when the copy was written back; otherwise message 63345 and the row of the symbol
    // page to show.
    bool OnOK();
    int FailedRow() const { return m_nFailedRow; }

private:
    void Reassigned(bool keep);
    // The node ids of the slaves made from that file.
    std::vector<int> SlavesOf(const COldEdsCatalogue::Entry& entry) const;
    tagSLAVEPDO* SlotOfRow(int row, int& slot);

    CCommCanOpen& m_source;
    CCommCanOpen m_data;
    COldEdsCatalogue& m_catalogue;
    QString m_strImportFolder;
    IOldCanOpenEnv& m_env;
    QString m_strTxStart, m_strRxStart;
    int m_nFailedRow = 0;
};
