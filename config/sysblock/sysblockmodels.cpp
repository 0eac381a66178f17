/*
 * Holds the values of the system block pages as the user edits them, mostly as text, and moves
 * them between the pages and the binary record. A page model loads its fields from the record,
 * takes edits and defaults, checks them and stores them; its capabilities decide which fields
 * exist and which limits apply. The sheet model owns the pages and sets the order: a page is
 * loaded when first opened, and on OK the opened pages are checked before the first of them is
 * stored. Store relies on that check having passed.
 */
#include "config/sysblock/sysblockmodels.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "config/sysblock/commmodmodel.h"
#include "config/sysblock/intmdimodels.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/core/textnum.h"
#include "resources/quillet_ids.h"

using R = tagSysBlockInfo;

tagSysBlockCaps tagSysBlockCaps::From(const CDataManageCenter& dc)
{
    auto v = [&](const char* key) { return dc.GetCapability(QString::fromLatin1(key)); };
    tagSysBlockCaps c;
    c.saveAreaMode = v("SaveAreaMode");
    c.filterMode = v("FilterMode");
    c.batterySupport = v("BatterySupport");
    c.formatForbid = v("FormatForbid");
    c.inputPoint0to17 = v("InputPoint0to17");
    c.batterySaveR = v("BatterySaveR");
    c.saveGroupNum = v("SaveGroupNum");
    c.intPriSupport = v("IntPriSupport");
    c.commModalSupport = v("CommModalSupport");
    c.mdiConfigSupport = v("MDIConfigSupport");
    c.supportCanOpenModal = v("SupportCanOpenModal");
    // Without a queryer both tables stay empty. A query that fails has its table cleared, so that
    // no partly filled result is used.
    if (IHardwareQueryer* q = dc.GetHardwareQueryer()) {
        if (!q->GetInterruptMap(c.interrupts))
            c.interrupts.clear();
        if (!q->GetDefaultIntPriority(c.intDefaults))
            c.intDefaults.clear();
    }
    return c;
}

QString CSysBlockPageModel::GetCaption() const
{
    // The pages are named as the project tree names them.
    switch (GetKind()) {
    case emSaveArea: return g_LoadString(IDS_TREE_RETENTION);
    case emOutputTable: return g_LoadString(IDS_TREE_OUTPUT_TABLE);
    case emTimes: return g_LoadString(IDS_TREE_TIME_SETTINGS);
    case emInputFilter:
    case emInputFilter3:
    case emInputFilter4: return g_LoadString(IDS_TREE_INPUT_FILTERS);
    case emInputPoint: return g_LoadString(IDS_TREE_INPUT_POINTS);
    case emAdvanced: return g_LoadString(IDS_TREE_ADVANCED);
    case emIntPriority: return g_LoadString(IDS_TREE_INTERRUPT_PRIORITIES);
    case emInverters: return g_LoadString(IDS_TREE_INVERTER);
    case emCommModules: return g_LoadString(IDS_TREE_LEFT_MODULES);
    }
    return {};
}

bool g_ParsePageInt(const QString& text, qint64 lo, qint64 hi, qint64& out)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    // Trimmed text of more than 18 characters is refused whatever its value, and so is an empty
    // text. out is written on success alone; callers that ignore the result keep what they had put
    // there.
    if (!ok || t.size() > 18 || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

namespace {
// The result is false in every case, so a check can refuse with a single return statement. The
// details are dropped when the caller passes no place for them.
bool Refuse(tagPageRefusal* r, UINT id, const QString& text, int field)
{
    if (r)
        *r = tagPageRefusal{id, text, field};
    return false;
}

QString RangeText(qint64 lo, qint64 hi)
{
    return g_FormatString(62828, {QString::number(lo), QString::number(hi)});
}

// A message behind the name of the field it is about (the field's label as the page shows it).
QString Named(const QString& name, const QString& message)
{
    if (name.isEmpty())
        return message;
    // A name that ends in a full-width colon or a blank already separates itself from the message;
    // any other name gets a blank in between.
    return name.endsWith(u'：') || name.endsWith(u' ') ? name + message : name + u' ' + message;
}

// The number exchange of an edit: a text that is no number of the field's width is refused with
// the range of that width (the framework's message for such input), behind the field's name.
bool Exchange(const QString& text, qint64 lo, qint64 hi, int field, qint64& out, tagPageRefusal* r, const QString& name)
{
    if (g_ParsePageInt(text, lo, hi, out))
        return true;
    return Refuse(r, 62828, Named(name, RangeText(lo, hi)), field);
}

// atoi: blanks, optional sign, leading digits; no digits give 0.
qint64 LeadingInt(const QString& text) { return g_LeadingInteger(text); }
}  // namespace

// ---- retention ranges ------------------------------------------------------------------------

bool CSaveAreaModel::HasSecondGroup() const
{
    const int l = m_caps.saveAreaMode;
    return l == 2 || l == 5 || l == 7;
}

bool CSaveAreaModel::IsEnabled(int area, int group) const
{
    const int l = m_caps.saveAreaMode;
    // R can be edited in every layout. Layouts 1, 3, 4 and 6 otherwise offer just the first group
    // and no T: in layout 3 the first group of M is enabled, its second group and both groups of T
    // are not.
    if (area == R::emAreaR || !(l == 1 || l == 3 || l == 4 || l == 6))
        return true;
    return group == 0 && area != R::emAreaT;
}

int CSaveAreaModel::MaxLength(int field) const
{
    const int area = field / 4;
    return area == R::emAreaR || field == Field(R::emAreaM, 0, false) || field == Field(R::emAreaM, 0, true) ? 5 : 4;
}

CSaveAreaModel::Range CSaveAreaModel::UpDownRange(int area, int group) const
{
    if (area == R::emAreaR)
        return {0, 32767, 32768};
    const int l = m_caps.saveAreaMode;
    // M, S, D and T by layout groups; C has its own second group.
    struct Row { int m, s, d, c2lo, c2hi, t; };
    Row row;
    switch (l) {
    case 1: case 6: row = {2047, 1023, 7999, 0, 255, 255}; break;
    case 2: row = {1999, 991, 7999, 200, 255, 255}; break;
    case 3: row = {1023, 511, 3999, 0, 255, 255}; break;
    case 4: row = {1023, 1023, 4095, 0, 255, 255}; break;
    case 5: case 7: row = {10239, 4095, 7999, 200, 306, 511}; break;
    // An unknown layout gives an empty range for everything but R, which was answered above.
    default: return {0, 0, 0};
    }
    switch (area) {
    // Numbering starts at 0, so the count can be one more than the highest number: M up to 2047
    // allows 2048 elements.
    case R::emAreaM: return {0, row.m, row.m + 1};
    case R::emAreaS: return {0, row.s, row.s + 1};
    case R::emAreaD: return {0, row.d, row.d + 1};
    case R::emAreaT: return {0, row.t, row.t + 1};
    // The first group of C is the same in all known layouts. The second depends on the layout: 200
    // to 255 in layout 2 makes a count of at most 255 - 200 + 1 = 56.
    default: return group == 0 ? Range{0, 263, 264} : Range{row.c2lo, row.c2hi, row.c2hi - row.c2lo + 1};
    }
}

int CSaveAreaModel::MaxElement(int layout, int area, int group)
{
    // R has no row in the table below, so it must be answered before the lookup.
    if (area == R::emAreaR)
        return 32767;
    // Layouts 1..7 then any other value; -1 where the layout does not check the range.
    static const int table[5][2][8] = {
        /* M */ {{2047, 1999, 1023, 1023, 10239, 2047, 2047, 1023}, {-1, 1999, -1, 1999, 10239, -1, 2047, 1999}},
        /* S */ {{1023, 991, 511, 1023, 4095, 1023, 1023, 511}, {-1, 991, -1, -1, 4095, -1, 1023, 991}},
        /* C */ {{263, 199, 263, 263, 199, 263, 199, 199}, {-1, 255, -1, -1, 306, -1, 260, 255}},
        /* T */ {{-1, 255, -1, -1, 511, -1, 255, 255}, {-1, 255, -1, -1, 511, 255, 255, 255}},
        /* D */ {{7999, 7999, 7999, 4095, 7999, 7999, 7999, 7999}, {-1, 7999, -1, -1, 7999, -1, 7999, 7999}},
    };
    // Layout 1 uses column 0 and layout 7 column 6; any number outside 1 to 7 falls into the last
    // column. Layout 5 with C in the second group reads column 4, which is 306.
    const int col = layout >= 1 && layout <= 7 ? layout - 1 : 7;
    // The area number is used directly as the row, so the table's order M, S, C, T, D has to match
    // the area constants.
    return table[area][group][col];
}

void CSaveAreaModel::Clear(int area, int group)
{
    // In the layouts with a second group that of C begins at 200, so its cleared start is 200
    // instead of 0. The count of 0 is what makes the range empty.
    SetText(Field(area, group, false), area == R::emAreaC && group == 1 ? QStringLiteral("200") : QStringLiteral("0"));
    SetText(Field(area, group, true), QStringLiteral("0"));
}

void CSaveAreaModel::Load(const tagSysBlockInfo& record)
{
    // Fields that the layout does not load, such as T and the second groups in layout 1, keep this
    // "0" and so still pass as numbers in Check.
    m_text.fill(QStringLiteral("0"));
    auto load = [&](int area, int group) {
        // The M to T fields are exchanged as signed 16-bit numbers, R as 32-bit.
        const std::uint16_t s = record.GetRetentionStart(area, group), c = record.GetRetentionCount(area, group);
        // A stored 40000 appears as -25536 for M to T and as 40000 for R. Check turns the negative
        // form back into 40000 before it compares, so such a value is refused as out of range.
        SetText(Field(area, group, false), QString::number(area == R::emAreaR ? int(s) : int(std::int16_t(s))));
        SetText(Field(area, group, true), QString::number(area == R::emAreaR ? int(c) : int(std::int16_t(c))));
    };
    for (int area : {R::emAreaM, R::emAreaS, R::emAreaC, R::emAreaD})
        load(area, 0);
    if (HasSecondGroup()) {
        for (int area : {R::emAreaM, R::emAreaS, R::emAreaC, R::emAreaD})
            load(area, 1);
        load(R::emAreaT, 0);
        load(R::emAreaT, 1);
    }
    load(R::emAreaR, 0);
    load(R::emAreaR, 1);
}

void CSaveAreaModel::Defaults()
{
    const int l = m_caps.saveAreaMode;
    // There are no defaults for other layouts; the fields keep their texts.
    if (l < 1 || l > 7)
        return;
    // The defaults are worked out in a scratch record and read from there, so the project's record
    // is not touched before OK.
    tagSysBlockInfo defaults;
    defaults.ApplyModelDefaults(l, 0);
    for (int area = 0; area < R::emAreaCount; ++area)
        for (int g = 0; g < 2; ++g) {
            SetText(Field(area, g, false), QString::number(defaults.GetRetentionStart(area, g)));
            SetText(Field(area, g, true), QString::number(defaults.GetRetentionCount(area, g)));
        }
}

bool CSaveAreaModel::Check(tagPageRefusal* refusal) const
{
    const int layout = m_caps.saveAreaMode;
    // Every field must be a number of its width first.
    static const struct { int area; const char* prefix; } order[] = {
        {R::emAreaM, "M:"}, {R::emAreaS, "S:"}, {R::emAreaD, "D:"}, {R::emAreaC, "C:"}, {R::emAreaT, "T:"}, {R::emAreaR, "R:"}};
    // The field as the page shows it: its element, group and column.
    const auto name = [](int f) {
        const int area = f / 4, group = f / 2 % 2;
        QString prefix;
        for (const auto& o : order)
            if (o.area == area)
                prefix = QString::fromLatin1(o.prefix);
        return prefix + g_DialogText(group == 0 ? QStringLiteral("第一组") : QStringLiteral("第二组")) + QStringLiteral(", ") +
               g_DialogText(f % 2 ? QStringLiteral("保存元件的数目") : QStringLiteral("保存元件的起始位置")) + QStringLiteral(": ");
    };
    // All fields are turned into numbers before the first range is compared, because the range and
    // total checks below read several of them. Text that is no number in any field is thus
    // reported ahead of a wrong range.
    qint64 v[nFields];
    for (int f = 0; f < nFields; ++f) {
        const bool r = f / 4 == R::emAreaR;
        if (!Exchange(m_text[size_t(f)], r ? INT32_MIN : INT16_MIN, r ? INT32_MAX : INT16_MAX, f, v[f], refusal, name(f)))
            return false;
    }
    for (const auto& o : order)
        for (int g = 0; g < 2; ++g) {
            // A limit of -1 means that the layout does not use this group, and its fields are
            // passed over: in layout 1 this holds for T and for the second groups.
            const int max = MaxElement(layout, o.area, g);
            if (max < 0)
                continue;
            const int fs = Field(o.area, g, false), fc = Field(o.area, g, true);
            // R is compared at its own width, the others as unsigned 16-bit numbers.
            const qint64 start = o.area == R::emAreaR ? qint64(quint32(v[fs])) : qint64(quint16(v[fs]));
            const qint64 count = o.area == R::emAreaR ? qint64(quint32(v[fc])) : qint64(quint16(v[fc]));
            const int lo = LowestStart(o.area, g);
            // Each range is named by its field, as the number check above names it.
            if (start < lo || start > max)
                return Refuse(refusal, 62828, Named(name(fs), RangeText(lo, max)), fs);
            // Compared with the whole range first, regardless of the start: from 200 to 255 a
            // count above 56 is refused here.
            if (count > max - lo + 1)
                return Refuse(refusal, 62828, Named(name(fc), RangeText(0, max - lo + 1)), fc);
            // The last element must not pass the limit. With a limit of 1023 and a start of 1000,
            // a count of 24 ends at 1023 and passes, while 25 is refused with 24 as the largest
            // count. A count of 0 passes for any valid start.
            if (start + count - 1 > max)
                return Refuse(refusal, 62737, Named(name(fc), g_FormatString(62737, {QString::number(max - start + 1)})), fc);
        }
    // Totals of group 1.
    auto count = [&](int area) { return qint64(quint16(v[Field(area, 0, true)])); };
    // M, S and C take one bit per element towards the total; C also counts in words below.
    const qint64 bits = count(R::emAreaM) + count(R::emAreaS) + count(R::emAreaC);
    qint64 words = count(R::emAreaD) + qint64(quint32(v[Field(R::emAreaR, 0, true)]));
    const qint64 cStart = quint16(v[Field(R::emAreaC, 0, false)]);
    // C0 to C199 cost one word each and those from C200 on two: a start of 198 with a count of 4
    // gives 1 + 1 + 2 + 2 = 6 words. The range check above keeps the loop short.
    for (qint64 c = cStart; c < cStart + count(R::emAreaC); ++c)
        words += c <= 199 ? 1 : 2;
    if (layout == 1 || layout == 3 || layout == 4) {
        // A total belongs to no single field, so the refusal carries field -1 and the page leaves
        // the focus alone.
        if (bits > 320)
            return Refuse(refusal, 62829, g_FormatString(62829, {QStringLiteral("320")}), -1);
        if (words > 180)
            return Refuse(refusal, 62830, g_FormatString(62830, {QStringLiteral("180")}), -1);
    } else if (layout == 6) {
        // Layout 6 has one common limit: the bits are turned into words, rounded down, so 31 bits
        // add 1 word. The message names both the limit and the total reached.
        const qint64 total = words + bits / 16;
        if (total > 2000)
            return Refuse(refusal, 64188, g_FormatString(64188, {QStringLiteral("2000"), QString::number(total)}), -1);
    }
    return true;
}

void CSaveAreaModel::Store(tagSysBlockInfo& record) const
{
    auto store = [&](int area, int group) {
        // The numbers start at 0 in case a text does not parse; after a passed Check they all do.
        // The casts keep the low 16 bits, which undoes the signed form made in Load.
        qint64 s = 0, c = 0;
        g_ParsePageInt(m_text[size_t(Field(area, group, false))], INT32_MIN, INT32_MAX, s);
        g_ParsePageInt(m_text[size_t(Field(area, group, true))], INT32_MIN, INT32_MAX, c);
        record.SetRetention(area, group, std::uint16_t(s), std::uint16_t(c));
    };
    for (int area : {R::emAreaM, R::emAreaS, R::emAreaC, R::emAreaD})
        store(area, 0);
    // Writes exactly the groups that Load reads. In a layout without a second group the record
    // keeps what it holds for T and for the second groups of M, S, C and D.
    if (HasSecondGroup()) {
        for (int area : {R::emAreaM, R::emAreaS, R::emAreaC, R::emAreaD})
            store(area, 1);
        store(R::emAreaT, 0);
        store(R::emAreaT, 1);
    }
    store(R::emAreaR, 0);
    store(R::emAreaR, 1);
}

// ---- output table ----------------------------------------------------------------------------

void COutputTableModel::SetMark(int row, int col, bool on)
{
    // The first column is the highest bit: column 0 sets 0x80 and column 7 sets 0x01. The column
    // must lie between 0 and 7.
    const std::uint8_t bit = std::uint8_t(0x80 >> col);
    m_rows[size_t(row)] = on ? (m_rows[size_t(row)] | bit) : (m_rows[size_t(row)] & ~bit);
}

bool COutputTableModel::IsRowVisible(int row) const
{
    switch (m_caps.saveGroupNum) {
    // Mode 1 leaves rows 0 to 7, which are Y0 to Y77, and mode 3 leaves rows 0 to 3, which are Y0
    // to Y37. Other modes show all 16 rows.
    case 1: return row < 8;
    case 3: return row < 4;
    default: return true;
    }
}

UINT COutputTableModel::GetExplanationId() const
{
    switch (m_state) {
    case 0: return 62794;
    case 1: return 62795;
    case 2: return 62796;
    default: return 0;
    }
}

QString COutputTableModel::OutputName(int row, int col)
{
    // The octal name is put together from decimal digits: row 3, column 5 gives 35, and row 9,
    // column 2 gives 100 + 10 + 2, so Y112.
    return QStringLiteral("Y%1").arg(row < 8 ? row * 10 + col : 100 + (row - 8) * 10 + col);
}

void COutputTableModel::Load(const tagSysBlockInfo& record)
{
    const std::uint16_t state = record.GetU16(R::nOutputState);
    // A stored state above 2 becomes -1, for which there is neither a choice to check nor an
    // explanation.
    m_state = state <= 2 ? int(state) : -1;
    m_rows.fill(0);
    // The marks have a meaning in state 2 only; in other states the rows start empty, whatever
    // bytes the record holds.
    if (m_state == 2)
        for (int r = 0; r < 16; ++r)
            m_rows[size_t(r)] = record.GetU8(R::OutputRowOffset(r));
}

void COutputTableModel::Store(tagSysBlockInfo& record) const
{
    // Anything but 0 and 1 is written as 2, the unknown state -1 included.
    const int state = m_state == 0 || m_state == 1 ? m_state : 2;
    record.SetU16(R::nOutputState, std::uint16_t(state));
    // Outside state 2 the rows are written as 0, so marks made before the choice was changed do
    // not reach the record.
    for (int r = 0; r < 16; ++r)
        record.SetU8(R::OutputRowOffset(r), state == 2 ? m_rows[size_t(r)] : 0);
}

// ---- times -----------------------------------------------------------------------------------

void CSettingTimeModel::Load(const tagSysBlockInfo& record)
{
    m_text[emWatchdog] = QString::number(record.GetU16(R::nWatchdog));
    m_text[emConstScan] = QString::number(record.GetU16(R::nConstScan));
    m_text[emPowerLoss] = QString::number(record.GetU16(R::nPowerLoss));
}

void CSettingTimeModel::Defaults()
{
    m_text[emConstScan] = QStringLiteral("0");
    m_text[emWatchdog] = QStringLiteral("200");
    // Without battery support the time is neither checked nor stored, so it gets no default
    // either.
    if (m_caps.batterySupport)
        m_text[emPowerLoss] = QStringLiteral("10");
}

bool CSettingTimeModel::Check(tagPageRefusal* refusal) const
{
    qint64 v[emFieldCount] = {};
    // Indexed by field number, so the order has to follow the field constants.
    static const char* const labels[] = {"看门狗定时设置：", "恒定扫描时间设置：", "失电检测时间设置："};
    const auto exchange = [&](int f) {
        const auto [lo, hi] = Range(f);
        return Exchange(m_text[size_t(f)], lo, hi, f, v[f], refusal, g_DialogText(QString::fromUtf8(labels[f])));
    };
    if (!exchange(emWatchdog) || !exchange(emConstScan))
        return false;
    // The power-loss time is hidden; it is checked only where the page writes it.
    if (m_caps.batterySupport && !exchange(emPowerLoss))
        return false;
    const qint64 watchdog = v[emWatchdog], scan = v[emConstScan];
    // Equal times are accepted: with a watchdog of 200 a scan time of 200 passes and 201 is
    // refused. The refusal points at the scan time, not at the watchdog.
    if (scan > watchdog)
        return Refuse(refusal, 62698, g_LoadString(62698), emConstScan);
    return true;
}

void CSettingTimeModel::Store(tagSysBlockInfo& record) const
{
    qint64 v = 0;
    // The three limits in this method are written out as numbers apart from Range, and a value
    // outside them is silently not stored. A change to Range has to be repeated here.
    if (m_caps.batterySupport && g_ParsePageInt(m_text[emPowerLoss], 10, 100, v))
        record.SetU16(R::nPowerLoss, std::uint16_t(v));
    if (g_ParsePageInt(m_text[emWatchdog], 100, 1000, v))
        record.SetU16(R::nWatchdog, std::uint16_t(v));
    if (g_ParsePageInt(m_text[emConstScan], 0, 1000, v))
        record.SetU16(R::nConstScan, std::uint16_t(v));
}

// ---- input filters ---------------------------------------------------------------------------

CInputFilterModel::CInputFilterModel(const tagSysBlockCaps& caps) : CSysBlockPageModel(caps), m_kind(KindFor(caps.filterMode)) {}

CSysBlockPageModel::Kind CInputFilterModel::KindFor(int filterMode)
{
    // The result decides for the model's whole life whether the page has eight single inputs or
    // the group constants; any mode not named here gives the groups.
    if (filterMode == 100 || filterMode == 101)
        return emInputFilter3;
    if (filterMode == 103 || filterMode == 105)
        return emInputFilter4;
    return emInputFilter;
}

QStringList CInputFilterModel::GroupListEntries() const
{
    QStringList e = {"0", "2", "4", "8", "16", "32", "64"};
    if (GroupLayout() == 3)
        e << "128" << "256" << "512";
    return e;
}

void CInputFilterModel::Load(const tagSysBlockInfo& record)
{
    for (int i = 0; i < 8; ++i)
        m_inputs[size_t(i)] = QString::number(record.GetFilterTime(i));
    m_groups[0] = QString::number(record.GetU8(R::nFilterGroup1));
    m_groups[1] = QString::number(record.GetU8(R::nFilterGroup2));
    if (GroupUsesList()) {
        // The list selects its first entry that begins with the stored text.
        const QStringList entries = GroupListEntries();
        // Group layout 1 has two lists, otherwise only the first group is matched. The match goes
        // by prefix: a stored 8 finds "8", a stored 1 finds "16", and a stored 10 finds nothing
        // and leaves the text empty, which Check refuses until an entry is chosen.
        for (int g = 0; g < (GroupLayout() == 1 ? 2 : 1); ++g) {
            QString chosen;
            for (const QString& e : entries)
                if (e.startsWith(m_groups[size_t(g)])) {
                    chosen = e;
                    break;
                }
            m_groups[size_t(g)] = chosen;
        }
    }
}

void CInputFilterModel::Defaults()
{
    // Single inputs all get the same default, 8 or 0 by kind. The group defaults below set the
    // second group just in layouts 1 and 4, where it is stored.
    if (m_kind != emInputFilter) {
        m_inputs.fill(m_kind == emInputFilter3 ? QStringLiteral("8") : QStringLiteral("0"));
        return;
    }
    switch (GroupLayout()) {
    case 1: m_groups = {QStringLiteral("8"), QStringLiteral("8")}; break;
    case 2: m_groups[0] = QStringLiteral("10"); break;
    case 3: m_groups[0] = QStringLiteral("8"); break;
    case 4: m_groups = {QStringLiteral("10"), QStringLiteral("10")}; break;
    default: break;
    }
}

bool CInputFilterModel::Check(tagPageRefusal* refusal) const
{
    auto checkValue = [&](const QString& text, qint64 max, int field) {
        // An empty text has to be caught first, because it would be read as 0 below and pass.
        if (text.trimmed().isEmpty())
            return Refuse(refusal, 62991, g_LoadString(62991), field);
        // The unsigned comparison covers both ends at once: -1 becomes a huge number and is
        // refused like one above the maximum.
        if (quint64(LeadingInt(text)) > quint64(max))
            return Refuse(refusal, 62828, RangeText(0, max), field);
        return true;
    };
    if (m_kind != emInputFilter) {
        for (int i = 0; i < 8; ++i)
            if (!checkValue(m_inputs[size_t(i)], InputMaximum(), i))
                return false;
        return true;
    }
    switch (GroupLayout()) {
    // In these layouts the constants come from a list, so it is enough that an entry is chosen.
    case 1:
    case 3:
        for (int g = 0; g < (GroupLayout() == 1 ? 2 : 1); ++g)
            if (m_groups[size_t(g)].isEmpty())
                return Refuse(refusal, 62991, g_LoadString(62991), nGroupField + g);
        return true;
    case 2: return checkValue(m_groups[0], 60, nGroupField);
    // The second group is looked at only after the first has passed, so one refusal is reported at
    // a time.
    case 4: return checkValue(m_groups[0], 60, nGroupField) && checkValue(m_groups[1], 60, nGroupField + 1);
    default: return true;
    }
}

void CInputFilterModel::Store(tagSysBlockInfo& record) const
{
    if (m_kind != emInputFilter) {
        for (int i = 0; i < 8; ++i)
            record.SetFilterTime(i, std::uint16_t(LeadingInt(m_inputs[size_t(i)])));
        return;
    }
    // The record keeps a group constant in one byte: larger list values are kept at 255.
    auto byte = [](const QString& t) { return std::uint8_t(std::clamp<qint64>(LeadingInt(t), 0, 255)); };
    switch (GroupLayout()) {
    case 1:
    case 4:
        record.SetU8(R::nFilterGroup1, byte(m_groups[0]));
        record.SetU8(R::nFilterGroup2, byte(m_groups[1]));
        break;
    case 2:
    case 3:
        // These layouts have a single group; the byte of the second is cleared rather than left
        // with an old value.
        record.SetU8(R::nFilterGroup1, byte(m_groups[0]));
        record.SetU8(R::nFilterGroup2, 0);
        break;
    default: break;
    }
}

// ---- input point -----------------------------------------------------------------------------

QStringList CInputPointModel::Entries() const
{
    QStringList e;
    if (m_caps.inputPoint0to17) {
        // Names are octal: i = 10 gives 10 / 8 = 1 and 10 % 8 = 2, so X12. The position in this
        // list is also the bit number in the record's word, so entries must not be reordered.
        for (int i = 0; i < 16; ++i)
            e << QStringLiteral("X%1%2").arg(i / 8).arg(i % 8);
    } else {
        for (int i = 0; i < 6; ++i)
            e << QStringLiteral("X3%1").arg(i);
    }
    return e;
}

void CInputPointModel::Load(const tagSysBlockInfo& record)
{
    const std::uint16_t word = record.GetU16(R::nRunInputWord);
    // No bit set means that no input is chosen, which the page shows as forbidden.
    if (word == 0) {
        m_forbidden = true;
        m_selection = 0;
        return;
    }
    m_forbidden = false;
    m_selection = -1;
    // Searches from the top, so the highest bit that has an entry wins: 0x0024 has bits 2 and 5
    // and selects 5. With six entries a word of 0x0040 matches none, and the selection stays -1.
    for (int k = int(Entries().size()) - 1; k >= 0; --k)
        if (word & (1u << k)) {
            m_selection = k;
            break;
        }
}

void CInputPointModel::Defaults()
{
    m_forbidden = true;
    m_selection = 0;
}

void CInputPointModel::Store(tagSysBlockInfo& record) const
{
    // The first entry is stored as 1, not 0, and so stays distinct from forbidden. A selection of
    // -1 writes nothing, and a word that Load could not match survives OK.
    if (m_forbidden)
        record.SetU16(R::nRunInputWord, 0);
    else if (m_selection >= 0 && m_selection < Entries().size())
        record.SetU16(R::nRunInputWord, std::uint16_t(1u << m_selection));
}

// ---- advanced settings -----------------------------------------------------------------------

bool CAdvancedModel::IsOffered(int f) const
{
    if (f == emBatteryLess)
        return m_caps.batterySupport != 0;
    if (f == emFormatForbid)
        return m_caps.formatForbid != 0;
    return true;
}

void CAdvancedModel::Load(const tagSysBlockInfo& record)
{
    const std::uint8_t b = record.GetU8(R::nAdvancedFlags);
    // The masks here and in Store have to agree; each flag has its own bit, and the bit order
    // differs from the order on the page.
    Set(emDataBlock, b & 0x08);
    Set(emKeepValues, b & 0x04);
    Set(emBatteryLess, b & 0x01);
    Set(emFormatForbid, b & 0x10);
}

void CAdvancedModel::Defaults() { m_flags.fill(false); }

void CAdvancedModel::Store(tagSysBlockInfo& record) const
{
    // The byte is built up from 0, so bits other than the four flags are not carried over from the
    // record.
    std::uint8_t b = 0;
    if (Get(emBatteryLess))
        b |= 0x01;
    if (Get(emKeepValues))
        b |= 0x04;
    if (Get(emDataBlock))
        b |= 0x08;
    if (Get(emFormatForbid))
        b |= 0x10;
    record.SetU8(R::nAdvancedFlags, b);
    record.SetU8(R::nAdvancedFlags2, 0);
}

// ---- the sheet -------------------------------------------------------------------------------

CSystemBlockSheetModel::CSystemBlockSheetModel(const tagSysBlockCaps& caps, tagSysBlockInfo* record, bool editable)
    : m_record(record), m_editable(editable)
{
    // The position in this list is the page index that callers use to choose the first page. The
    // six fixed pages come first, so their indexes hold whichever optional pages follow.
    m_pages.push_back(std::make_unique<CSaveAreaModel>(caps));
    m_pages.push_back(std::make_unique<COutputTableModel>(caps));
    m_pages.push_back(std::make_unique<CSettingTimeModel>(caps));
    m_pages.push_back(std::make_unique<CInputFilterModel>(caps));
    m_pages.push_back(std::make_unique<CInputPointModel>(caps));
    m_pages.push_back(std::make_unique<CAdvancedModel>(caps));
    if (caps.intPriSupport)
        m_pages.push_back(std::make_unique<CIntPriorityModel>(caps));
    if (caps.commModalSupport)
        m_pages.push_back(std::make_unique<CCommModulesModel>(caps));
    if (caps.mdiConfigSupport)
        m_pages.push_back(std::make_unique<CInverterModel>(caps));
    // Sized after the last page has been added, since m_opened is read with the same indexes as
    // m_pages.
    m_opened.assign(m_pages.size(), false);
}

CSysBlockPageModel* CSystemBlockSheetModel::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)].get() : nullptr;
}

int CSystemBlockSheetModel::IndexOf(CSysBlockPageModel::Kind kind) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[size_t(i)]->GetKind() == kind)
            return i;
    return -1;
}

void CSystemBlockSheetModel::OpenPage(int index)
{
    // A page is loaded once; opening it again returns here and so cannot overwrite the user's
    // edits with the record's values.
    if (index < 0 || index >= GetPageCount() || m_opened[size_t(index)])
        return;
    m_opened[size_t(index)] = true;
    if (m_record)
        m_pages[size_t(index)]->Load(*m_record);
}

bool CSystemBlockSheetModel::IsOpened(int index) const
{
    return index >= 0 && index < GetPageCount() && m_opened[size_t(index)];
}

int CSystemBlockSheetModel::OnOK(tagPageRefusal* refusal)
{
    // -2 tells that nothing was checked or stored, -1 that the opened pages were stored, and 0 or
    // above which page refused.
    if (!m_record || !m_editable)
        return -2;
    for (int i = 0; i < GetPageCount(); ++i) {
        tagPageRefusal r;
        if (m_opened[size_t(i)] && !m_pages[size_t(i)]->Check(&r)) {
            // The message is shown here, before the caller turns to the page and sets the focus.
            // The first refusal ends the loop, so the user sees one message per attempt.
            AfxMessageBox(r.text, MB_OK | MB_ICONEXCLAMATION, r.stringId);
            if (refusal)
                *refusal = r;
            return i;
        }
    }
    // A second loop, so that a refusal on a later page leaves the record unchanged. Pages that
    // were not opened are skipped: their models never received the record's values and would
    // overwrite them.
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_opened[size_t(i)])
            m_pages[size_t(i)]->Store(*m_record);
    return -1;
}
