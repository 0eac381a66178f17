/*
 * Carries the values of one slave between the network data and the text and number fields that the
 * slave sheet shows. The slave model is filled from a private copy, each page changes that copy
 * when it is left or on OK, and the last step of OK writes it into the caller's network. The
 * heartbeat model is made from the slave's consumer entries and the network's producers, and its
 * checked entries go back into the slave copy. Input is checked in full before anything is stored,
 * so a refusal leaves the earlier values standing.
 */
#include "config/canopen/slave/canopenslavemodel.h"
#include "config/canopen/canopenids.h"
#include "config/canopen/sheetrules.h"
#include "extlib/fieldbus/canopeneds.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <algorithm>

namespace {

// Without padding: 0x85 gives "0x85". Hex08 below pads to eight digits and raises only the digits,
// so 0x1A gives "0x0000001A" with a small x.
QString HexLower(std::uint32_t v) { return QStringLiteral("0x") + QString::number(v, 16); }
QString Hex08(std::uint32_t v) { return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }
}  // namespace

CCanopenHeartbeatModel::CCanopenHeartbeatModel(const std::vector<tagCanHeartBeat>& entries, std::vector<tagCanHeartBeat> producers)
    : m_producers(std::move(producers)), m_entries(entries)
{
    // A disabled entry shows an empty node rather than its stored number: {0, 0, 750} becomes an
    // unticked row with "" and "750".
    for (const tagCanHeartBeat& e : entries)
        m_rows.push_back({e.bEnable != 0, e.bEnable ? QString::number(e.nNodeId) : QString(), QString::number(e.nTime)});
}

QStringList CCanopenHeartbeatModel::NodeChoices() const
{
    QStringList out;
    // The numbers are formatted as in the rows, because ChoiceOf finds a row's node by comparing
    // the texts.
    for (const tagCanHeartBeat& p : m_producers)
        out << QString::number(p.nNodeId);
    return out;
}

bool CCanopenHeartbeatModel::OnOK()
{
    // Built aside and moved into m_entries only at the end, so after a refusal Entries() still
    // returns the former list. Each row yields one entry, which keeps count and order.
    std::vector<tagCanHeartBeat> entries;
    for (const Row& r : m_rows) {
        if (r.bEnabled && !r.strNode.trimmed().isEmpty()) {
            // Cut before the narrowing to 32 bits: a typed 70000 becomes 65535 and a negative
            // number 0.
            const long long time = std::clamp(canopenrules::TypedNumber(r.strTime), 0LL, 65535LL);
            entries.push_back({1, r.strNode.trimmed().toInt(), std::int32_t(time)});
        } else {
            // The time typed in such a row is dropped as well.
            entries.push_back({0, 0, 750});
        }
    }
    // Disabled entries all carry node 0 and would count as repeats of each other, hence the test
    // of both flags.
    for (size_t i = 0; i < entries.size(); ++i)
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (entries[i].bEnable && entries[j].bEnable && entries[i].nNodeId == entries[j].nNodeId) {
                canopenrules::Warn(kIdsConsumerRepeat);
                return false;
            }
    for (const tagCanHeartBeat& e : entries) {
        if (!e.bEnable)
            continue;
        // Equal times pass: with a producer time of 1000, a consumer time of 999 is refused and
        // 1000 accepted. A node that is not among the producers has no time to compare with.
        for (const tagCanHeartBeat& p : m_producers)
            if (p.nNodeId == e.nNodeId && e.nTime < p.nTime) {
                canopenrules::Warn(kIdsConsumerTime, {QString::number(p.nTime), QString::number(p.nNodeId)});
                return false;
            }
    }
    m_entries = std::move(entries);
    return true;
}

CCanopenSlaveModel::CCanopenSlaveModel(const CanopenData& network, int index, std::shared_ptr<const CEdsFile> eds,
                                       std::uint16_t nextRx, std::uint16_t nextTx)
    : m_network(network), m_nIndex(index), m_eds(eds ? std::move(eds) : std::make_shared<const CEdsFile>()), m_nNextRx(nextRx),
      m_nNextTx(nextTx)
{
    // An index outside the list leaves a default slave here; OnOK checks the index again, against
    // the network it is given.
    if (index >= 0 && index < int(network.m_slaves.size()))
        m_slave = network.m_slaves[size_t(index)];
    // Has to run before the settings are filled, since they are read from the refreshed slave.
    g_RefreshSlaveFromEds(m_slave, *m_eds);

    Setting& s = m_setting;
    s.nNodeId = m_slave.byNodeId;
    s.bFactorySettings = m_slave.bRestore && FactoryCheckEnabled();
    // A stored position past the end is drawn back to the last option: 5 with three options gives
    // 2. Without options the size less one would be -1, so 0 is used.
    s.nRestoreOption = FactoryCheckEnabled() ? std::min<int>(m_slave.byRestoreOption, int(m_slave.arrRestoreOptions.size()) - 1) : 0;
    s.bCheckProduct = m_slave.bCheckProduct;
    s.bCheckVendor = m_slave.bCheckVendor;
    s.bCheckRevision = m_slave.bCheckRevision;
    s.bCreateAllSdo = m_slave.bCreateAllSdo;
    s.bNoInit = m_slave.bNoInit;
    s.bContinueOnSdoError = m_slave.bContinueOnSdoError;
    s.bEmcyCobId = m_slave.bEmcyEnable;
    s.bSyncProducer = m_slave.bSyncProducer && m_slave.bSyncSupported;
    // The page knows two choices only, so a slave that produces no heartbeat is shown with node
    // guarding.
    s.nErrorControl = m_slave.bHeartbeatProducer ? 0 : 1;
    s.strEmcyCobId = HexLower(m_slave.dwEmcyCobId);
    s.strSyncCobId = HexLower(m_slave.dwSyncCobId);
    s.strGuardTime = QString::number(m_slave.wGuardTime);
    s.strHeartbeatTime = QString::number(m_slave.wHeartbeatTime);
    s.strLifeFactor = QString::number(m_slave.byLifeTimeFactor);
    s.strSyncPeriod = QString::number(m_slave.dwSyncPeriod);
}

QString CCanopenSlaveModel::FieldLabel(Field field)
{
    using dlgtext::T;
    switch (field) {
    case nodeId: return T("节点ID：");
    case heartbeatTime: return T("心跳产生时间(ms)：");
    case guardTime: return T("保护时间(ms)：");
    case lifeFactor: return T("生命周期因子：");
    case syncPeriod: return T("同步周期(ms)：");
    case noField: break;
    }
    return {};
}

bool CCanopenSlaveModel::Refuse(Field field, UINT id, const QStringList& args)
{
    // Kept so that the page can put the focus on the refused field. The result is false in every
    // case, which lets a check return this call directly.
    m_focus = field;
    canopenrules::Warn(id, args, FieldLabel(field));
    return false;
}

void CCanopenSlaveModel::TypeNodeId(int id)
{
    if (canopenrules::Within(id, 1, canopen::kMaxNodeId))
        m_setting.nNodeId = id;
    // Formed from the id that is now in force, so a rejected number leaves the former text: id 5
    // shows 0x85. The slave copy itself changes only in StoreSetting.
    m_setting.strEmcyCobId = HexLower(0x80u + std::uint32_t(m_setting.nNodeId));
}

bool CCanopenSlaveModel::SetSyncProducer(bool on)
{
    m_setting.bSyncProducer = on && SyncCheckEnabled();
    if (!m_setting.bSyncProducer)
        return false;
    // The master is looked at first, then the first other slave that produces. With no producer
    // found the value stays -1 and no question is asked. The other producer keeps its flag until
    // OnOK clears it.
    int producer = -1;
    if (m_network.m_bSyncProducer) {
        producer = m_network.m_byNodeId;
    } else {
        for (size_t i = 0; i < m_network.m_slaves.size(); ++i)
            if (int(i) != m_nIndex && m_network.m_slaves[i].bSyncProducer) {
                producer = m_network.m_slaves[i].byNodeId;
                break;
            }
    }
    if (producer > 0 && !canopenrules::TakeOverSync(producer))
        m_setting.bSyncProducer = false;
    return m_setting.bSyncProducer;
}

std::array<QString, 8> CCanopenSlaveModel::InfoTexts() const
{
    const tagCanSlave& s = m_slave;
    return {s.strDeviceName, Hex08(s.dwProductCode), s.strVendorName, Hex08(s.dwVendorId),
            s.strDeviceType, s.strOrderCode,        Hex08(s.dwRevision), s.strDescription};
}

CCanopenHeartbeatModel CCanopenSlaveModel::HeartbeatDialog() const
{
    // The slave itself is left out, as it does not watch its own heartbeat. The master comes last,
    // which also fixes the order of the node choices.
    std::vector<tagCanHeartBeat> producers;
    for (size_t i = 0; i < m_network.m_slaves.size(); ++i) {
        const tagCanSlave& o = m_network.m_slaves[i];
        if (int(i) != m_nIndex && o.bHeartbeatProducer)
            producers.push_back({1, o.byNodeId, o.wHeartbeatTime});
    }
    if (m_network.m_bHeartbeatProducer)
        producers.push_back({1, m_network.m_byNodeId, m_network.m_wHeartbeatTime});
    return CCanopenHeartbeatModel(m_slave.arrConsumer, std::move(producers));
}

bool CCanopenSlaveModel::StoreSetting()
{
    // Forgets the field of an earlier refusal. All checks come before the first write to m_slave.
    m_focus = noField;
    const Setting& s = m_setting;
    if (!canopenrules::Within(s.nNodeId, 1, canopen::kMaxNodeId))
        return Refuse(nodeId, kIdsRange, {QStringLiteral("1"), QStringLiteral("63")});
    // The master's id is taken too; the slave's own entry is skipped, otherwise an unchanged id
    // would clash with itself.
    bool used = m_network.m_byNodeId == s.nNodeId;
    for (size_t i = 0; i < m_network.m_slaves.size(); ++i)
        used = used || (int(i) != m_nIndex && m_network.m_slaves[i].byNodeId == s.nNodeId);
    if (used)
        return Refuse(nodeId, kIdsNodeExists, {QString::number(s.nNodeId)});
    // Only the numbers of the chosen error control, and the period only with SYNC production, are
    // checked and stored; the others may hold anything.
    const long long heartbeat = canopenrules::TypedNumber(s.strHeartbeatTime), guard = canopenrules::TypedNumber(s.strGuardTime),
                    life = canopenrules::TypedNumber(s.strLifeFactor), period = canopenrules::TypedNumber(s.strSyncPeriod);
    if (s.nErrorControl == 0) {
        if (!canopenrules::Within(heartbeat, 10, 65535))
            return Refuse(heartbeatTime, kIdsRange, {QStringLiteral("10"), QStringLiteral("65535")});
    } else {
        if (!canopenrules::Within(guard, 0, 65535))
            return Refuse(guardTime, kIdsRange, {QStringLiteral("0"), QStringLiteral("65535")});
        if (!canopenrules::Within(life, 0, 255))
            return Refuse(lifeFactor, kIdsRange, {QStringLiteral("0"), QStringLiteral("255")});
    }
    if (s.bSyncProducer && !canopenrules::Within(period, 2, 4294967))
        return Refuse(syncPeriod, kIdsRange, {QStringLiteral("2"), QStringLiteral("4294967")});

    tagCanSlave& t = m_slave;
    // The PDOs' COB-IDs follow a new node id; with the id unchanged they keep what the PDO page set
    // (a PDO switched off, an identifier typed in its properties).
    if (t.byNodeId != s.nNodeId) {
        // Set before the loop, which passes the new id on to the COB-ID lookup.
        t.byNodeId = std::uint8_t(s.nNodeId);
        for (auto* list : {&t.listRxPdo, &t.listTxPdo})
            for (tagCanPdo& p : *list)
                p.dwCobId = g_GetEdsPdoCobId(t.byNodeId, p.wCommIndex, *m_eds);
    }
    t.dwEmcyCobId = 0x80u + t.byNodeId;
    t.bRestore = s.bFactorySettings;
    // Without options the page's position is a mere 0, so the stored one is kept.
    if (!t.arrRestoreOptions.isEmpty())
        t.byRestoreOption = std::uint8_t(s.nRestoreOption);
    t.bNoInit = s.bNoInit;
    t.bContinueOnSdoError = s.bContinueOnSdoError;
    // Compared before the flag is overwritten; the result goes to the rebuild of the start-up list
    // at the end.
    const bool createAllChanged = bool(t.bCreateAllSdo) != s.bCreateAllSdo;
    t.bCreateAllSdo = s.bCreateAllSdo;
    t.bEmcyEnable = s.bEmcyCobId;
    t.bCheckProduct = s.bCheckProduct;
    t.bCheckVendor = s.bCheckVendor;
    t.bCheckRevision = s.bCheckRevision;
    if (s.nErrorControl == 0) {
        t.bHeartbeatProducer = TRUE;
        t.bNodeGuarding = FALSE;
        t.wHeartbeatTime = std::uint16_t(heartbeat);
    } else {
        t.byLifeTimeFactor = std::uint8_t(life);
        t.bHeartbeatProducer = FALSE;
        t.bNodeGuarding = TRUE;
        t.wGuardTime = std::uint16_t(guard);
        // Under node guarding the consumer entries are disabled but their number stays the same.
        for (tagCanHeartBeat& e : t.arrConsumer)
            e = {0, 0, 750};
    }
    t.bSyncProducer = s.bSyncProducer;
    if (s.bSyncProducer)
        t.dwSyncPeriod = std::uint32_t(period);
    // Comes last because it works on the slave with all new settings in place.
    g_BuildStartupSdoList(t, createAllChanged ? TRUE : FALSE, *m_eds);
    return true;
}

bool CCanopenSlaveModel::LeavePage(Page page)
{
    if (page == settingPage && !StoreSetting())
        return false;
    if (page == pdoPage)
        g_BuildStartupSdoList(m_slave, FALSE, *m_eds);
    if (page == sdoPage && m_sdoCommit)
        m_sdoCommit();
    // Only reached when the page was not refused. OnOK handles just the pages still marked, so one
    // that was left is not stored twice.
    m_activated[page] = false;
    return true;
}

bool CCanopenSlaveModel::OnOK(CanopenData& network)
{
    if (m_nIndex < 0 || m_nIndex >= int(network.m_slaves.size()))
        return false;
    if (m_activated[settingPage] && !StoreSetting())
        return false;
    if (m_activated[pdoPage])
        g_BuildStartupSdoList(m_slave, FALSE, *m_eds);
    if (m_activated[sdoPage] && m_sdoCommit)
        m_sdoCommit();
    // Clears this slave's flag as well, so it must come before the copy with its flag set is put
    // back below.
    if (m_slave.bSyncProducer) {
        network.m_bSyncProducer = FALSE;
        for (tagCanSlave& s : network.m_slaves)
            s.bSyncProducer = FALSE;
    }
    network.m_slaves[size_t(m_nIndex)] = m_slave;
    return true;
}
