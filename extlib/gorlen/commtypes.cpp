/*
 * Parses and prints element addresses and values, and builds on that the maps, the watch buffer
 * and the force table that hold elements. CSoftAddrMap owns its records under a key of data type
 * and address, and the other two classes store through it or use its keys. In CMonitElemBuffer a
 * reader takes the element list with its version, reads the values and hands them back with that
 * version; a list changed in between makes the values be refused. CForceTable keeps its slot
 * counts in step by recounting after every change. Only the watch buffer takes a lock.
 */
#include "extlib/gorlen/commtypes.h"
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <cstring>
#include <bit>

namespace {
const QRegularExpression& AddrPattern()
{
    // Compiled once, on first use. Groups: 1 digit count, 2 area, 3 index, 4 bit number. Six index
    // digits at most, so toInt cannot overflow.
    static const QRegularExpression re(QStringLiteral("^(?:K([1-8]))?(SM|SD|TV|CV|X|Y|M|S|T|C|D|R|W)([0-9]{1,6})(?:\\.([0-9]{1,2}))?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}


}

// ---------------------------------------------------------------------------------------------
// CElemAddr

const char* CElemAddr::AreaName(Area a)
{
    // Indexed by the enum value, so the order must match Area; Parse also searches this list to
    // find an area by name.
    static const char* const names[AreaCount] = {"", "X", "Y", "M", "S", "T", "C", "SM", "D", "SD", "R", "W", "TV", "CV"};
    return a > None && a < AreaCount ? names[a] : "";
}

// TV and CV are left out: they are the word values of timers and counters, while T and C are the
// contacts.
bool CElemAddr::IsBitArea(Area a)
{
    return a == X || a == Y || a == M || a == S || a == T || a == C || a == SM;
}

// Byte and unknown types count as one register. The 0 for BOOL is used in slot counts and size
// comparisons.
int CElemAddr::WordCount(int dataType)
{
    switch (dataType) {
    case emGCMDataBool: return 0;
    case emGCMDataDWord:
    case emGCMDataDInt:
    case emGCMDataReal: return 2;
    default: return 1;
    }
}

// out is written only on success. The data type matters as much as the text: "D100" fails as BOOL,
// and "T5" becomes T or TV.
bool CElemAddr::Parse(const QString& text, int dataType, CElemAddr& out)
{
    const auto m = AddrPattern().match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const int digits = m.capturedLength(1) > 0 ? m.captured(1).toInt() : 0;
    const QString name = m.captured(2).toUpper();
    Area a = None;
    for (int i = X; i < AreaCount; ++i)
        if (name == QLatin1String(AreaName(static_cast<Area>(i))))
            a = static_cast<Area>(i);
    CElemAddr r;
    // K4Y0 as INT is 16 bits against 16 and passes; K5Y0 needs 20 and passes only with a 32-bit
    // type.
    if (digits > 0) {
        // A group counts contacts of a bit area; it is read as a number at least as wide.
        if (!IsBitArea(a) || dataType == emGCMDataBool || m.capturedLength(4) > 0 ||
            4 * digits > 16 * WordCount(dataType))
            return false;
        r.digits = digits;
    } else if (a == T && dataType != emGCMDataBool) {
        // Read as a number, T5 means the timer's current value, so it gets the area TV and is no
        // longer a bit.
        a = TV;
    } else if (a == C && dataType != emGCMDataBool) {
        a = CV;
    }
    r.area = a;
    r.index = m.captured(3).toInt();
    if (m.capturedLength(4) > 0) {
        // Only registers have addressable bits.
        if (IsBitArea(a))
            return false;
        r.bit = m.captured(4).toInt();
        // The pattern lets two digits through, so 16 to 99 must be refused here.
        if (r.bit > 15)
            return false;
    } else if (dataType == emGCMDataBool && !IsBitArea(a)) {
        return false;  // a register read as one bit needs its bit number
    }
    out = r;
    return true;
}

// TV and CV are printed as T and C, so parsing the text again gives the same address only with a
// non-BOOL data type. X and Y numbers are printed in decimal.
QString CElemAddr::ToText() const
{
    QString t = digits > 0 ? QStringLiteral("K%1").arg(digits) : QString();
    t += area == TV ? QStringLiteral("T") : area == CV ? QStringLiteral("C") : QString::fromLatin1(AreaName(area));
    t += QString::number(index);
    if (bit >= 0)
        t += QLatin1Char('.') + QString::number(bit);
    return t;
}

// ---------------------------------------------------------------------------------------------
// CElemValue

bool CElemValue::FromText(int dataType, const QString& text, std::uint32_t& raw)
{
    // raw is set only when the text is accepted; a failed conversion leaves the caller's value
    // alone.
    const QString t = text.trimmed();
    bool ok = false;
    switch (dataType) {
    case emGCMDataBool: {
        const QString u = t.toUpper();
        if (u == QLatin1String("ON") || u == QLatin1String("1") || u == QLatin1String("TRUE")) {
            raw = 1;
            return true;
        }
        if (u == QLatin1String("OFF") || u == QLatin1String("0") || u == QLatin1String("FALSE")) {
            raw = 0;
            return true;
        }
        return false;
    }
    case emGCMDataInt:
    case emGCMDataWord: {
        const qlonglong v = t.toLongLong(&ok);
        // WORD also takes negative numbers down to -32768 and stores their bit pattern: -1 becomes
        // 0xFFFF, which ToText prints as 65535.
        const qlonglong lo = -32768, hi = dataType == emGCMDataInt ? 32767 : 65535;
        if (!ok || v < lo || v > hi)
            return false;
        // The cast to 16 bits keeps the upper half of raw zero for negative numbers too.
        raw = static_cast<std::uint16_t>(v);
        return true;
    }
    case emGCMDataDInt:
    case emGCMDataDWord: {
        // Parsed in 64 bits so that both -2147483648 and 4294967295 fit before the range check.
        const qlonglong v = t.toLongLong(&ok);
        const qlonglong lo = -2147483648LL, hi = dataType == emGCMDataDInt ? 2147483647LL : 4294967295LL;
        if (!ok || v < lo || v > hi)
            return false;
        raw = static_cast<std::uint32_t>(v);
        return true;
    }
    case emGCMDataReal: {
        const float f = t.toFloat(&ok);
        if (!ok)
            return false;
        // Keeps the bits of the float, not its rounded value: 1.0 becomes 0x3F800000.
        raw = std::bit_cast<std::uint32_t>(f);
        return true;
    }
    case emGCMDataByte: {
        const int v = t.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return false;
        raw = static_cast<std::uint32_t>(v);
        return true;
    }
    default: return false;
    }
}

// The type alone decides how the bits are read: 0xFFFF is -1 as INT and 65535 as WORD. The 16-bit
// types ignore the upper half, and unknown types print as INT.
QString CElemValue::ToText(int dataType, std::uint32_t raw)
{
    switch (dataType) {
    case emGCMDataBool: return raw ? QStringLiteral("ON") : QStringLiteral("OFF");
    case emGCMDataInt: return QString::number(static_cast<std::int16_t>(raw & 0xFFFF));
    case emGCMDataWord: return QString::number(raw & 0xFFFF);
    case emGCMDataDInt: return QString::number(static_cast<std::int32_t>(raw));
    case emGCMDataDWord: return QString::number(raw);
    case emGCMDataReal: return QString::number(std::bit_cast<float>(raw), 'g', 7);
    case emGCMDataByte: return QString::number(raw & 0xFF);
    default: return QString::number(static_cast<std::int16_t>(raw & 0xFFFF));
    }
}

// From base 8 to 10, "X17" becomes "X15" (8 + 7). "X18" has no octal reading and comes back
// unchanged. The text is not trimmed, so surrounding blanks also leave it unconverted.
QString g_ConvertXYAddrBase(const QString& addr, int fromBase, int toBase)
{
    static const QRegularExpression re(QStringLiteral("^([Kk][1-8])?([XYxy])([0-9]{1,7})$"));
    const auto m = re.match(addr);
    if (!m.hasMatch() || fromBase == toBase)
        return addr;
    bool ok = false;
    const qlonglong n = m.captured(3).toLongLong(&ok, fromBase);
    if (!ok)
        return addr;
    return m.captured(1).toUpper() + m.captured(2).toUpper() + QString::number(n, toBase);
}

// ---------------------------------------------------------------------------------------------
// CSoftAddrMap

QString CSoftAddrMap::MakeKey(int dataType, const QString& addr)
{
    // One address can be held once per data type, since the type is part of the key. The address
    // is taken as spelled: "d100" and "D100" give different keys.
    return QString(QChar(static_cast<char16_t>(dataType & 0xFFFF))) + addr;
}

// The record must come from new and must not be deleted by the caller afterwards.
void CSoftAddrMap::SetAt(const QString& key, tagSoftAddr* rec)
{
    m_items[key].reset(rec);
}

void CSoftAddrMap::SetAt(const QString& key, const tagSoftAddr& rec)
{
    // The copy is made before the old record is freed, so rec may be the very record stored under
    // this key.
    m_items[key] = std::make_unique<tagSoftAddr>(rec);
}

void CSoftAddrMap::AddElem(const tagSoftAddr& rec)
{
    SetAt(MakeKey(rec.nDataType, rec.strAddr), rec);
}

// On a miss rec is set to null, not left as it was.
bool CSoftAddrMap::Lookup(const QString& key, tagSoftAddr*& rec) const
{
    rec = Find(key);
    return rec != nullptr;
}

// The map keeps ownership; the pointer is valid until its entry is replaced or removed.
tagSoftAddr* CSoftAddrMap::Find(const QString& key) const
{
    auto it = m_items.find(key);
    return it == m_items.end() ? nullptr : it->second.get();
}

bool CSoftAddrMap::RemoveKey(const QString& key)
{
    return m_items.erase(key) != 0;
}

// A deep copy under the same keys. The caller owns the new map and must delete it.
CSoftAddrMap* CSoftAddrMap::Clone() const
{
    auto* c = new CSoftAddrMap;
    for (const auto& [k, v] : m_items)
        c->SetAt(k, *v);
    return c;
}

// Works into a second map because old and new keys overlap: octal X10 becomes X8 while octal X12
// becomes X10, which would replace a record not yet converted. Call it once only, as a second pass
// would turn X15 into X13.
void CSoftAddrMap::OctToDec()
{
    Items out;
    for (auto& [key, rec] : m_items) {
        QString newKey = key;
        const QString conv = g_ConvertXYAddrBase(rec->strAddr, 8, 10);
        if (conv != rec->strAddr) {
            // Must be tested before strAddr changes, as it compares with the old address. Entries
            // under a caller's own key keep that key.
            if (key == MakeKey(rec->nDataType, rec->strAddr))
                newKey = MakeKey(rec->nDataType, conv);
            rec->strAddr = conv;
        }
        out[newKey] = std::move(rec);
    }
    m_items.swap(out);
}

// ---------------------------------------------------------------------------------------------
// CMonitElemBuffer

// Versions are unique across buffers: the library recognises a registered list by the buffer
// and its version, and a new buffer at the address of an old one must not pass for it.
std::uint32_t CMonitElemBuffer::NextVersion()
{
    // Atomic because each buffer locks only its own mutex, while this counter is shared by all.
    static std::atomic<std::uint32_t> s_next{0};
    return ++s_next;
}

// The new version makes values still on their way for the old list be refused by SetElemValues.
BOOL CMonitElemBuffer::ClearBuffer()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_forced.RemoveAll();
    m_version = NextVersion();
    return TRUE;
}

BOOL CMonitElemBuffer::WriteMonitBuf(const CSoftAddrMap* map, int)
{
    if (!map)
        return FALSE;
    QMutexLocker lock(&m_mutex);
    bool changed = false;
    // A set of the known keys, so that adding many elements does not search the whole list for
    // each one.
    QSet<QString> keys;
    keys.reserve(m_entries.size() + map->GetCount());
    for (const Entry& e : m_entries)
        keys.insert(e.key);
    for (const auto& [key, rec] : map->GetItems()) {
        if (keys.contains(key))
            continue;
        keys.insert(key);
        Entry e{key, *rec};
        // A new element starts as unread; a value the caller's record carries must not pass for
        // one from the controller.
        e.rec.strValue.clear();
        e.rec.bValueRead = 0;
        m_entries.push_back(std::move(e));
        changed = true;
    }
    // Adding only known elements keeps the version, so a read already under way stays usable.
    if (changed)
        m_version = NextVersion();
    return TRUE;
}

// Adds to the map without emptying it: entries under other keys remain.
BOOL CMonitElemBuffer::ReadMonitBuf(CSoftAddrMap* map) const
{
    if (!map)
        return FALSE;
    QMutexLocker lock(&m_mutex);
    for (const Entry& e : m_entries)
        map->SetAt(e.key, e.rec);
    return TRUE;
}

int CMonitElemBuffer::GetCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

// List and version are copied under one lock, so they belong together. The order of the list is
// the order SetElemValues expects.
QVector<tagSoftAddr> CMonitElemBuffer::GetElemList(std::uint32_t* version) const
{
    QMutexLocker lock(&m_mutex);
    QVector<tagSoftAddr> out;
    out.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        out.push_back(e.rec);
    if (version)
        *version = m_version;
    return out;
}

std::uint32_t CMonitElemBuffer::GetVersion() const
{
    QMutexLocker lock(&m_mutex);
    return m_version;
}

bool CMonitElemBuffer::SetElemValues(std::uint32_t version, const QVector<QString>& values, const QVector<int>& valid)
{
    QMutexLocker lock(&m_mutex);
    // Values are matched by position, so a changed list or a wrong length refuses the whole set
    // before any entry is touched.
    if (version != m_version || values.size() != m_entries.size() || valid.size() != m_entries.size())
        return false;
    for (int i = 0; i < m_entries.size(); ++i) {
        // An element that could not be read loses its old value instead of showing a stale one.
        m_entries[i].rec.strValue = valid[i] ? values[i] : QString();
        m_entries[i].rec.bValueRead = valid[i] ? 1 : 0;
    }
    return true;
}

// Useful after the list was rebuilt, when WriteMonitBuf has blanked the values. Entries never read
// are skipped, so they cannot erase a value already here.
void CMonitElemBuffer::KeepValuesOf(const CSoftAddrMap& values)
{
    QMutexLocker lock(&m_mutex);
    for (Entry& e : m_entries)
        if (const tagSoftAddr* v = values.Find(e.key); v && v->bValueRead) {
            e.rec.strValue = v->strValue;
            e.rec.bValueRead = v->bValueRead;
        }
}

// Replaces the earlier set completely. Records are copied one by one because the map class cannot
// be copied.
void CMonitElemBuffer::SetForcedValues(const CSoftAddrMap& forced)
{
    QMutexLocker lock(&m_mutex);
    m_forced.RemoveAll();
    for (const auto& [k, v] : forced.GetItems())
        m_forced.SetAt(k, *v);
}

BOOL CMonitElemBuffer::ReadForcedBuf(CSoftAddrMap* map) const
{
    if (!map)
        return FALSE;
    QMutexLocker lock(&m_mutex);
    for (const auto& [k, v] : m_forced.GetItems())
        map->SetAt(k, *v);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CForceTable

void CForceTable::InitForceTable(const CSoftAddrMap& map)
{
    // The table is emptied first, so the argument must not be this table's own map.
    m_map.RemoveAll();
    for (const auto& [k, v] : map.GetItems())
        m_map.AddElem(*v);
    Recount();
}

// Does not check the limits; that is CanForce's part, asked beforehand. Adding a known element
// replaces its record, hence the full recount instead of an addition.
void CForceTable::AddForceAddr(const tagSoftAddr& rec)
{
    m_map.AddElem(rec);
    Recount();
}

// Only the same type and spelling removes the entry: D100 stored as INT stays when D100 is given
// as WORD.
void CForceTable::RemoveForceAddr(const tagSoftAddr& rec)
{
    m_map.RemoveKey(CSoftAddrMap::MakeKey(rec.nDataType, rec.strAddr));
    Recount();
}

void CForceTable::ClearAll()
{
    m_map.RemoveAll();
    m_bits = m_words = 0;
}

// Bits take a bit slot; registers and bit groups count by their data type, so a DINT adds 2. An
// address that does not parse stays in the map but counts nothing.
void CForceTable::Recount()
{
    m_bits = m_words = 0;
    for (const auto& [k, v] : m_map.GetItems()) {
        CElemAddr a;
        if (!CElemAddr::Parse(v->strAddr, v->nDataType, a))
            continue;
        if (a.IsBit())
            ++m_bits;
        else
            m_words += CElemAddr::WordCount(v->nDataType);
    }
}

int CForceTable::GetIncreaseCount(const QString& addr, int dataType) const
{
    CElemAddr a;
    if (!CElemAddr::Parse(addr, dataType, a))
        return 0;
    if (m_map.Find(CSoftAddrMap::MakeKey(dataType, addr)))
        return 0;
    return a.IsBit() ? 1 : CElemAddr::WordCount(dataType);
}

// SM and SD are never forceable. With 15 register slots used, a DINT would need 17 of 16 and is
// refused, while an INT still fits. An element already forced adds 0, so its value can be changed
// even when the table is full.
BOOL CForceTable::CanForce(const QString& addr, int dataType) const
{
    CElemAddr a;
    if (!CElemAddr::Parse(addr, dataType, a) || a.area == CElemAddr::SM || a.area == CElemAddr::SD)
        return FALSE;
    const int inc = GetIncreaseCount(addr, dataType);
    if (a.IsBit())
        return m_bits + inc <= kMaxForcedBits;
    return m_words + inc <= kMaxForcedWords;
}

BOOL CForceTable::CanUnforce(const QString& addr, int dataType) const
{
    return m_map.Find(CSoftAddrMap::MakeKey(dataType, addr)) != nullptr;
}

// Tries the exact key first, then compares areas and positions to find forced elements that
// overlap the one asked for. value stays untouched when the answer is emNotForced.
int CForceTable::GetForcedResult(const QString& addr, int dataType, QString& value) const
{
    if (const tagSoftAddr* r = m_map.Find(CSoftAddrMap::MakeKey(dataType, addr))) {
        value = r->strValue;
        return emForced;
    }
    CElemAddr asked;
    if (!CElemAddr::Parse(addr, dataType, asked))
        return emNotForced;
    const int askedWords = CElemAddr::WordCount(dataType);
    // Only noted during the loop: a later entry may still cover the asked register itself, and
    // that answer takes precedence.
    bool bitsInside = false;
    for (const auto& [k, v] : m_map.GetItems()) {
        CElemAddr f;
        if (!CElemAddr::Parse(v->strAddr, v->nDataType, f) || f.area != asked.area)
            continue;
        const int fWords = CElemAddr::WordCount(v->nDataType);
        std::uint32_t raw = 0;
        const bool haveRaw = CElemValue::FromText(v->nDataType, v->strValue, raw);
        if (f.bit < 0 && asked.bit < 0 && !asked.IsBit()) {
            // Register against register: same start and size, or one inside a 32-bit element.
            if (f.index == asked.index && fWords == askedWords) {
                // The bits are printed in the asked type: a WORD forced to 65535 and asked as INT
                // gives -1.
                value = haveRaw ? CElemValue::ToText(dataType, raw) : v->strValue;
                return emForced;
            }
            if (fWords == 2 && askedWords == 1 && (asked.index == f.index || asked.index == f.index + 1)) {
                // The low word is at the lower address. A DINT forced to 65536 at D100 gives 0 for
                // D100 and 1 for D101.
                const std::uint32_t part = asked.index == f.index ? (raw & 0xFFFF) : (raw >> 16);
                value = haveRaw ? CElemValue::ToText(dataType, part) : QString();
                return emInForcedDWord;
            }
        } else if (asked.bit >= 0 && f.bit < 0 && !f.IsBit()) {
            // A bit of a forced register.
            const int word = asked.index - f.index;
            if (word >= 0 && word < std::max(fWords, 1)) {
                // Asked D101.3 with D100 forced as a DWORD to 524288 (0x00080000): word is 1, the
                // upper half is 8, and bit 3 gives ON.
                const std::uint32_t w = word == 0 ? (raw & 0xFFFF) : (raw >> 16);
                value = haveRaw ? CElemValue::ToText(emGCMDataBool, (w >> asked.bit) & 1) : QString();
                return emInForcedWord;
            }
        } else if (asked.bit < 0 && f.bit >= 0 && !asked.IsBit()) {
            // A 32-bit element asked at D100 covers D100 and D101, so a forced D101.5 counts as
            // inside.
            if (f.index >= asked.index && f.index < asked.index + askedWords)
                bitsInside = true;
        }
    }
    if (bitsInside) {
        // Some forced bits do not determine the whole number, so no value is given.
        value.clear();
        return emBitsForced;
    }
    return emNotForced;
}
