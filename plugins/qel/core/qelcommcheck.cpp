/*
 * Runs the connection check in stages and stops at the first one that fails. Run asks for the
 * model, uploads and decodes the system block, has g_QelPortSetup pick a port and CheckSetup judge
 * it, and only then scans the stations. One QelCheckResult is filled along the way, so an early
 * return still carries the text gathered so far. The link calls block and the N:N scan also
 * sleeps, so the caller is held up for the whole check.
 */
#include "plugins/qel/core/qelcommcheck.h"

#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "plugins/qel/core/qelpack.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace qel {

namespace {

// Indexed by the low three bits of the port word, so the order matters: code 1 is 19200 and code 7
// is 115200.
const char* const kBaudTexts[8] = {"38400", "19200", "9600", "4800", "2400", "1200", "57600", "115200"};

std::uint16_t PortWord(const tagPortParam& p)
{
    // The format makes the low byte and the flags the high byte. Format 0x81 with flags 0x60 gives
    // 0x6081: protocol bits 3, parity 0, baud code 1.
    return std::uint16_t(p.Format() | p.Flags() << 8);
}

}  // namespace

QelPortSetup g_QelPortSetup(const tagSysBlockInfo& info, QelMode mode)
{
    const int wanted = mode == QelMode::NN ? emPortNN : emPortModbus;
    int port = 1;
    // The search stops at the first match, so COM1 wins when both ports carry the wanted protocol.
    for (int p : {1, 2})
        if (sysblockports::GetProtocol(info, p) == wanted) {
            port = p;
            break;
        }
    QelPortSetup s;
    s.port = port;
    s.protocol = sysblockports::GetProtocol(info, port);
    // Both blocks come from the chosen port whatever protocol it is set to, so the setup is filled
    // even after falling back to COM1.
    const tagPortParam nn = sysblockports::GetBlock(info, port, emPortNN);
    const tagPortParam mb = sysblockports::GetBlock(info, port, emPortModbus);
    s.nnWord = PortWord(nn);
    s.nnStation = std::int16_t(nn.GetWord(tagPortParam::nStation));
    s.nnRefresh = std::int16_t(nn.GetWord(tagPortParam::nRefreshMode));
    s.nnStations = std::int16_t(nn.GetWord(tagPortParam::nMaxStations));
    s.modbusWord = PortWord(mb);
    s.modbusAddress = std::int16_t(mb.GetWord(tagPortParam::nStation));
    return s;
}

CQelCommCheck::CQelCommCheck(IQelCheckLink& link, std::function<QString(unsigned)> text,
                             std::function<QString(std::uint16_t)> modelName)
    : m_link(link), m_text(std::move(text)), m_modelName(std::move(modelName))
{}

QString CQelCommCheck::FailureText(long r) const
{
    const QString link = LinkLine();
    // Results 3 and 4 have their own texts and every other value shares 57703. The link line is
    // added only when there is one, which avoids a trailing line break.
    return m_text(57700) + m_text(r == 3 ? 57702 : r == 4 ? 57701 : 57703) + (link.isEmpty() ? QString() : QStringLiteral("\r\n") + link);
}

QString CQelCommCheck::LinkLine() const
{
    const QString link = m_link.LinkName();
    return link.isEmpty() ? QString() : m_text(57903).arg(link);
}

QelCheckResult CQelCommCheck::Run(QelMode mode)
{
    QelCheckResult r;
    // The scans write rows by index, so there must be a row for each station beforehand: nine for
    // MODBUS, seven for N:N. Extension mode has none.
    if (mode == QelMode::Modbus)
        r.rows = QStringList(9, QString());
    else if (mode == QelMode::NN)
        r.rows = QStringList(7, QString());
    const QString failed = m_text(57672), normal = m_text(57671);

    std::uint16_t model = 0;
    if (const long res = m_link.GetModelCode(&model); res != 1) {
        r.plcLabel = failed;
        r.description = FailureText(res);
        return r;
    }
    const QString name = m_modelName(model);
    if (name.isEmpty()) {
        r.plcLabel = failed;
        r.description = m_text(57696);
        return r;
    }
    // A stopped controller is no failed connection: the modules' settings go up and down with
    // the controller stopped as well, and so does this check.
    r.description = m_text(57698) + LinkLine() + m_text(57699) + name + QStringLiteral("\r\n\r\n");
    r.plcLabel = normal;
    // Extension mode needs no serial port settings, so its check is complete here with setupLabel
    // and rows left empty.
    if (mode == QelMode::Extension)
        return r;

    // The system block goes into a private folder that is removed whatever happens.
    tagSysBlockInfo info;
    // Declared outside the block so that the temporary folder is already gone when the outcome is
    // judged.
    bool loaded = false;
    {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            r.description = m_text(57692);
            return r;
        }
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = dir.filePath(QStringLiteral("block.temp"));
        if (const long res = m_link.UploadSystemBlock(path); res != 1) {
            r.plcLabel = failed;
            r.description = FailureText(res);
            return r;
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // The controller's "PLCAPP.SSC": the system block's download image in its envelope.
            CRawImage image(ucode::emSSC);
            // At most 1 MiB is read. The block is parsed only if the envelope decodes; a file that
            // cannot be opened also leaves loaded false and ends in message 57692.
            loaded = image.Decode(file.read(1 << 20)) && info.SetFromDownloadImage(image.m_body);
        }
    }
    if (!loaded) {
        r.description = m_text(57692);
        return r;
    }
    // Stands unless CheckSetup replaces it with the number from the port settings.
    int stations = 7;
    bool setupOk = false;
    const QelPortSetup port = g_QelPortSetup(info, mode);
    CheckSetup(mode, port, r, &stations, &setupOk);
    if (!setupOk)
        return r;
    if (mode == QelMode::NN)
        ScanNN(stations, r);
    else
        ScanModbus(port, r);
    return r;
}

// Collects every reason that applies instead of stopping at the first, so the user can correct
// them together. setupOk is set on each path, but stationsToScan only when the protocol bits are
// 3, so the caller must give it a starting value.
void CQelCommCheck::CheckSetup(QelMode mode, const QelPortSetup& port, QelCheckResult& r, int* stationsToScan,
                               bool* setupOk) const
{
    const QString failed = m_text(57672), normal = m_text(57671);
    // The port the settings were read from leads the report, right or wrong.
    r.description += m_text(57901).arg(port.port);
    QString reasons;
    if (mode == QelMode::NN) {
        if (port.protocol != 3)
            reasons += m_text(57674);
        if (port.nnStation != 0)
            reasons += m_text(57675);
        if (port.nnRefresh != 16)
            reasons += m_text(57676);
        if (!reasons.isEmpty()) {
            r.setupLabel = failed;
            r.description += reasons;
            *setupOk = false;
            return;
        }
    } else {
        if (port.protocol != 2)
            reasons += m_text(57677);
        // The controller must be master (bit 12 set) and not use ASCII (bit 11 clear). A word of
        // 0x5000 passes both tests, 0x5800 fails the second.
        if (!(port.modbusWord & 0x1000))
            reasons += m_text(57678);
        if (port.modbusWord & 0x0800)
            reasons += m_text(57679);
        if (!reasons.isEmpty()) {
            r.description += m_text(57680) + reasons;
            r.setupLabel = failed;
            *setupOk = false;
            return;
        }
        r.description += m_text(57681).arg(port.modbusAddress);
    }
    r.setupLabel = normal;
    *setupOk = true;

    // The port report.
    r.description += m_text(57682);
    const std::uint16_t word = port.protocol == 3 ? port.nnWord : port.protocol == 2 ? port.modbusWord : 0;
    const int protocolBits = word >> 13;
    if (protocolBits == 3)
        r.description += m_text(57683);
    else if (protocolBits == 2)
        r.description += m_text(57684);
    // The mask keeps the index within 0 to 7, the bounds of the table.
    r.description += m_text(57685) + QString::fromLatin1(kBaudTexts[word & 7]) + QStringLiteral("\r\n");
    const int parity = (word >> 4) & 3;
    // Parity code 1 has no text, so the line then ends after its caption.
    const QString parityText = parity == 0   ? m_text(57687)
                               : parity == 2 ? m_text(57689)
                               : parity == 3 ? m_text(57688)
                                             : QString();
    r.description += m_text(57686) + parityText + QStringLiteral("\r\n");
    if (protocolBits == 3) {
        // The report shows the number as stored, while the scan is held to the seven rows: 12
        // scans 7 stations and a negative number scans none.
        r.description += m_text(57690) + QString::number(port.nnStations) + m_text(57691);
        *stationsToScan = std::clamp<int>(port.nnStations, 0, 7);
    }
}

void CQelCommCheck::ScanModbus(const QelPortSetup& port, QelCheckResult& r)
{
    for (int s = 1; s <= 9; ++s) {
        // The controller does not query its own address; that row is marked as taken by it.
        if (s == port.modbusAddress) {
            r.rows[s - 1] = QStringLiteral("PLC");
            continue;
        }
        // From the third byte on this is a MODBUS read: station, function 3, register 0x0FFF, one
        // register. The frame does not begin with 0x03, so the answer has to be fetched with
        // ExtendReceive.
        std::uint8_t frame[8] = {0x00, 0x0A, std::uint8_t(s), 0x03, 0x0F, 0xFF, 0x00, 0x01};
        std::uint8_t answer[256] = {};
        // The second call is made only if the first fails, so sending and receiving each get one
        // retry before the station counts as absent.
        const bool sent = m_link.ExtendSend(frame, 8, 8) == 1 || m_link.ExtendSend(frame, 8, 8) == 1;
        if (!sent || (m_link.ExtendReceive(answer, 256) != 1 && m_link.ExtendReceive(answer, 256) != 1)) {
            r.rows[s - 1] = m_text(57694);
            continue;
        }
        // The value follows station, function and byte count, high byte first: 0x12, 0x34 is
        // 0x1234. A station that answers with an unknown id gets an empty row, not the text for no
        // answer.
        const std::uint16_t id = std::uint16_t(answer[3] << 8 | answer[4]);
        r.rows[s - 1] = id == kQel04Id ? QStringLiteral("Qel04") : id == kQel08Id ? QStringLiteral("Qel08") : QString();
    }
}

void CQelCommCheck::ScanNN(int stations, QelCheckResult& r)
{
    // With no stations to ask the rows stay empty and inquiryFailed stays false.
    if (stations <= 0)
        return;
    QThread::msleep(200);
    QVector<bool> bits;
    bool read = m_link.ReadSpecialBits(141, stations, bits);
    // Up to three more reads follow the first, so the sleeps add up to 500 ms at worst.
    for (int i = 0; !read && i < 3; ++i) {
        QThread::msleep(100);
        read = m_link.ReadSpecialBits(141, stations, bits);
    }
    // A short answer counts as none, which keeps bits[i] below within bounds.
    if (!read || bits.size() < stations) {
        r.inquiryFailed = true;
        return;
    }
    // SM(141+i) off: station i+1 is on the network.
    for (int i = 0; i < stations && i < r.rows.size(); ++i)
        r.rows[i] = bits[i] ? QStringLiteral("OFF") : QStringLiteral("ON");
}

}  // namespace qel
