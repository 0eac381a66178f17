#pragma once
// What the checks need of a controller model, taken from its queryers: instruction
// descriptions by mnemonic, element ranges, program limits and memory sizes. The verifiers of
// the editors fill it lazily from the queryers; a compile takes a complete copy on the thread
// that starts it, so that its worker never touches the queryers.
#include "extlib/queryer/queryer.h"
#include "platform/core/texthash.h"
#include <QHash>
#include <QMutex>
#include <QString>
#include <atomic>
#include <map>
#include <memory>

struct tagInsDesc {
    tagInstructionInfo info;           // strName: the description form
    QList<DWORD> kinds, indexKinds;    // per operand: accepted kinds, kinds that take an index
    QList<DWORD> dataTypes, io, optional;
    QStringList names;                 // per operand: its name ("CamTable"), a block's pin
    QList<int> knMax, knMin;           // per operand, 0 = no limit
    int required = 0;                  // operands that must be given
    int most = 0;                      // operands that may be given
};

// The description each of `given` operands follows: in order, further ones repeating the
// last description; when fewer are given than described, the optional operands left out are
// the last ones before the required operand that follows them (`ASC "AB" D0`: the text, then
// the destination). -1 where the instruction describes no operand.
QVector<int> g_OperandDescriptions(const tagInsDesc& desc, int given);
// The pins of the function block an application instruction with `given` operands is drawn as
// (CLDData::IsBlockInstruction): each operand's direction (0 in, 1 out, 2 both) and name.
void g_BlockPins(const tagInsDesc& desc, int given, QList<unsigned>& pins, QStringList& names);

struct tagElemRange {
    int first = 0;
    int last = -1;
    int base = 10;
};

class CModelTables {
public:
    CModelTables() = default;
    CModelTables(const CModelTables&) = delete;
    CModelTables& operator=(const CModelTables&) = delete;

    // Borrows the queryers and answers from them on demand (they must outlive the tables).
    void Attach(IInstructionQueryer* instructions, IHardwareQueryer* hardware);
    // Copies everything at once and keeps no queryer.
    void Load(IInstructionQueryer* instructions, IHardwareQueryer* hardware);

    // The description of a mnemonic in any of its forms; null when the model has none.
    const tagInsDesc* Find(const QString& word) const;
    bool Range(const QString& letters, tagElemRange& range) const;
    bool InRange(const QString& letters, qint64 number, qint64 count = 1) const;
    int NumberBase(const QString& letters) const;

    // Program limits (ProgLimit) with their defaults, memory sizes (GcmCapability) and the
    // interrupts the model has.
    int Limit(const QString& key) const;
    const tagDataBlockInfo& Memory() const { return m_memory; }
    int MaxSubroutines() const { return m_maxSub; }
    int MaxInterrupts() const { return m_maxInt; }
    const std::map<int, QString>& Interrupts() const { return m_interrupts; }
    bool HasInterruptMap() const { return m_hasInterruptMap; }
    QString ModelName() const { return m_modelName; }

private:
    std::unique_ptr<tagInsDesc> Describe(const QString& descName) const;
    void LoadHardware(IHardwareQueryer* hardware);

    IInstructionQueryer* m_ins = nullptr;
    IHardwareQueryer* m_hw = nullptr;
    mutable QMutex m_lock;
    // Loaded whole: nothing is added any more, so lookups need no lock.
    std::atomic<bool> m_complete{false};
    mutable CTextMap<std::shared_ptr<tagInsDesc>> m_descs;  // by description form; null: none
    mutable CTextMap<tagElemRange> m_ranges;                // by letters; last < first: none
    QHash<QString, int> m_limits;
    tagDataBlockInfo m_memory;
    int m_maxSub = 64;
    int m_maxInt = 0;
    std::map<int, QString> m_interrupts;
    bool m_hasInterruptMap = false;
    QString m_modelName;
};
