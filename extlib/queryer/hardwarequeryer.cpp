// The hardware queryer: the model's element ranges, limits, interrupts, run information and
// capability values, read once from its HARDWAREDEF description into lookup tables.
#include "extlib/queryer/queryer.h"
#include "extlib/queryer/queryerimpl.h"
#include "extlib/queryer/xmlutil.h"

#include <QHash>
#include <QSet>

namespace {

// An inclusive range of element indexes. The default last of -1 lies below first, so an unfilled
// range is empty.
struct ElemRange {
    int first = 0;
    int last = -1;
    int base = 10;
};

// One entry of IntTable. Entries that are not in use are stored too, because GetDefaultIntPriority
// and the fallback for m_maxInt count them, while GetInterruptMap leaves them out.
struct Interrupt {
    bool inUse = false;
    int priority = 0;
    QString name;
};

// Splits "SD400" into "SD" and 400; false when the text is not letters followed by digits.
bool SplitAddress(const QString& address, QString& letters, qint64& number)
{
    const QString a = address.trimmed().toUpper();
    qsizetype i = 0;
    while (i < a.size() && a[i].isLetter())
        ++i;
    // Needs at least one letter and one to nine digits. The limit keeps the number at 999999999 or
    // below, so toLongLong cannot overflow. The outputs stay untouched on every false return.
    if (i == 0 || i == a.size() || a.size() - i > 9)
        return false;
    for (qsizetype k = i; k < a.size(); ++k)
        if (!a[k].isDigit())
            return false;
    letters = a.left(i);
    number = a.mid(i).toLongLong();
    return true;
}

// Gives the different spellings of one address a single hash key: " sd0400 " becomes "SD400". Text
// that does not split, such as "D", is only trimmed and upper-cased. Load and the lookups must
// both use this form, or stored addresses would not be found.
QString CanonicalAddress(const QString& address)
{
    QString letters;
    qint64 number = 0;
    if (!SplitAddress(address, letters, number))
        return address.trimmed().toUpper();
    return letters + QString::number(number);
}

// "ID_17" -> 17 for a prefix "ID_"; -1 when the name does not have the form.
int NumberAfter(const char* name, const char* prefix)
{
    const QString n = QString::fromUtf8(name);
    const QString p = QString::fromLatin1(prefix);
    if (!n.startsWith(p))
        return -1;
    bool ok = false;
    const int v = n.mid(p.size()).toInt(&ok);
    // Text after the prefix that is not a number, as in "ID_" or "ID_x", also gives -1, which the
    // callers skip.
    return ok ? v : -1;
}

// Load fills the tables once and the query methods afterwards only read them. An instance must
// come from new, since Release deletes it.
class CHardwareQueryer final : public IHardwareQueryer {
public:
    // Fails only when the text does not parse or the root element is missing; a missing section
    // just leaves its table empty or its value at the fallback.
    bool Load(const QString& xml, int language, QString& error)
    {
        pugi::xml_document doc;
        if (!g_ParseXml(doc, xml, &error))
            return false;
        const pugi::xml_node root = doc.child("HARDWAREDEF");
        if (!root) {
            error = QStringLiteral("not a hardware description (no HARDWAREDEF)");
            return false;
        }
        m_language = language;
        // Must run before the text fields below are read, because they are copied out of the
        // document as they stand at that moment. The document itself is gone when Load returns.
        g_ResolveTextIds(root, language);

        m_modelName = XmlText(root.child("ModuleName"));
        m_cpuVersion = XmlText(root.child("CPUVersion"));
        m_sysTable = XmlText(root.child("SysElemTable"));
        const pugi::xml_node cap = root.child("GcmCapability");
        m_dataBlock.dwUcdCapability = DWORD(XmlInt(cap.child("UcdCapability")));
        m_dataBlock.dwSbkCapability = DWORD(XmlInt(cap.child("SbkCapability")));
        m_dataBlock.dwDbkCapability = DWORD(XmlInt(cap.child("DbkCapability")));
        m_dataBlock.dwDbkWordCount = DWORD(XmlInt(cap.child("DbkWordCount")));
        m_dataBlock.dwPouCapability = DWORD(XmlInt(cap.child("PouCapability")));
        m_dataBlock.dwDbsCapability = DWORD(XmlInt(cap.child("DbsCapability")));
        m_dataBlock.dwGvtCapability = DWORD(XmlInt(cap.child("GvtCapability")));

        for (pugi::xml_node e : root.child("SoftElement").children()) {
            ElemRange r;
            r.first = XmlInt(e.child("StartAddr"));
            r.last = XmlInt(e.child("EndAddr"), -1);
            r.base = XmlInt(e.child("NumberSystem"), 10);
            // An EndAddr that falls back to -1 fails this test for a start of 0 or more, so the
            // element is left out and later reported as unknown instead of as an empty range.
            if (r.last >= r.first)
                m_ranges.insert(XmlName(e).toUpper(), r);
        }
        const pugi::xml_node limits = root.child("ProgLimit");
        // The fallback of 64 applies to GetMaxSubroutineCount only. With no MaxSubProg element,
        // GetProgLimit still returns FALSE for that key.
        m_maxSub = XmlInt(limits.child("MaxSubProg"), 64);
        // Limit names keep their case, unlike element letters, so GetProgLimit needs the exact
        // spelling.
        for (pugi::xml_node e : limits.children())
            m_limits.insert(XmlName(e), XmlInt(e));
        for (pugi::xml_node e : root.child("ReadOnlyElement").children())
            m_readOnly.insert(CanonicalAddress(XmlName(e)));
        for (pugi::xml_node e : root.child("SpecRegisterRange").children())
            m_formats.insert(CanonicalAddress(XmlName(e)), {XmlInt(e.child("Min")), XmlInt(e.child("Max"))});

        const pugi::xml_node ints = root.child("IntTable");
        for (pugi::xml_node e : ints.children("Int")) {
            const int id = e.attribute("id").as_int(-1);
            // Drops entries without a usable id, which read as -1. The upper bound also keeps the
            // array built by GetDefaultIntPriority at 4096 bytes or less.
            if (id < 0 || id > 4095)
                continue;
            Interrupt in;
            in.inUse = XmlInt(e.child("InUse")) != 0;
            in.priority = XmlInt(e.child("Priority"));
            in.name = Text(e.child("Description"));
            // A repeated id replaces the earlier entry.
            m_interrupts[id] = in;
        }
        // Without an explicit limit, the count of distinct accepted ids is used, whether or not
        // they are in use.
        m_maxInt = XmlInt(limits.child("MaxIntRoutine"), int(m_interrupts.size()));

        const pugi::xml_node run = root.child("GcmRunInfoCode");
        // Run errors carry two texts, a description and a level, so they are read here and not
        // through ReadCodes.
        for (pugi::xml_node e : run.child("RunError").children()) {
            const int code = NumberAfter(e.name(), "ID_");
            if (code >= 0)
                m_runErrors.insert(code, {Text(e.child("desc")), XmlText(e.child("level"))});
        }
        ReadCodes(run.child("RunState"), "State_", m_runStates);
        ReadCodes(run.child("BatteryState"), "State_", m_batteryStates);
        ReadCodes(run.child("ExpModType"), "Type_", m_expTypes);
        ReadCodes(run.child("CommModType"), "Type_", m_commTypes);
        ReadCodes(run.child("InverterFault"), "Fault_", m_inverterFaults);

        for (pugi::xml_node e : root.child("ModCharacter").children()) {
            const int i = tagModCharacter::IndexOf(XmlName(e));
            if (i < 0)
                continue;
            // Values are narrowed to signed 16 bits, so 65535 is stored as -1. SupportedGuide
            // alone keeps 32 bits. Text that is not a number becomes 0, and keys outside Keys()
            // were skipped above.
            const qint64 v = XmlText(e).trimmed().toLongLong();
            m_modChar.values[size_t(i)] = XmlName(e) == QLatin1String("SupportedGuide") ? qint32(v) : qint32(qint16(v));
        }
        return true;
    }

    BOOL GetInverterFaultText(int code, QString& text, QString& text2) override
    {
        auto it = m_inverterFaults.constFind(code);
        if (it == m_inverterFaults.constEnd())
            return FALSE;
        text = *it;
        // The table holds one text per fault, so the second output is always emptied on success.
        text2.clear();
        return TRUE;
    }
    BOOL GetExpModuleTypeName(int type, QString& name) override { return Find(m_expTypes, type, name); }
    BOOL GetCommModuleTypeName(int type, QString& name) override { return Find(m_commTypes, type, name); }
    BOOL GetBatteryStateText(int state, QString& text) override { return Find(m_batteryStates, state, text); }
    BOOL GetRunErrorText(int code, QString& text, QString& level) override
    {
        auto it = m_runErrors.constFind(code);
        if (it == m_runErrors.constEnd())
            return FALSE;
        text = it->first;
        level = it->second;
        return TRUE;
    }
    BOOL GetRunStateText(int state, QString& text) override { return Find(m_runStates, state, text); }
    BOOL GetCPUVersion(QString& version) override
    {
        // The output is assigned even when the result is FALSE, so a caller's earlier text is
        // replaced by an empty one.
        version = m_cpuVersion;
        return !m_cpuVersion.isEmpty();
    }
    BOOL GetSysElemTableName(QString& name) override
    {
        name = m_sysTable;
        return !m_sysTable.isEmpty();
    }
    int GetMaxSubroutineCount() override { return m_maxSub; }
    BOOL GetDataBlockInfo(tagDataBlockInfo& info) override
    {
        info = m_dataBlock;
        return TRUE;
    }
    int GetMaxIntRoutineCount() override { return m_maxInt; }
    BOOL GetProgLimit(const QString& key, int& value) override
    {
        auto it = m_limits.constFind(key);
        if (it == m_limits.constEnd())
            return FALSE;
        value = it.value();
        return TRUE;
    }
    BOOL GetInterruptMap(std::map<int, QString>& map) override
    {
        // The caller's old entries are dropped first. FALSE means that no interrupt is in use,
        // even if the table lists some.
        map.clear();
        for (const auto& [id, in] : m_interrupts)
            if (in.inUse)
                map[id] = in.name;
        return !map.empty();
    }
    BOOL IsReservedElem(const QString& address) override { return m_readOnly.contains(CanonicalAddress(address)); }
    BOOL GetElemFormat(const QString& address, int& min, int& max) override
    {
        auto it = m_formats.constFind(CanonicalAddress(address));
        if (it == m_formats.constEnd())
            return FALSE;
        // The pair was stored as minimum, then maximum.
        min = it->first;
        max = it->second;
        return TRUE;
    }
    // The unnamed int argument has no effect on the answer. The outputs change only when the
    // letters are known.
    BOOL GetElemRange(const QString& letters, int, int& first, int& last, int& numberBase) override
    {
        auto it = FindRange(letters);
        if (!it)
            return FALSE;
        first = it->first;
        last = it->last;
        numberBase = it->base;
        return TRUE;
    }
    BOOL GetModCharacter(tagModCharacter& rec) override
    {
        rec = m_modChar;
        return TRUE;
    }
    void Release() override { delete this; }
    BOOL IsElemIndexValid(const QString& letters, int index) override
    {
        const ElemRange* r = FindRange(letters);
        // Both ends are valid: with a range of 0 to 7999, index 7999 passes and 8000 does not.
        // Unknown letters give FALSE, and the null test must come first because r is dereferenced
        // after it.
        return r && index >= r->first && index <= r->last;
    }
    // Builds a byte array indexed by interrupt id, holding 1 for a nonzero priority and 0
    // otherwise.
    BOOL GetDefaultIntPriority(QByteArray& priorities) override
    {
        priorities.clear();
        if (m_interrupts.empty())
            return FALSE;
        // The map is sorted by id, so its last key is the largest. Ids 0, 3 and 10 give 11 bytes,
        // and the gaps between them stay 0.
        priorities.fill(0, m_interrupts.rbegin()->first + 1);
        for (const auto& [id, in] : m_interrupts)
            priorities[id] = in.priority ? 1 : 0;
        return TRUE;
    }
    QString GetModelName() override { return m_modelName; }

private:
    // Returns a pointer into m_ranges, or null. It stays valid because nothing changes the hash
    // after Load.
    const ElemRange* FindRange(const QString& letters) const
    {
        // Most callers pass upper-case letters; only the others pay for the conversion.
        auto it = m_ranges.constFind(letters);
        if (it == m_ranges.constEnd())
            it = m_ranges.constFind(letters.trimmed().toUpper());
        return it == m_ranges.constEnd() ? nullptr : &*it;
    }

    // A text field (numeric text ids were resolved when the description was read).
    static QString Text(const pugi::xml_node& n) { return XmlText(n); }

    // Takes the code from the element name and the text from its content, so with prefix "Fault_"
    // an element Fault_12 fills entry 12. Names of another form are skipped, and a repeated code
    // keeps the last text.
    void ReadCodes(const pugi::xml_node& section, const char* prefix, QHash<int, QString>& out) const
    {
        for (pugi::xml_node e : section.children()) {
            const int code = NumberAfter(e.name(), prefix);
            if (code >= 0)
                out.insert(code, Text(e));
        }
    }

    // Shared lookup for the tables with one text per code. An unknown code leaves the caller's
    // text as it was.
    static BOOL Find(const QHash<int, QString>& table, int code, QString& text)
    {
        auto it = table.constFind(code);
        if (it == table.constEnd())
            return FALSE;
        text = *it;
        return TRUE;
    }

    int m_language = 2052;
    QString m_modelName, m_cpuVersion, m_sysTable;
    tagDataBlockInfo m_dataBlock;
    // Keys are upper-case letters, which FindRange relies on for its second try.
    QHash<QString, ElemRange> m_ranges;
    int m_maxSub = 64;
    QHash<QString, int> m_limits;
    int m_maxInt = 0;
    QSet<QString> m_readOnly;
    QHash<QString, std::pair<int, int>> m_formats;
    // An ordered map, because GetDefaultIntPriority reads the largest id from its end.
    std::map<int, Interrupt> m_interrupts;
    QHash<int, std::pair<QString, QString>> m_runErrors;
    QHash<int, QString> m_runStates, m_batteryStates, m_expTypes, m_commTypes, m_inverterFaults;
    tagModCharacter m_modChar;
};

} // namespace

// The caller owns the result and ends it with Release. If Load fails, the half-filled object is
// released here and null is returned.
IHardwareQueryer* g_MakeHardwareQueryer(const QString& xml, int language, QString& error)
{
    auto* q = new CHardwareQueryer;
    if (!q->Load(xml, language, error)) {
        q->Release();
        return nullptr;
    }
    return q;
}

// A key's position here is its slot in values. Load and Value both find the slot through IndexOf,
// so inserting or moving a key shifts the slots for any code that indexes values directly.
const QStringList& tagModCharacter::Keys()
{
    // The one ordered key list of the capability record; every model description lists its
    // ModCharacter values in this order.
    static const QStringList keys = {
        "FilterMode", "SaveAreaMode", "BatterySupport", "SpecModSupport", "IntPriSupport",
        "CommModalSupport", "MDIConfigSupport", "SelfHasCom2", "CommCount", "EthernetSurport",
        "CanOnMain", "MaxModalCount", "FreeHighLowByte", "Support485Modal", "GraphicMonitor",
        "LimitY0Y1High", "DBCompress", "NeedSolidity", "UploadForbid", "InOutOnline",
        "MenuEVCUPRG", "SupportVarn", "ModListSupport", "CryptSupport", "FormatForbid",
        "EmrbusSupport", "DispBatteryInfo", "ModbusASC", "Comm0SupportModbusM", "Com0SupportCPPP",
        "DBSSupport", "SupportCanOpenModal", "CanopenDIPSwitch", "EthernetDIPSwitch", "CamNumSupport",
        "CamModelSuppert", "MotionSupport", "OnlySupportSlave", "PulseOutputCount", "HighCounterCount",
        "AnalogOnMain", "RTCSupport", "PasswordSupport", "OnlineModifySupport", "ForceSupport",
        "SimulateSupport", "SFCSupport", "FloatSupport", "MaxPulseFreq", "ExtCommModalCount",
        "USBSupport", "SupportedGuide", "BatterySaveR", "SaveGroupNum", "InputPoint0to17",
    };
    return keys;
}

// Compares with exact case and returns -1 for an unknown key, which callers must test before
// indexing.
int tagModCharacter::IndexOf(QStringView key)
{
    const QStringList& keys = Keys();
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return i;
    return -1;
}

// An unknown key yields 0, which a caller cannot tell from a stored 0.
int tagModCharacter::Value(QStringView key) const
{
    const int i = IndexOf(key);
    return i < 0 ? 0 : values[size_t(i)];
}
