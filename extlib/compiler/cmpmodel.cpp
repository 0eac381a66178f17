/*
 * Answers questions about a controller model from two caches, one of instruction descriptions and
 * one of element ranges, filled by Find and Range on first use under m_lock, misses included.
 * Attach empties both and reads the program limits and memory sizes at once. Load runs the same
 * lookups over the known names and letters, drops the queryers and sets m_complete, after which
 * the caches are read without a lock. The two free functions need only a description: they match
 * the operands given to those described, and g_BlockPins builds on the result of
 * g_OperandDescriptions.
 */
#include "extlib/compiler/cmpmodel.h"
#include <algorithm>

namespace {
// Load copies the ranges of these letters only, so after it Range answers false for letters not
// listed here.
const char* const kLetters[] = {"X", "Y", "M", "S", "T", "C", "D", "SM", "SD", "LM", "V", "Z", "R", "W"};
// A limit missing here is not read from the hardware, and Limit then answers with its default, or
// 0.
const char* const kLimitKeys[] = {"MaxSubProgPar", "MaxCallDepth", "MaxForDepth", "MaxProgLbl"};
}

QVector<int> g_OperandDescriptions(const tagInsDesc& desc, int given)
{
    const int described = int(desc.kinds.size());
    QVector<int> out;
    if (given >= described) {
        // With nothing described, min(i, -1) gives -1 for each operand.
        for (int i = 0; i < given; ++i)
            out << std::min(i, described - 1);
        return out;
    }
    QVector<bool> skipped(described, false);
    int omit = described - given;
    // Goes backwards so that the last optional operands are dropped first. Three described with
    // the middle one optional and two given: omit is 1, description 1 is skipped and the result is
    // 0, 2.
    for (int d = described - 1; d >= 0 && omit > 0; --d)
        if (d < desc.optional.size() && desc.optional[d]) {
            skipped[d] = true;
            --omit;
        }
    for (int d = 0; d < described && out.size() < given; ++d)
        if (!skipped[d])
            out << d;
    while (out.size() < given)
        out << described - 1;  // fewer optional ones than missing: the count check refuses it
    return out;
}

void g_BlockPins(const tagInsDesc& desc, int given, QList<unsigned>& pins, QStringList& names)
{
    pins.clear();
    names.clear();
    const QVector<int> of = g_OperandDescriptions(desc, given);
    for (int i = 0; i < given; ++i) {
        const int d = of.value(i, -1);
        const unsigned io = d >= 0 && d < desc.io.size() ? unsigned(desc.io[d]) : 0u;
        // Directions other than 0, 1 and 2 are drawn as inputs, as is an operand without a
        // description.
        pins << (io <= 2 ? io : 0u);
        const QString name = d >= 0 ? desc.names.value(d).trimmed() : QString();
        names << (name.isEmpty() ? QStringLiteral("IN%1").arg(i + 1) : name);
    }
}

void CModelTables::Attach(IInstructionQueryer* instructions, IHardwareQueryer* hardware)
{
    QMutexLocker lock(&m_lock);
    m_complete = false;
    m_ins = instructions;
    m_hw = hardware;
    // The cache owns the descriptions, so pointers that Find returned before must not be used
    // after this.
    m_descs.Clear();
    m_ranges.Clear();
    lock.unlock();
    LoadHardware(hardware);
}

void CModelTables::Load(IInstructionQueryer* instructions, IHardwareQueryer* hardware)
{
    Attach(instructions, hardware);
    QStringList names;
    if (instructions)
        instructions->GetInstructionNames(names);
    // The result is dropped: the call is made for the cache entry it leaves behind.
    for (const QString& n : names)
        Find(n);
    for (const char* letters : kLetters) {
        tagElemRange r;
        Range(QString::fromLatin1(letters), r);
    }
    QMutexLocker lock(&m_lock);
    m_ins = nullptr;
    m_hw = nullptr;
    // Set last, when the caches are full, because from here on Find and Range skip the lock.
    m_complete = true;
}

void CModelTables::LoadHardware(IHardwareQueryer* hw)
{
    // Everything is reset first, so a null queryer leaves the defaults and not the values of the
    // model before.
    m_limits.clear();
    m_interrupts.clear();
    m_memory = tagDataBlockInfo();
    m_maxSub = 64;
    m_maxInt = 0;
    m_hasInterruptMap = false;
    m_modelName.clear();
    if (!hw)
        return;
    for (const char* key : kLimitKeys) {
        int v = 0;
        if (hw->GetProgLimit(QString::fromLatin1(key), v))
            m_limits.insert(QString::fromLatin1(key), v);
    }
    hw->GetDataBlockInfo(m_memory);
    m_maxSub = hw->GetMaxSubroutineCount();
    m_maxInt = hw->GetMaxIntRoutineCount();
    m_hasInterruptMap = hw->GetInterruptMap(m_interrupts);
    m_modelName = hw->GetModelName();
}

int CModelTables::Limit(const QString& key) const
{
    static const QHash<QString, int> defaults{{QStringLiteral("MaxSubProgPar"), 16},
                                              {QStringLiteral("MaxCallDepth"), 6},
                                              {QStringLiteral("MaxForDepth"), 5},
                                              {QStringLiteral("MaxProgLbl"), 128}};
    return m_limits.value(key, defaults.value(key, 0));
}

std::unique_ptr<tagInsDesc> CModelTables::Describe(const QString& descName) const
{
    if (!m_ins)
        return {};
    auto d = std::make_unique<tagInsDesc>();
    d->info.strName = descName;
    int elemType = 9999;
    // elemType starts at 9999, and if it is still 9999 after the check the instruction counts as
    // unknown.
    if (!m_ins->GetInstructionInfo(d->info) || !m_ins->CheckInstruction(descName, elemType) || elemType == 9999)
        return {};
    const QString path = QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/") + d->info.strDescName + QStringLiteral("/operand");
    m_ins->GetOperandTypes(path, d->kinds, d->indexKinds);
    m_ins->GetOperandTypesEx(path, d->dataTypes, d->io, &d->optional);
    QStringList descriptions;
    m_ins->GetOperandTexts(path, descriptions, d->names);
    for (int i = 0; i < d->kinds.size(); ++i) {
        int maxKn = 0, minKn = 0;
        DWORD dt = 0;
        if (!m_ins->GetOperandKnLimits(d->info.strDescName, i, maxKn, minKn, dt))
            maxKn = minKn = 0;
        d->knMax << maxKn;
        d->knMin << minKn;
        // An operand without an optional flag counts as required.
        if (i >= d->optional.size() || !d->optional[i])
            ++d->required;
    }
    d->most = int(d->kinds.size()) + d->info.nMoreOperands;
    return d;
}

namespace {
// True when g_QueryerDescriptionForm would give the word back as it is.
bool IsDescriptionForm(const QString& word)
{
    // Tested first because front() and back() need a non-empty word.
    if (word.isEmpty() || word.front().isSpace() || word.back().isSpace())
        return false;
    return std::none_of(word.begin(), word.end(),
                        [](QChar c) { return c == u'=' || c == u'<' || c == u'>' || (c.unicode() >= 0x80 || c.isLower()); });
}
}  // namespace

const tagInsDesc* CModelTables::Find(const QString& word) const
{
    if (m_complete) {
        // A word already in its description form (as the checks pass them) is looked up as it
        // stands, without making the form.
        const auto* d = IsDescriptionForm(word) ? m_descs.Find(word) : m_descs.Find(g_QueryerDescriptionForm(word));
        return d ? d->get() : nullptr;
    }
    const QString key = g_QueryerDescriptionForm(word);
    QMutexLocker lock(&m_lock);
    if (const auto* known = m_descs.Find(key))
        return known->get();
    if (!m_ins)
        return nullptr;
    std::shared_ptr<tagInsDesc> d(Describe(key).release());
    // A null result is stored too, so a word the model lacks is asked for once.
    m_descs[key] = d;
    // Both names share one description, so either lookup gives the same pointer.
    if (d && d->info.strDescName != key)
        m_descs[d->info.strDescName] = d;
    return d.get();
}

bool CModelTables::Range(const QString& letters, tagElemRange& range) const
{
    if (m_complete) {
        const tagElemRange* r = m_ranges.Find(letters);
        if (!r)
            return false;
        range = *r;
        return range.last >= range.first;
    }
    QMutexLocker lock(&m_lock);
    const tagElemRange* known = m_ranges.Find(letters);
    if (!known) {
        if (!m_hw)
            return false;
        tagElemRange r;
        if (!m_hw->GetElemRange(letters, 8, r.first, r.last, r.base))
            r = tagElemRange{0, -1, 10};
        known = m_ranges.TryEmplace(letters, r).first;
    }
    range = *known;
    return range.last >= range.first;
}

bool CModelTables::InRange(const QString& letters, qint64 number, qint64 count) const
{
    tagElemRange r;
    // Both ends are inclusive: with a range of 0 to 7, number 6 and count 2 end at 7 and pass,
    // while count 3 ends at 8 and fails.
    return Range(letters, r) && number >= r.first && number + count - 1 <= r.last;
}

int CModelTables::NumberBase(const QString& letters) const
{
    tagElemRange r;
    // Letters without a range count in decimal.
    return Range(letters, r) && r.base == 8 ? 8 : 10;
}
