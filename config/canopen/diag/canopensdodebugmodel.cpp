#include "config/canopen/diag/canopensdodebugmodel.h"
#include "config/canopen/sheetrules.h"
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopentypes.h"
#include "platform/core/strings.h"

#include <algorithm>
#include <chrono>

using dlgtext::T;
using namespace canopendiag;

namespace {
const QString kSd361 = QStringLiteral("SD361");

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QString DataTypeName(int type)
{
    const canopen::tagBasicType* t = canopen::FindBasicType(type);
    return t ? QString::fromLatin1(t->name) : QString();
}

// A limit of the EDS in any of the file's number forms; nothing for a formula ("^"), a text that
// is no number or one that depends on the node id.
std::optional<std::uint32_t> ParseLimit(const QString& text)
{
    const eds::tagNumber n = eds::ReadNumber(text);
    if (text.contains(u'^') || !n.bNumber || n.bNodeId)
        return std::nullopt;
    return std::uint32_t(n.value);
}

// "SD358:SD357" as eight hexadecimal digits, for a value of more than 4 bytes "SD360:SD359:SD358:SD357"
// as sixteen; a register missing from the answer gives "0000".
QString DataWords(const Values& values, bool wide)
{
    const auto word = [&](const char* name) { return EmcyCodeText(Number(values, QLatin1String(name)).value_or(0)).mid(2); };
    return (wide ? word("SD360") + word("SD359") : QString()) + word("SD358") + word("SD357");
}

int BitLength(int dataType)
{
    return LengthCode(dataType) * 8;
}

// The result lines and the diagnosis run label and value together in Chinese, as the controller's
// documentation writes them; in English a blank parts them, and the items of a line are parted by
// a comma and a blank.
bool Chinese()
{
    return g_GetStringLanguage() == 2052;
}

QString Labelled(UINT label, const QString& value)
{
    return g_LoadString(label) + (Chinese() ? QString() : QStringLiteral(" ")) + value;
}

// "label:value" as one item of a line.
QString Colon(UINT label, const QString& value)
{
    return g_LoadString(label) + (Chinese() ? QStringLiteral(":") : QStringLiteral(": ")) + value;
}

QString ItemSeparator()
{
    return Chinese() ? QStringLiteral(",") : QStringLiteral(", ");
}
}  // namespace

CCanopenSdoDebugModel::CCanopenSdoDebugModel(const CanopenData& network, EdsSource eds, ICanDiagLink& link)
    : m_network(network), m_stateBase(StateBase(network)), m_edsOf(std::move(eds)), m_client(link, *this), m_steady(SteadyMs)
{
    for (const tagCanSlave& s : m_network.m_slaves)
        m_nodes << QString::number(s.byNodeId);
    // The list sorts as text: "10" before "2".
    m_nodes.sort();
    if (!m_nodes.isEmpty()) {
        m_nNodeSel = 0;
        LoadObjectList();
    }
}

QStringList CCanopenSdoDebugModel::WatchListFor(EnumSdoRequest mode, int nodeId) const
{
    switch (mode) {
    case emSdoRead: return {"SD357", "SD358", "SD359", "SD360", kSd361};
    case emSdoWrite: return {"SD357", "SD358", kSd361};
    case emSdoNone: break;
    }
    QStringList idle{"SD348", "SD349", "SD350", "SD351", "SD352", "SD365", "SD366"};
    if (m_stateBase)
        idle << StateRegister(*m_stateBase, nodeId);
    return idle;
}

const tagCanSlave* CCanopenSdoDebugModel::SelectedSlave() const
{
    if (m_nNodeSel < 0 || m_nNodeSel >= m_nodes.size())
        return nullptr;
    const int id = m_nodes[m_nNodeSel].toInt();
    for (const tagCanSlave& s : m_network.m_slaves)
        if (s.byNodeId == id)
            return &s;
    return nullptr;
}

// ---- the object lists ----

void CCanopenSdoDebugModel::LoadObjectList()
{
    const tagCanSlave* slave = SelectedSlave();
    m_eds = slave && m_edsOf ? m_edsOf(*slave) : nullptr;
    m_indexes.clear();
    m_subs.clear();
    m_nIndexSel = m_nSubIndexSel = -1;
    m_strDataType.clear();
    m_nDataType = 0;
    if (!m_eds)
        return;
    for (const char* section : {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"}) {
        const QString name = QLatin1String(section);
        const int n = int(std::min<std::uint32_t>(m_eds->Int(name, u"SupportedObjects"), eds::kMaxListObjects));
        for (int k = 1; k <= n; ++k) {
            const std::uint32_t index = m_eds->Int(name, QString::number(k));
            // A missing entry reads as 0, which names no object.
            if (index > 0 && index <= 0xFFFF)
                m_indexes << eds::ObjectSection(index);
        }
    }
    m_indexes.sort();
    if (!m_indexes.isEmpty()) {
        m_nIndexSel = 0;
        LoadSubIndexList();
    }
}

void CCanopenSdoDebugModel::LoadSubIndexList()
{
    m_subs.clear();
    m_nSubIndexSel = -1;
    m_strDataType.clear();
    m_nDataType = 0;
    if (!m_eds || m_nIndexSel < 0)
        return;
    const QString index = m_indexes[m_nIndexSel];
    if (m_eds->Int(index, u"SubNumber") == 0) {
        m_subs << QStringLiteral("0");
    } else {
        const std::uint32_t highest = std::min<std::uint32_t>(m_eds->Int(index + QStringLiteral("sub0"), u"DefaultValue"), 255);
        for (std::uint32_t i = 0; i <= highest; ++i)
            if (!m_eds->Text(index + QStringLiteral("sub") + QString::number(i, 16).toUpper(), u"AccessType").isEmpty())
                m_subs << QString::number(i, 16).toUpper();
    }
    if (!m_subs.isEmpty()) {
        m_nSubIndexSel = 0;
        UpdateDataType();
    }
}

QString CCanopenSdoDebugModel::ObjectSection() const
{
    const QString index = m_indexes.value(m_nIndexSel);
    const QString sub = m_subs.value(m_nSubIndexSel);
    if (sub != QLatin1String("0"))
        return index + QStringLiteral("sub") + sub;
    return m_eds->Int(index, u"SubNumber") != 0 ? index + QStringLiteral("sub0") : index;
}

QString CCanopenSdoDebugModel::ReadAccess() const
{
    if (!m_eds || m_nSubIndexSel < 0)
        return {};
    const QString index = m_indexes[m_nIndexSel];
    const QString sub = m_subs[m_nSubIndexSel];
    QString access;
    if (sub != QLatin1String("0")) {
        access = m_eds->Text(index + QStringLiteral("sub") + sub, u"AccessType");
    } else {
        access = m_eds->Text(index, u"AccessType");
        if (access.isEmpty())
            access = m_eds->Text(index + QStringLiteral("sub0"), u"AccessType");
    }
    return access.toUpper();
}

void CCanopenSdoDebugModel::UpdateDataType()
{
    m_nDataType = int(m_eds->Int(ObjectSection(), u"DataType"));
    m_strDataType = DataTypeName(m_nDataType);
    if (m_strDataType.isEmpty())
        m_nDataType = 0;
}

bool CCanopenSdoDebugModel::NmtEnabled() const
{
    return Monitoring() && !m_network.m_bNoAccessWhileRunning;
}

bool CCanopenSdoDebugModel::ReadEnabled() const
{
    const QString access = ReadAccess();
    return NmtEnabled() && !access.isEmpty() && access != QLatin1String("WO");
}

bool CCanopenSdoDebugModel::WriteEnabled() const
{
    const QString access = ReadAccess();
    return NmtEnabled() && canopen::IsWritableAccess(access);
}

// ---- selections ----

void CCanopenSdoDebugModel::SelectNode(int row)
{
    if (row == m_nNodeSel || row < 0 || row >= m_nodes.size())
        return;
    m_nNodeSel = row;
    m_strOnlineState = QStringLiteral("--");
    m_strErrorStep.clear();
    m_strDiagnosis.clear();
    m_emcy.clear();
    // The state seen was the other node's.
    m_bNodeOffline = false;
    LoadObjectList();
    // The registers follow at once: an answer for the node left is not shown under this one.
    if (Monitoring() && m_nRequest == emSdoNone)
        BuildWatchList(emSdoNone);
    Refresh();
}

void CCanopenSdoDebugModel::SelectIndex(int row)
{
    if (row == m_nIndexSel || row < 0 || row >= m_indexes.size())
        return;
    m_nIndexSel = row;
    LoadSubIndexList();
    Refresh();
}

void CCanopenSdoDebugModel::SelectSubIndex(int row)
{
    if (row == m_nSubIndexSel || row < 0 || row >= m_subs.size())
        return;
    m_nSubIndexSel = row;
    UpdateDataType();
    Refresh();
}

void CCanopenSdoDebugModel::SelectRadix(int radix)
{
    if (radix == m_nRadix || (radix != 0 && radix != 1))
        return;
    m_nRadix = radix;
    if (!m_strValue.isEmpty()) {
        // From the radix left to the one chosen; a text that is no number stays as typed.
        std::uint32_t low, high;
        if (!LimitsOf(m_nDataType, low, high)) {
            if (const std::optional<std::uint64_t> v = ParseTypedValue(m_strValue, radix == 1 ? 16 : 10, m_nDataType))
                m_strValue = FormatTypedValue(*v, radix == 1 ? 10 : 16, m_nDataType);
        } else if (const std::optional<std::uint32_t> v = ParseValue(m_strValue, radix == 1 ? 16 : 10)) {
            m_strValue = FormatValue(*v, radix == 1 ? 10 : 16, m_nDataType);
        }
    }
    Refresh();
}

// ---- polling ----

void CCanopenSdoDebugModel::StartMonitor()
{
    if (Monitoring() || m_starting || m_nodes.isEmpty())
        return;
    m_starting = true;
    m_client.Start(WatchListFor(emSdoNone, m_nodes[m_nNodeSel].toInt()));
}

void CCanopenSdoDebugModel::StopMonitor()
{
    m_client.Stop();
}

void CCanopenSdoDebugModel::PollingChanged(bool polling)
{
    m_nRequest = emSdoNone;
    if (polling) {
        m_starting = false;
        m_nWatchMode = emSdoNone;
        const int id = m_nodes[m_nNodeSel].toInt();
        if (id != m_nNodeId) {
            m_emcy.clear();
            m_nLastEmcyCode = 0;
            m_nNodeId = id;
        }
        // The list the start asked for, unless the node changed while the controller was asked.
        m_client.SetWatchList(WatchListFor(emSdoNone, m_nNodeId));
    }
    Refresh();
}

void CCanopenSdoDebugModel::LinkFailed()
{
    if (m_starting) {
        m_starting = false;
        Message(g_LoadString(64326));
        return;
    }
    AddResultLine(g_LoadString(64326));
    Refresh();
}

void CCanopenSdoDebugModel::Tick()
{
    if (!Monitoring())
        return;
    if (m_nRequest != emSdoNone && m_steady() >= m_sent.deadline)
        FailRequest();
    BuildWatchList(m_nRequest);
    m_client.Tick();
    Refresh();
}

void CCanopenSdoDebugModel::BuildWatchList(EnumSdoRequest mode)
{
    bool changed = int(mode) != m_nWatchMode;
    if (mode == emSdoNone && m_nNodeSel >= 0) {
        const int id = m_nodes[m_nNodeSel].toInt();
        if (id != m_nNodeId) {
            m_emcy.clear();
            m_nLastEmcyCode = 0;
            m_nNodeId = id;
            changed = true;
        }
    }
    if (!changed)
        return;
    m_nWatchMode = mode;
    m_client.SetWatchList(WatchListFor(mode, m_nNodeId));
}

void CCanopenSdoDebugModel::ValuesArrived(const Values& values)
{
    if (m_nNodeId > 0 && m_nRequest == emSdoNone) {
        // The node's state tells an answer of its idle list; without node monitoring the
        // emergency does.
        const std::optional<QString> state =
            m_stateBase ? Find(values, StateRegister(*m_stateBase, m_nNodeId)) : Find(values, QStringLiteral("SD348"));
        if (m_stateBase && state && state->isEmpty()) {
            StopMonitor();
            AddResultLine(g_LoadString(64326));
            Refresh();
            return;
        }
        if (state)
            UpdateIdle(values);
    }
    if (m_nRequest != emSdoNone)
        UpdateRequest(values);
    Refresh();
}

void CCanopenSdoDebugModel::UpdateIdle(const Values& values)
{
    if (m_stateBase) {
        const QString state = Find(values, StateRegister(*m_stateBase, m_nNodeId)).value_or(QString());
        m_strOnlineState = StateText(state);
        m_bNodeOffline = state.trimmed() == QLatin1String("255");
    }

    m_strErrorStep.clear();
    if (Number(values, QStringLiteral("SD365")) == m_nNodeId)
        m_strErrorStep = Find(values, QStringLiteral("SD366")).value_or(QString());

    m_strDiagnosis.clear();
    const std::optional<EmcySighting> emcy = EmcyOf(values);
    if (!emcy)
        return;
    // The latest emergency of any node: its time is kept even when it is another node's.
    const QDateTime came = m_log ? m_log->Seen(*emcy, m_clock()) : m_clock();
    if (emcy->node != m_nNodeId)
        return;
    m_strDiagnosis = Labelled(64323, EmcyCodeText(emcy->code));
    // Only the last row is compared: the same emergency in every answer adds one row.
    if (emcy->code == m_nLastEmcyCode)
        return;
    m_nLastEmcyCode = emcy->code;
    if (int(m_emcy.size()) >= kMaxEmcyRows)
        m_emcy.erase(m_emcy.begin());
    m_emcy.push_back({EmcyTimeText(came), EmcyCodeText(emcy->code),
                      emcy->errorRegister >= 0 ? ErrorRegisterText(emcy->errorRegister) : QString(),
                      ManufacturerField(emcy->data1, emcy->data2)});
}

void CCanopenSdoDebugModel::UpdateRequest(const Values& values)
{
    const std::optional<int> sd361 = Number(values, kSd361);
    // No status yet, or the controller still shows the request's code: the transfer runs.
    if (!sd361 || StatusOf(*sd361).running) {
        if (m_steady() >= m_sent.deadline)
            FailRequest();
        return;
    }
    const SdoStatus status = StatusOf(*sd361);
    // An abort code fills the low words only.
    const QString data = DataWords(values, status.ok && LengthCode(m_sent.dataType) > 4);
    QString line = SentLine(status.ok);
    if (status.ok) {
        line += ItemSeparator() + Colon(64284, QStringLiteral("0x") + data) + QLatin1Char('.');
        std::uint32_t low, high;
        if (status.valuePresent)
            m_strValue = m_nRadix == 0                               ? data
                         : LimitsOf(m_sent.dataType, low, high) ? FormatValue(data.toUInt(nullptr, 16), 10, m_sent.dataType)
                                                                  : FormatTypedValue(data.toULongLong(nullptr, 16), 10, m_sent.dataType);
    } else {
        // The code and, for one of the protocol's own, what it means.
        const QString meaning = AbortCodeText(data.toUInt(nullptr, 16));
        const QString code = QStringLiteral("0x") + data;
        line += ItemSeparator() + Colon(64323, meaning.isEmpty() ? code : g_FormatText(T("%s（%s）"), {code, meaning})) + QLatin1Char('.');
        if (m_sent.read)
            m_strValue.clear();
    }
    AddResultLine(line);
    m_nRequest = emSdoNone;
}

QString CCanopenSdoDebugModel::SentLine(bool ok) const
{
    const QString items[] = {Labelled(64340, m_sent.node), Labelled(64276, QStringLiteral("0x") + m_sent.index),
                             Labelled(64277, QStringLiteral("0x") + m_sent.sub.rightJustified(2, QLatin1Char('0'))),
                             Labelled(64278, QString::number(BitLength(m_sent.dataType)))};
    QStringList parts(std::begin(items), std::end(items));
    return Colon(m_sent.read ? (ok ? 64338 : 64334) : (ok ? 64339 : 64337), parts.join(ItemSeparator()));
}

void CCanopenSdoDebugModel::FailRequest()
{
    // The controller took the request but never finished it.
    AddResultLine(SentLine(false) + ItemSeparator() +
                  g_FormatText(T("控制器在 %s 秒内没有完成传送"), {QString::number(kRequestTimeoutMs / 1000)}) + QLatin1Char('.'));
    m_nRequest = emSdoNone;
}

// ---- requests ----

bool CCanopenSdoDebugModel::SendRequest(Writing kind, const std::vector<Write>& writes)
{
    if (!m_client.WriteRequest(writes))
        return false;
    m_writing = kind;
    return true;
}

void CCanopenSdoDebugModel::ReadSdo()
{
    if (!NmtEnabled() || Busy())
        return;
    if (m_bNodeOffline) {
        Message(g_LoadString(64329));
        return;
    }
    const QString access = ReadAccess();
    if (access.isEmpty() || access == QLatin1String("WO")) {
        Message(g_LoadString(64332));
        return;
    }
    if (LengthCode(m_nDataType) == 0) {
        Message(g_LoadString(64333));
        return;
    }
    m_sent = {m_nodes[m_nNodeSel], m_indexes[m_nIndexSel], m_subs[m_nSubIndexSel], m_nDataType, true, 0};
    if (!SendRequest(kWritingRead, SdoReadRequest(m_sent.node.toInt(), m_sent.index.toInt(nullptr, 16),
                                                  m_sent.sub.toInt(nullptr, 16), m_nDataType)))
        AddResultLine(g_LoadString(64334));
    Refresh();
}

void CCanopenSdoDebugModel::WriteSdo()
{
    if (!NmtEnabled() || Busy())
        return;
    if (m_bNodeOffline) {
        Message(g_LoadString(64329));
        return;
    }
    if (m_strValue.trimmed().isEmpty()) {
        if (m_view)
            m_view->FocusValue();
        return;
    }
    const QString section = m_eds && m_nSubIndexSel >= 0 ? ObjectSection() : QString();
    const QString access = m_eds ? m_eds->Text(section, u"AccessType").toUpper() : QString();
    // A constant is as read-only as "ro": the node would only refuse the write.
    if (access.isEmpty() || canopen::IsReadOnlyAccess(access)) {
        Message(g_LoadString(64335));
        return;
    }
    const int dataType = int(m_eds->Int(section, u"DataType"));
    const int radix = m_nRadix == 0 ? 16 : 10;
    std::uint64_t value = 0;
    std::uint32_t low = 0, high = 0;
    if (LimitsOf(dataType, low, high)) {
        // The EDS narrows the type's range, unless a limit is a formula ("^") or no number.
        for (auto [key, limit] : {std::pair{u"LowLimit", &low}, std::pair{u"HighLimit", &high}})
            if (const std::optional<std::uint32_t> v = ParseLimit(m_eds->Text(section, QStringView(key))))
                *limit = *v;
        const std::optional<std::uint32_t> v = ParseValue(m_strValue, radix);
        if (!v || !InRange(*v, low, high, dataType)) {
            Message(g_FormatString(64336, {FormatValue(low, radix, dataType), FormatValue(high, radix, dataType)}));
            if (m_view)
                m_view->FocusValue();
            return;
        }
        value = *v;
    } else if (LengthCode(dataType) != 0) {
        // A real, a wider integer or a boolean: taken in its own type, or refused naming why.
        int check = 0;
        const std::optional<std::uint64_t> v = ParseTypedValue(m_strValue, radix, dataType, &check);
        if (!v) {
            Message(canopenrules::TypedValueMessage(T("数据值"), check, dataType, m_strValue, false));
            if (m_view)
                m_view->FocusValue();
            return;
        }
        value = *v;
    } else {
        Message(g_LoadString(64333));
        return;
    }
    const QString node = m_nodes[m_nNodeSel];
    const QString index = m_indexes[m_nIndexSel];
    const QString sub = m_subs[m_nSubIndexSel];
    // A write changes a live device: it is asked for first.
    if (!m_view ||
        !m_view->Confirm(g_FormatText(T("站点%s，索引0x%s，子索引0x%s：确定写入数值%s吗？"), {node, index, sub.rightJustified(2, QLatin1Char('0')), m_strValue.trimmed()})))
        return;
    m_sent = {node, index, sub, dataType, false, 0};
    if (!SendRequest(kWritingWrite, SdoWriteRequest(node.toInt(), index.toInt(nullptr, 16), sub.toInt(nullptr, 16), dataType, value)))
        AddResultLine(g_LoadString(64337));
    Refresh();
}

void CCanopenSdoDebugModel::SendNmt(Command command)
{
    if (!NmtEnabled())
        return;
    if (m_bNodeOffline) {
        Message(g_LoadString(64329));
        return;
    }
    const QString node = m_nodes[m_nNodeSel];
    const char* question = nullptr;
    switch (command) {
    case emNmtStop: question = "确定停止站点%s吗？"; break;
    case emNmtResetNode: question = "确定复位站点%s吗？"; break;
    case emNmtResetComm: question = "确定复位站点%s的通讯吗？"; break;
    default: break;
    }
    // Stopping or resetting a node on a live bus is asked for first.
    if (question && (!m_view || !m_view->Confirm(g_FormatText(T(question), {node}))))
        return;
    // An NMT command does not wait for an SDO result; only the registers of another request
    // still being written hold it back.
    if (!SendRequest(kWritingNmt, NmtRequest(node.toInt(), command)))
        AddResultLine(g_LoadString(64331));
    Refresh();
}

void CCanopenSdoDebugModel::RequestWritten(const RegisterWrite& last)
{
    const Writing kind = m_writing;
    const bool ok = last.Ok();
    // Nothing of a request that did not reach the controller whole is done: the line says why.
    if (kind == kWritingNmt)
        AddResultLine(ok ? g_LoadString(64330) : g_LoadString(64331) + QLatin1Char(':') + WriteFailureText(last) + QLatin1Char('.'));
    else if (kind != kWritingNone && !ok)
        AddResultLine(SentLine(false) + ItemSeparator() + WriteFailureText(last) + QLatin1Char('.'));
    m_writing = kWritingNone;
    if (ok && (kind == kWritingRead || kind == kWritingWrite) && Monitoring()) {
        // The result is read from the next tick on, until it is in or the time is up.
        m_nRequest = kind == kWritingRead ? emSdoRead : emSdoWrite;
        m_sent.deadline = m_steady() + kRequestTimeoutMs;
        BuildWatchList(m_nRequest);
    }
    Refresh();
}

void CCanopenSdoDebugModel::ClearResults()
{
    m_results.clear();
    Refresh();
}

void CCanopenSdoDebugModel::AddResultLine(const QString& line)
{
    m_results << line;
}

void CCanopenSdoDebugModel::Message(const QString& text)
{
    if (m_view)
        m_view->ShowMessage(text);
}

void CCanopenSdoDebugModel::Refresh()
{
    if (m_view)
        m_view->Refresh();
}
