/*
 * Reads and edits the PDO mapping of one slave in the sheet's data, and holds the state of the PDO
 * parameter dialog. The mapping model stores just a node id and a direction; the slave, its EDS
 * file and the PDO are looked up again on each call, so no pointer into the data is kept. Edits
 * check the PDO index, change the record and then let the sheet or the change flags follow. The
 * parameter model keeps the edits as text, applies mode and access rules to them, and turns them
 * into numbers in OnOK; SetParameters then stores the result.
 */
#include "config/canopen/old/oldmappingmodel.h"
#include "config/canopen/sheetrules.h"
#include "extlib/fieldbus/canopenoldnet.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <algorithm>

namespace {
constexpr UINT kMapIdsReadOnly = 63449;   // "只读PDO无法添加或删除映射"
constexpr UINT kMapIdsIntegerRange = 62828;   // "请输入一个在%d和%d之间的整数"

// Bits of an EDS data type code: 1, 2, 5 8 bits; 3, 6 16 bits; 4, 7 32 bits; others none.
int OldTypeBits(std::uint32_t type)
{
    // Zero is what AddObject reads as an unsupported type, so type 8, for example, is refused with
    // a message.
    switch (type) {
    case 1: case 2: case 5: return 8;
    case 3: case 6: return 16;
    case 4: case 7: return 32;
    default: return 0;
    }
}
}  // namespace

COldMappingModel::COldMappingModel(COldCanOpenSheetModel& sheet) : m_sheet(sheet) {}

void COldMappingModel::OnSetActive()
{
    m_bReceive = true;
    ShowSlave(1);
}

// Stores the id unchecked; a wrong one shows up later as a null slave and empty lists.
void COldMappingModel::ShowSlave(int nodeId)
{
    m_nNode = nodeId;
}

void COldMappingModel::SetReceive(bool receive)
{
    m_bReceive = receive;
}

// Null also when the slave has no EDS. Callers rely on this: once they hold a slave, they
// dereference SlaveEds without another check.
tagSLAVEINFO* COldMappingModel::MutableSlave()
{
    tagSLAVEINFO* s = m_sheet.Data().FindSlave(unsigned(m_nNode));
    return s && m_sheet.SlaveEds(*s) ? s : nullptr;
}

// Shares the lookup with MutableSlave; the cast is contained because the result is const again.
const tagSLAVEINFO* COldMappingModel::Slave() const
{
    return const_cast<COldMappingModel*>(this)->MutableSlave();
}

std::vector<COldMappingModel::Available> COldMappingModel::AvailableObjects() const
{
    std::vector<Available> out;
    const tagSLAVEINFO* s = Slave();
    if (!s)
        return out;
    const CEdsFile& eds = *m_sheet.SlaveEds(*s);
    const auto offer = [&](const QString& section) {
        if (eds.Int(section, u"PDOMapping") != 1)
            return;
        // A constant is read-only: a transmit PDO may carry it, a receive PDO may not.
        const QString access = eds.Text(section, u"AccessType").trimmed().toLower();
        // Decided by the letters of the access type: "ro" suits transmit, "wo" suits receive, and
        // "rw" suits both.
        if (m_bReceive ? access.contains(u'w') : access.contains(u'r') || access == QLatin1String("const"))
            out.push_back({section, eds.Text(section, u"ParameterName")});
    };
    // Every object section of the file, wherever in the dictionary.
    for (const CEdsFile::ObjectKey& k : eds.ObjectSections())
        offer(k.sub < 0 ? eds::ObjectSection(k.index) : eds::SubSection(k.index, std::uint32_t(k.sub)));
    return out;
}

std::vector<COldMappingModel::TreeRoot> COldMappingModel::ObjectTree() const
{
    std::vector<TreeRoot> roots;
    for (const Available& a : AvailableObjects()) {
        const QString root = a.strSection.left(4);
        // Inserting at the lower bound keeps the roots sorted and unique, whatever the order of
        // the sections in the file.
        auto it = std::lower_bound(roots.begin(), roots.end(), root,
                                   [](const TreeRoot& r, const QString& t) { return r.strText < t; });
        if (it == roots.end() || it->strText != root)
            it = roots.insert(it, TreeRoot{root, {}});
        // A section with a subindex has at least eight characters, as in "6200sub1"; a plain
        // "6200" stays a root without children.
        if (a.strSection.size() > 7) {
            const int subPos = a.strSection.indexOf(QLatin1String("sub"), 0, Qt::CaseInsensitive);
            const QString sub = a.strSection.mid(subPos < 0 ? 4 : subPos + 3);
            // The subindex is padded to two characters so that sorting by text follows the number:
            // " 2" comes before "10".
            const QString child = QStringLiteral("%1-%2").arg(sub, 2).arg(a.strName);
            QStringList& c = it->children;
            c.insert(std::lower_bound(c.begin(), c.end(), child), child);
        }
    }
    return roots;
}

// The reverse of the texts built in ObjectTree: root "6200" with child " 1-Output" gives
// "6200sub1". The cut is at the first dash, so dashes in the object's name do no harm.
QString COldMappingModel::TreeSection(const QString& root, const QString& child)
{
    if (child.isEmpty())
        return root;
    return root + QStringLiteral("sub") + child.left(child.indexOf(u'-')).trimmed();
}

// Null for an index outside the current direction's PDOs, which is also how the loop in PdoRows
// ends.
const tagSLAVEPDO* COldMappingModel::Pdo(int pdo) const
{
    const tagSLAVEINFO* s = Slave();
    return s && pdo >= 0 && pdo < s->PdoCount(m_bReceive) ? &s->Pdo(m_bReceive, pdo) : nullptr;
}

QString COldMappingModel::ObjectName(const QString& section) const
{
    const tagSLAVEINFO* s = Slave();
    return s ? m_sheet.SlaveEds(*s)->Text(section, u"ParameterName") : QString();
}

std::vector<COldMappingModel::PdoRow> COldMappingModel::PdoRows() const
{
    std::vector<PdoRow> rows;
    for (int n = 0; const tagSLAVEPDO* p = Pdo(n); ++n) {
        // The upper-case hex index is both the cell's text and the section name under which the
        // mapping object's name is found.
        const QString index = QString::number(p->MapIndex(), 16).toUpper();
        rows.push_back({ObjectName(index), index, QString::number(p->dwCobId, 16).toUpper(), QString::number(p->byTransType),
                        QString::number(p->wInhibitTime), QString::number(p->wEventTimer)});
    }
    return rows;
}

std::vector<COldMappingModel::ObjectRow> COldMappingModel::ObjectRows(int pdo) const
{
    std::vector<ObjectRow> rows;
    const tagSLAVEPDO* p = Pdo(pdo);
    for (int j = 0; p && j < p->byObjectCount; ++j) {
        const std::uint32_t o = p->dwObject[j];
        // Subindex 0 leads to the section without a subindex, because AddObject stores a plain
        // object with subindex 0.
        const QString section = canopenold::ObjectSub(o) ? eds::SubSection(canopenold::ObjectIndex(o), canopenold::ObjectSub(o))
                                                         : eds::ObjectSection(canopenold::ObjectIndex(o));
        const int bits = canopenold::ObjectBits(o);
        rows.push_back({ObjectName(section), section, canopenold::IsMappableBits(bits) ? QString::number(bits) : QString()});
    }
    return rows;
}

// Tells which parameters may be edited: bit 1 the transmission type, 2 the inhibit time, 4 the
// event timer. Below 1800h both times are open; from there on subindexes 3 and 5 must exist in the
// EDS. A transmit PDO with a writable type and subindex 3 but no 5 gives 1 | 2 = 3.
int COldMappingModel::PdoParamAccess(int pdo) const
{
    const tagSLAVEPDO* p = Pdo(pdo);
    if (!p)
        return -1;
    const CEdsFile& eds = *m_sheet.SlaveEds(*Slave());
    int access = eds.Text(eds::SubSection(p->wCommIndex, 2), u"AccessType").contains(u'w', Qt::CaseInsensitive) ? 1 : 0;
    if (p->wCommIndex < 0x1800)
        access |= 6;
    else
        access |= (eds.HasSection(eds::SubSection(p->wCommIndex, 3)) ? 2 : 0) | (eds.HasSection(eds::SubSection(p->wCommIndex, 5)) ? 4 : 0);
    return access;
}

bool COldMappingModel::MappingWritable(int pdo) const
{
    // The record keeps the writable bits by mapping object (1600h-1603h, 1A00h-1A03h), and the
    // entries are packed: a file without 1600h puts 1601h into the first row. The row asks for
    // the bit of the object it maps.
    const tagSLAVEPDO* p = Pdo(pdo);
    const tagSLAVEINFO* s = Slave();
    if (!p || !s)
        return false;
    // Receive objects use bits 0 to 3 and transmit objects bits 4 to 7: 1601h tests bit 1, 1A02h
    // tests bit 6. An index outside the four counts as read-only.
    const int n = p->MapIndex() - (m_bReceive ? 0x1600 : 0x1A00);
    return n >= 0 && n < 4 && (s->byMappingRw >> (n + (m_bReceive ? 0 : 4)) & 1);
}

// Call it only while the current slave is known to exist, since the pointer is dereferenced
// unchecked.
void COldMappingModel::FollowUp()
{
    m_sheet.AfterPdoChange(*MutableSlave());
}

// The entry check for adding and removing. A bad index fails silently, a read-only mapping with a
// message, so callers just return false.
tagSLAVEINFO* COldMappingModel::WritableSlave(int pdo)
{
    tagSLAVEINFO* s = MutableSlave();
    if (!s || pdo < 0 || pdo >= s->PdoCount(m_bReceive))
        return nullptr;
    if (!MappingWritable(pdo)) {
        AfxMessageBox(kMapIdsReadOnly, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    return s;
}

bool COldMappingModel::AddObject(int pdo, const QString& section)
{
    tagSLAVEINFO* s = WritableSlave(pdo);
    if (!s)
        return false;
    const CEdsFile& eds = *m_sheet.SlaveEds(*s);
    const int subPos = section.indexOf(QLatin1String("sub"), 0, Qt::CaseInsensitive);
    bool ok = false;
    // "6200sub1" gives index 6200h and subindex 1, both read as hex; a plain "6200" gives subindex
    // 0.
    const std::uint32_t index = section.left(subPos < 0 ? section.size() : subPos).toUInt(&ok, 16);
    const std::uint32_t sub = subPos < 0 ? 0 : section.mid(subPos + 3).toUInt(nullptr, 16);
    const int bits = OldTypeBits(eds.Int(section, u"DataType"));
    tagSLAVEPDO& p = s->Pdo(m_bReceive, pdo);
    // The limit is inclusive: an object that brings the total to exactly kMaxPdoBits still fits.
    // The count check also guarantees a free slot for the write below.
    if (p.byObjectCount >= canopenold::kMaxObjects || p.TotalBits() + bits > canopenold::kMaxPdoBits) {
        // What the PDO holds, what it can hold and what the object needs.
        AfxMessageBox(g_LoadString(UINT(canopenold::kErrPdoFull)) + u'\n' +
                          g_DialogText(QStringLiteral("此PDO已映射 %1 个对象、%2 位；一个PDO最多 %3 个对象、%4 位，此对象有 %5 位。"))
                              .arg(p.byObjectCount)
                              .arg(p.TotalBits())
                              .arg(int(canopenold::kMaxObjects))
                              .arg(int(canopenold::kMaxPdoBits))
                              .arg(bits),
                      MB_OK | MB_ICONWARNING, UINT(canopenold::kErrPdoFull));
        return false;
    }
    // An object the record cannot size is refused instead of being shown unmapped.
    if (!ok || !bits) {
        AfxMessageBox(canopenrules::UnsupportedType(section, int(eds.Int(section, u"DataType"))), MB_OK,
                      UINT(canopenold::kErrUnsupported));
        return false;
    }
    // Packs the index into the upper 16 bits, then the subindex and the size in bits: 6200h,
    // subindex 1 and 8 bits become 62000108h.
    p.dwObject[p.byObjectCount++] = index << 16 | sub << 8 | std::uint32_t(bits);
    FollowUp();
    return true;
}

bool COldMappingModel::RemoveObject(int pdo, int j)
{
    tagSLAVEINFO* s = WritableSlave(pdo);
    if (!s)
        return false;
    tagSLAVEPDO& p = s->Pdo(m_bReceive, pdo);
    if (j < 0 || j >= p.byObjectCount)
        return false;
    // Closes the gap and then zeroes the freed slot: removing the middle of A, B, C gives A, C, C
    // and finally A, C, 0.
    for (int k = j; k + 1 < p.byObjectCount; ++k)
        p.dwObject[k] = p.dwObject[k + 1];
    p.dwObject[--p.byObjectCount] = 0;
    FollowUp();
    return true;
}

bool COldMappingModel::RestoreDefault(int pdo)
{
    tagSLAVEINFO* s = MutableSlave();
    if (!s || pdo < 0 || pdo >= s->PdoCount(m_bReceive))
        return false;
    tagSLAVEPDO& p = s->Pdo(m_bReceive, pdo);
    // Empties the mapping before refilling it from the EDS defaults of the object this PDO maps.
    // Defaults without a mappable size, or beyond the last slot, are skipped, and the rest are
    // packed without gaps.
    p.byObjectCount = 0;
    p.dwObject.fill(0);
    for (const auto& [sub, v] : canopenold::DefaultMapping(*m_sheet.SlaveEds(*s), p.MapIndex()))
        if (canopenold::IsMappableBits(canopenold::ObjectBits(v)) && p.byObjectCount < canopenold::kMaxObjects)
            p.dwObject[p.byObjectCount++] = v;
    FollowUp();
    return true;
}

// Narrows without a check, so the values must already be in range, as OnOK leaves them. The mapped
// objects do not change, so the change flags are updated directly instead of through FollowUp.
bool COldMappingModel::SetParameters(int pdo, int transType, int inhibitTime, int eventTimer)
{
    tagSLAVEINFO* s = MutableSlave();
    if (!s || pdo < 0 || pdo >= s->PdoCount(m_bReceive))
        return false;
    tagSLAVEPDO& p = s->Pdo(m_bReceive, pdo);
    p.byTransType = std::uint8_t(transType);
    p.wInhibitTime = std::uint16_t(inhibitTime);
    p.wEventTimer = std::uint16_t(eventTimer);
    canopenold::UpdateChangeFlags(*s, *m_sheet.SlaveEds(*s));
    return true;
}

COldPdoParamModel::COldPdoParamModel(int transType, int inhibitTime, int eventTimer, int access)
    : strType(QString::number(transType)), strInhibit(QString::number(inhibitTime)), strEvent(QString::number(eventTimer)),
      m_nType(transType), m_nInhibit(inhibitTime), m_nEvent(eventTimer), m_nAccess(access)
{
    if (transType == 0)
        m_nMode = acyclic;
    else if (transType <= 240)
        m_nMode = cyclic;
    else if (transType == 254)
        m_nMode = manufacturerEvent;
    else if (transType == 255)
        m_nMode = profileEvent;
    // The synchronous modes have no event timer: a stored 500 is shown as 0, and OK then hands
    // back 0.
    if (m_nMode == acyclic || m_nMode == cyclic) {
        m_bEventByMode = false;
        strEvent = QStringLiteral("0");
    }
    ApplyAccess();
    // The edit holds the cycle count, which OnOK checks against 1-240 in every mode when the type
    // is writable. Types 0, 254 and 255 would fail that check, so they show 1; type 10 keeps its
    // 10.
    if (transType == 0 || transType == 254 || transType == 255)
        strType = QStringLiteral("1");
}

// A locked field reads 0. For the two times that passes OnOK's range and becomes the result; a
// locked type is not read at all.
void COldPdoParamModel::ApplyAccess()
{
    if (!(m_nAccess & 1))
        strType = QStringLiteral("0");
    if (!(m_nAccess & 2))
        strInhibit = QStringLiteral("0");
    if (!(m_nAccess & 4))
        strEvent = QStringLiteral("0");
}

// A click on the mode already set returns early, so a typed cycle count is not lost. The access
// rules are applied last so that they override the reset texts.
void COldPdoParamModel::SetMode(int mode)
{
    if (mode == m_nMode || mode < acyclic || mode > profileEvent)
        return;
    m_nMode = mode;
    strType = QStringLiteral("1");
    m_bEventByMode = mode == manufacturerEvent || mode == profileEvent;
    if (!m_bEventByMode)
        strEvent = QStringLiteral("0");
    ApplyAccess();
}

QString COldPdoParamModel::FieldLabel(Field field)
{
    using dlgtext::T;
    switch (field) {
    case typeEdit: return T("同步循环(1-240)");
    case inhibitEdit: return T("抑制时间(0-65535):");
    case eventEdit: return T("事件定时器(0-65535):");
    case noField: break;
    }
    return {};
}

// Checks all fields before storing any, so a refused entry leaves the numeric results as they
// were. The reads stop at the first failure, which gives one message and one field to focus.
bool COldPdoParamModel::OnOK()
{
    m_focus = noField;
    const auto read = [this](const QString& text, int low, int high, Field field, int& out) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok || v < low || v > high) {
            m_focus = field;
            AfxMessageBox(g_FieldMessage(FieldLabel(field), g_FormatString(kMapIdsIntegerRange, {QString::number(low), QString::number(high)})),
                          MB_OK | MB_ICONWARNING, kMapIdsIntegerRange);
            return false;
        }
        out = v;
        return true;
    };
    // A type the slave does not let the user change stays as it is: its edit shows 0, which the
    // cyclic range would refuse for good.
    const bool typeWritable = m_nAccess & 1;
    int type = m_nType, inhibit = 0, event = 0;
    if ((typeWritable && !read(strType, 1, 240, typeEdit, type)) || !read(strInhibit, 0, 0xFFFF, inhibitEdit, inhibit) ||
        !read(strEvent, 0, 0xFFFF, eventEdit, event))
        return false;
    if (typeWritable) {
        // Indexed by mode. The -1 for cyclic is not used, because that mode keeps the typed
        // number; with the manufacturer event mode a text of "1" is read as 1 and then replaced by
        // 254.
        static constexpr int kModeTypes[] = {0, -1, 254, 255};
        if (m_nMode != noMode && m_nMode != cyclic)
            type = kModeTypes[m_nMode];
    }
    m_nType = type;
    m_nInhibit = inhibit;
    m_nEvent = event;
    return true;
}
