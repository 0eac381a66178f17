#include "sim/devices/gprs/nxgprsterminal.h"

#include "extlib/tavrin/link.h"

#include <QCommandLineParser>
#include <QStringList>

#include <chrono>

#include <modbus.h>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int kFirstRegister = 4998;
constexpr int kLastRegister = 6268;
constexpr int kInfoRegister = 5240;

// The packet number of a transfer's request by its start register (0: not a transfer packet).
int GprsPacketOf(int start)
{
    if (start >= 5000 && start <= 5100 && (start - 5000) % 20 == 0)
        return (start - 5000) / 20 + 1;
    if (start == 6000)
        return 7;
    if (start >= 6005 && start <= 6245 && (start - 6005) % 20 == 0)
        return (start - 6005) / 20 + 8;
    return start == 6265 ? 21 : 0;
}

bool GprsIsConfigRegister(int r)
{
    return (r >= 5000 && r <= 5119) || (r >= 6000 && r <= 6268);
}
}  // namespace

CNxGprsTerminal::CNxGprsTerminal() : m_registers(kLastRegister - kFirstRegister + 1, 0)
{
    // Hardware 2, software 105 and a card number of 11 digits.
    m_registers[kInfoRegister - kFirstRegister] = 2;
    m_registers[kInfoRegister + 1 - kFirstRegister] = 105;
    SetCard(QStringLiteral("13912345678"));
}

CNxGprsTerminal::~CNxGprsTerminal()
{
    Close();
}

void CNxGprsTerminal::SetCard(const QString& card)
{
    const QByteArray b = card.left(12).toLatin1().leftJustified(12, '\0', true);
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < 6; ++i)
        m_registers[size_t(kInfoRegister + 2 + i - kFirstRegister)] =
            std::uint16_t(std::uint8_t(b[2 * i]) << 8 | std::uint8_t(b[2 * i + 1]));
}

bool CNxGprsTerminal::Open(QString* path, QString* error)
{
    int master = -1, slave = -1;
    if (!g_OpenPtyLine(9600, master, slave, *path)) {
        if (error)
            *error = QStringLiteral("cannot open a pseudo-terminal for the GPRS terminal");
        return false;
    }
    m_master = master;
    m_slave = slave;
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CNxGprsTerminal::Close()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_master, &m_slave})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

int CNxGprsTerminal::Judge(int function, int start, int count)
{
    if (function == 16 && start == kFirstRegister && count == 4)
        return 0;  // the password: judged by its content
    const int packet = GprsPacketOf(start);
    if (packet != 0 && packet == m_failPacket)
        return MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
    if (function == 16) {
        for (int r = start; r < start + count; ++r)
            if (!GprsIsConfigRegister(r))
                return MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
        if (!m_unlocked)
            return MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE;
    }
    return 0;
}

void CNxGprsTerminal::Run()
{
    modbus_t* ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (!ctx)
        return;
    modbus_set_slave(ctx, 1);
    modbus_set_socket(ctx, m_master);
    modbus_mapping_t* map =
        modbus_mapping_new_start_address(0, 0, 0, 0, kFirstRegister, kLastRegister - kFirstRegister + 1, 0, 0);
    std::uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    while (map && !m_stop) {
        pollfd pfd{m_master, POLLIN, 0};
        if (::poll(&pfd, 1, 200) <= 0 || !(pfd.revents & POLLIN))
            continue;
        const int rc = modbus_receive(ctx, req);
        if (rc <= 0)
            continue;  // noise, another station, or no peer on the line
        if (const int delay = m_delayMs; delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const int offset = modbus_get_header_length(ctx);
        const int function = req[offset];
        const int start = req[offset + 1] << 8 | req[offset + 2];
        const int count = req[offset + 3] << 8 | req[offset + 4];
        std::lock_guard lock(m_mutex);
        m_requests.append(QStringLiteral("%1:%2").arg(function).arg(start));
        int refusal = Judge(function, start, count);
        const bool password = function == 16 && start == kFirstRegister && count == 4;
        if (password) {
            QByteArray given;
            for (int i = 0; i < 8 && offset + 6 + i < rc; ++i)
                given.append(char(req[offset + 6 + i]));
            const QByteArray expected = m_password.leftJustified(8, '\0', true);
            m_unlocked = given == expected;
            if (!m_unlocked)
                refusal = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
        }
        if (refusal != 0) {
            modbus_reply_exception(ctx, req, unsigned(refusal));
            continue;
        }
        std::copy(m_registers.begin(), m_registers.end(), map->tab_registers);
        modbus_reply(ctx, req, rc, map);
        // The password passes through the registers of the reply only: it is stored nowhere.
        if (!password)
            std::copy(map->tab_registers, map->tab_registers + m_registers.size(), m_registers.begin());
    }
    if (map)
        modbus_mapping_free(map);
    modbus_free(ctx);  // the line is the terminal's own, closed in Close()
}

QByteArray CNxGprsTerminal::Image() const
{
    QByteArray out;
    std::lock_guard lock(m_mutex);
    const auto add = [&](int from, int to) {
        for (int r = from; r <= to; ++r) {
            const std::uint16_t v = m_registers[size_t(r - kFirstRegister)];
            out.append(char(v >> 8));
            out.append(char(v & 0xFF));
        }
    };
    add(5000, 5119);
    add(6000, 6268);
    return out;
}

bool CNxGprsTerminal::HandleCommand(const QStringList& w, const std::function<void(const QString&)>& say)
{
    if (w.isEmpty() || w[0] != QLatin1String("gprs") || w.size() < 2)
        return false;
    if (w[1] == QLatin1String("fail-packet") && w.size() == 3) {
        bool ok = false;
        const int n = w[2].toInt(&ok);
        if (!ok || n < 0 || n > 21)
            return false;
        m_failPacket = n;
    } else if (w[1] == QLatin1String("delay") && w.size() == 3) {
        bool ok = false;
        const int ms = w[2].toInt(&ok);
        if (!ok || ms < 0 || ms > 5000)
            return false;
        m_delayMs = ms;
    } else if (w[1] == QLatin1String("image") && w.size() == 2) {
        say(QStringLiteral("gprs image %1").arg(QString::fromLatin1(Image().toHex())));
    } else if (w[1] == QLatin1String("requests") && w.size() == 2) {
        std::lock_guard lock(m_mutex);
        say(QStringLiteral("gprs requests %1").arg(m_requests.join(QLatin1Char(' '))).trimmed());
        m_requests.clear();
    } else if (w[1] == QLatin1String("lock") && w.size() == 2) {
        m_unlocked = false;
    } else {
        return false;
    }
    return true;
}

void CNxGprsTerminal::AddOptions(QCommandLineParser& p)
{
    g_NxAddGprsTerminalOptions(p);
}

int CNxGprsTerminal::Prepare(NxDeviceSetUp& setUp)
{
    if (setUp.options.isSet(QStringLiteral("gprs-terminal")))
        setUp.defaultLink = false;
    return 0;
}

int CNxGprsTerminal::Start(NxDeviceSetUp& setUp)
{
    return g_NxSetUpGprsTerminal(*this, setUp.options, setUp.say) ? 0 : 1;
}

void g_NxAddGprsTerminalOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("gprs-terminal"),
                 QStringLiteral("Open a pseudo-terminal with a GPRS data terminal (Modbus RTU slave 1).")});
    p.addOption({QStringLiteral("gprs-password"), QStringLiteral("The GPRS terminal's configuration password."),
                 QStringLiteral("text"), QStringLiteral("59306142")});
}

bool g_NxSetUpGprsTerminal(CNxGprsTerminal& terminal, const QCommandLineParser& p, const std::function<void(const QString&)>& say)
{
    if (!p.isSet(QStringLiteral("gprs-terminal")))
        return true;
    terminal.SetPassword(p.value(QStringLiteral("gprs-password")));
    QString path, error;
    if (!terminal.Open(&path, &error)) {
        say(error);
        return false;
    }
    say(QStringLiteral("listening gprs %1").arg(path));
    return true;
}
