// The start-up SDO list of a slave: what the controller writes to it when the network starts.
#include "extlib/fieldbus/canopeneds.h"

namespace {

// Collects the generated entries in m_out, in the order Build calls its steps. Names, data types
// and defaults come from the EDS, most values from the slave's settings. It keeps only references
// to both, so they must outlive it, and it serves for one Build, which moves the list out.
class CStartupBuilder {
public:
    CStartupBuilder(const tagCanSlave& slave, const CEdsFile& eds) : m_slave(slave), m_eds(eds) {}

    std::vector<tagCanSdo> Build();

private:
    // An empty name doubles as the test for an object the EDS does not describe.
    QString Name(const QString& section) const { return m_eds.Text(section, QStringLiteral("ParameterName")); }
    std::uint32_t Default(const QString& section) const { return m_eds.Int(section, QStringLiteral("DefaultValue"), m_slave.byNodeId); }
    std::uint16_t Type(const QString& section) const { return std::uint16_t(m_eds.Int(section, QStringLiteral("DataType"))); }
    QString Access(const QString& section) const { return m_eds.Text(section, QStringLiteral("AccessType")); }
    static QString Obj(std::uint32_t index) { return eds::ObjectSection(index); }
    static QString Sub(std::uint32_t index, std::uint32_t sub) { return eds::SubSection(index, sub); }

    // An entry whose data type (and size) is that of an EDS section.
    void Add(std::uint16_t index, std::uint8_t sub, const QString& name, std::uint32_t value, std::uint16_t type, BOOL enable)
    {
        tagCanSdo d;
        d.wIndex = index;
        d.bySubIndex = sub;
        d.strName = name;
        d.qwValue = value;
        d.wDataType = type;
        d.wSize = std::uint16_t(canopen::DataTypeBits(type));
        d.bEnable = enable ? TRUE : FALSE;
        // By this mark g_BuildStartupSdoList drops the entry at the next rebuild, so generated
        // entries do not pile up.
        d.byKind = tagCanSdo::emGenerated;
        m_out.push_back(d);
    }
    // An UNSIGNED32 entry.
    void Add32(std::uint16_t index, std::uint8_t sub, const QString& name, std::uint32_t value, BOOL enable)
    {
        Add(index, sub, name, value, 7, enable);
    }

    void Identity();
    void Restore();
    void DisablePdos(const std::vector<tagCanPdo>& pdos, std::uint32_t flag);
    void PdoParameters(const std::vector<tagCanPdo>& pdos, bool receive);
    void Mappings(const std::vector<tagCanPdo>& pdos, const QString& name);
    void EnablePdos(const std::vector<tagCanPdo>& pdos, std::uint32_t flag);
    void SyncAndErrorControl();

    const tagCanSlave& m_slave;
    const CEdsFile& m_eds;
    std::vector<tagCanSdo> m_out;
};

// 40000000h when a PDO of the list has the top bits 0100b or 1100b in its COB-ID.
std::uint32_t PdoFlag(const std::vector<tagCanPdo>& pdos)
{
    // All four top bits are compared: 40000181h and C0000181h match, 60000181h does not because
    // bit 29 is set. One match sets the flag for the whole list. In a transmit PDO's COB-ID, bit
    // 30 means that RTR is not allowed.
    for (const tagCanPdo& p : pdos)
        if ((p.dwCobId >> 28) == 0x4 || (p.dwCobId >> 28) == 0xC)
            return 0x40000000;
    return 0;
}

void CStartupBuilder::Identity()
{
    // A file without 1000h gives no device type to expect: the entry stands, named, and checks nothing.
    if (m_eds.HasSection(u"1000"))
        Add(0x1000, 0, Name(QStringLiteral("1000")), Default(QStringLiteral("1000")), Type(QStringLiteral("1000")), TRUE);
    else
        Add32(0x1000, 0, QStringLiteral("Device type"), 0, FALSE);
    const BOOL checks[] = {m_slave.bCheckVendor, m_slave.bCheckProduct, m_slave.bCheckRevision};
    for (std::uint8_t sub = 1; sub <= 3; ++sub) {
        const QString section = Sub(0x1018, sub);
        const QString name = Name(section);
        // Sub 1 is listed even without a name, sub 2 and 3 only with one. A check that is off
        // still leaves its entry in the list, not enabled.
        if (sub > 1 && name.isEmpty())
            continue;
        Add(0x1018, sub, name, Default(section), Type(section), checks[sub - 1]);
    }
}

void CStartupBuilder::Restore()
{
    if (!m_slave.bRestore)
        return;
    const int wanted = m_slave.byRestoreOption + 1;
    // A restore option the EDS no longer lists still writes the signature, as an UNSIGNED32.
    QString name = QStringLiteral("Restore default parameters");
    std::uint16_t type = 7;
    int present = 0;
    for (int sub = 1; sub <= canopen::kMaxRestoreOptions; ++sub) {
        const QString section = Sub(0x1011, sub);
        if (Name(section).isEmpty())
            continue;
        if (++present == wanted) {
            name = Name(section);
            type = Type(section);
            break;
        }
    }
    tagCanSdo d;
    d.wIndex = 0x1011;
    d.bySubIndex = std::uint8_t(wanted);
    d.strName = name;
    d.wDataType = type;
    d.qwValue = canopen::kRestoreSignature;
    // Fixed instead of derived from the type as in Add, because the signature is 32 bits wide
    // whatever type the EDS gives.
    d.wSize = 32;
    d.bEnable = TRUE;
    m_out.push_back(d);
}

void CStartupBuilder::DisablePdos(const std::vector<tagCanPdo>& pdos, std::uint32_t flag)
{
    // CANopen lets a mapping change only while bit 31 of the COB-ID marks the PDO invalid and sub
    // 0 of the mapping is 0, so these entries are enabled for PDOs not in use as well. 40000181h
    // with its flag becomes 181h + 40000000h + 80000000h = C0000181h.
    for (const tagCanPdo& p : pdos)
        Add32(p.wCommIndex, 1, QStringLiteral("Disable PDO"), (p.dwCobId & 0x0FFFFFFF) + flag + 0x80000000u, TRUE);
    for (const tagCanPdo& p : pdos)
        Add(p.wMapIndex, 0, QStringLiteral("Clear PDO mapping"), 0, Type(Sub(p.wMapIndex, 0)), TRUE);
}

void CStartupBuilder::PdoParameters(const std::vector<tagCanPdo>& pdos, bool receive)
{
    const std::uint16_t first = receive ? 0x1400 : 0x1800;
    for (const tagCanPdo& p : pdos) {
        // EnablePdos passes over a PDO without entries too, so it stays as DisablePdos left it.
        if (p.arrMapping.empty())
            continue;
        // Sub 0 is written for the first PDO index of the side alone, and only where the EDS makes
        // it writable.
        if (p.wCommIndex == first) {
            const QString section = Sub(first, 0);
            if (canopen::IsWritableAccess(Access(section)))
                Add(first, 0, Name(section), Default(section), Type(section), p.bEnable);
        }
        Add(p.wCommIndex, 2, QStringLiteral("Set transmission type"), p.byTransType, Type(Sub(p.wCommIndex, 2)), p.bEnable);
        // A receive PDO's inhibit time and event timer are not the master's to set: they are cleared.
        const bool mapped = !receive || Default(Sub(p.wMapIndex, 0)) != 0;
        // mapped holds for every transmit PDO; a receive PDO gets the two zeros only where the EDS
        // default for its number of mapped objects is not 0.
        if (mapped && !Name(Sub(p.wCommIndex, 3)).isEmpty())
            Add(p.wCommIndex, 3, QStringLiteral("Set inhibit time"), receive ? 0 : p.wInhibitTime, Type(Sub(p.wCommIndex, 3)),
                p.bEnable);
        if (mapped && !Name(Sub(p.wCommIndex, 5)).isEmpty())
            Add(p.wCommIndex, 5, QStringLiteral("Set event time"), receive ? 0 : p.wEventTimer, Type(Sub(p.wCommIndex, 5)),
                p.bEnable);
    }
}

void CStartupBuilder::Mappings(const std::vector<tagCanPdo>& pdos, const QString& name)
{
    for (const tagCanPdo& p : pdos)
        for (size_t k = 0; k < p.arrMapping.size(); ++k) {
            // The value packs index, sub-index and bit length: 6040h sub 0 with 16 bits gives
            // 60400010h. Entries start at sub 1 because sub 0 holds their number, which EnablePdos
            // writes once they are in place.
            const tagCanMapping& m = p.arrMapping[k];
            Add32(p.wMapIndex, std::uint8_t(k + 1), name,
                  std::uint32_t(m.wIndex) * 0x10000u + std::uint32_t(m.bySubIndex) * 0x100u + std::uint32_t(m.nBitLen), p.bEnable);
        }
}

void CStartupBuilder::EnablePdos(const std::vector<tagCanPdo>& pdos, std::uint32_t flag)
{
    // The numbers go out for the whole list before any COB-ID becomes valid, so no PDO is enabled
    // with its mapping still cleared.
    for (const tagCanPdo& p : pdos)
        if (!p.arrMapping.empty())
            Add(p.wMapIndex, 0, QStringLiteral("Set number of mapped application objects"), std::uint32_t(p.arrMapping.size()),
                Type(Sub(p.wMapIndex, 0)), p.bEnable);
    // An enabled PDO loses bit 31: 181h with the flag gives 40000181h. One switched off gets a
    // disabled entry, so the COB-ID from DisablePdos stands.
    for (const tagCanPdo& p : pdos)
        if (!p.arrMapping.empty())
            Add32(p.wCommIndex, 1, p.bEnable ? QStringLiteral("Enable PDO") : QStringLiteral("Invalid PDO"),
                  (p.dwCobId & 0x0FFFFFFF) + flag + (p.bEnable ? 0u : 0x80000000u), p.bEnable);
}

void CStartupBuilder::SyncAndErrorControl()
{
    const tagCanSlave& s = m_slave;
    // Object 1006h counts microseconds, so a period of 50 is sent as 50000. It precedes 1005h,
    // whose bit 30 starts SYNC production.
    if (!Name(QStringLiteral("1006")).isEmpty())
        Add(0x1006, 0, QStringLiteral("Set Sync Cycle Period"), s.dwSyncPeriod * 1000u, Type(QStringLiteral("1006")), s.bSyncProducer);
    if (!Name(QStringLiteral("1007")).isEmpty())
        Add(0x1007, 0, QStringLiteral("Set Sync Window Length"), s.dwSyncWindow, Type(QStringLiteral("1007")), s.bSyncProducer);
    Add(0x1005, 0, s.bSyncProducer ? QStringLiteral("Set Sync COB-ID") : QStringLiteral("Disable Sync COB-ID"),
        s.bSyncProducer ? 0x40000080u : 0x80u, Type(QStringLiteral("1005")), !canopen::IsReadOnlyAccess(Access(QStringLiteral("1005"))));
    // With guarding off nothing is written to 100Ch and 100Dh, whereas the heartbeat time below is
    // written in either case, as 0 to stop it.
    if (s.bNodeGuarding) {
        Add(0x100C, 0, QStringLiteral("Set Guard Time"), s.wGuardTime, Type(QStringLiteral("100C")), TRUE);
        Add(0x100D, 0, QStringLiteral("Set Life Time"), s.byLifeTimeFactor, Type(QStringLiteral("100D")), TRUE);
    }
    const QString consumer = QStringLiteral("Set Heartbeat Consumer");
    if (canopen::IsWritableAccess(Access(QStringLiteral("1016sub0"))))
        Add(0x1016, 0, consumer, Default(QStringLiteral("1016sub0")), Type(QStringLiteral("1016sub0")), TRUE);
    for (size_t k = 0; k < s.arrConsumer.size(); ++k) {
        const tagCanHeartBeat& h = s.arrConsumer[k];
        // Node id in the upper word, time in the lower: node 5 with 1000 gives 000503E8h. A
        // disabled consumer is still written, as 0, which clears it in the slave.
        const std::uint32_t value = h.bEnable ? std::uint32_t(h.nNodeId) * 0x10000u + std::uint32_t(h.nTime) : 0u;
        // EDS section names count sub-indexes in hexadecimal: the tenth consumer is 1016suba.
        Add(0x1016, std::uint8_t(k + 1), consumer, value, Type(QStringLiteral("1016sub") + QString::number(k + 1, 16)), TRUE);
    }
    Add(0x1017, 0, QStringLiteral("Set Heartbeat Producer"), s.bHeartbeatProducer ? s.wHeartbeatTime : 0u,
        Type(QStringLiteral("1017")), TRUE);
}

std::vector<tagCanSdo> CStartupBuilder::Build()
{
    const tagCanSlave& s = m_slave;
    // Taken once for each side, so that disabling and enabling use the same flag.
    const std::uint32_t fr = PdoFlag(s.listRxPdo), ft = PdoFlag(s.listTxPdo);
    Identity();
    Restore();
    if (s.bEmcyEnable) {
        // The COB-ID may change only while it is marked invalid, so 81h goes out first as
        // 80000081h and then as 81h. The sum sets bit 31 only if dwEmcyCobId has it clear.
        Add32(0x1014, 0, QStringLiteral("Disable Emcy COB-ID"), s.dwEmcyCobId + 0x80000000u, TRUE);
        Add32(0x1014, 0, QStringLiteral("Enable Emcy COB-ID"), s.dwEmcyCobId, TRUE);
    }
    // Both sides are shut down before either is set up, and enabled only when both are complete.
    DisablePdos(s.listRxPdo, fr);
    DisablePdos(s.listTxPdo, ft);
    PdoParameters(s.listRxPdo, true);
    Mappings(s.listRxPdo, QStringLiteral("Receive PDO mapping"));
    PdoParameters(s.listTxPdo, false);
    Mappings(s.listTxPdo, QStringLiteral("Transmit PDO mapping"));
    EnablePdos(s.listRxPdo, fr);
    EnablePdos(s.listTxPdo, ft);
    SyncAndErrorControl();
    // m_out is a member, so without the move the return would copy it.
    return std::move(m_out);
}

}  // namespace

void g_BuildStartupSdoList(tagCanSlave& slave, BOOL bReloadEdsObjects, const CEdsFile& eds)
{
    // User entries survive every rebuild. EDS object entries are carried over only while
    // bCreateAllSdo is set and no reload is asked for; with the flag off they drop out.
    std::vector<tagCanSdo> objects, user;
    for (const tagCanSdo& d : slave.arrSdo) {
        if (d.byKind == tagCanSdo::emEdsObject && slave.bCreateAllSdo && !bReloadEdsObjects)
            objects.push_back(d);
        else if (d.byKind == tagCanSdo::emUser)
            user.push_back(d);
    }
    if (slave.bCreateAllSdo && bReloadEdsObjects) {
        g_AddEdsObjectSdos(eds, QStringLiteral("MandatoryObjects"), objects);
        g_AddEdsObjectSdos(eds, QStringLiteral("ManufacturerObjects"), objects);
    }
    std::vector<tagCanSdo> list = CStartupBuilder(slave, eds).Build();
    // The order decides what the cap below cuts: EDS objects go first, then user entries, and
    // generated ones last.
    list.insert(list.end(), user.begin(), user.end());
    list.insert(list.end(), objects.begin(), objects.end());
    // Only a made-up EDS comes near the cap; the stored form holds no more.
    if (list.size() > size_t(canopen::kMaxSdos))
        list.resize(canopen::kMaxSdos);
    slave.arrSdo = std::move(list);
}
