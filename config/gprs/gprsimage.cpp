/*
 * Converts the settings to a byte image of fixed layout and back. The image holds no field
 * markers: g_BuildGprsImage appends the fields through CImageWriter and g_ParseGprsImage takes
 * them through CImageReader in the same order and widths, so a change to one needs the same change
 * to the other. Only the selected APN is stored, so the parser finds the operator by comparing it
 * with those already in the settings.
 */
#include "config/gprs/gprsimage.h"

#include <algorithm>

QString tagGprsConfig::SelectedApn() const
{
    return operatorIndex == 0 ? apn0 : operatorIndex == 1 ? apn1 : apn2;
}

namespace {

class CImageWriter {
public:
    void U8(int v) { m_out.append(char(v & 0xFF)); }
    void U16(int v)
    {
        // The high byte goes first: 300 is written as 1, 44. Bits above the sixteenth are dropped.
        U8(v >> 8);
        U8(v);
    }
    // One byte a character (the low byte of a character outside Latin-1 would be a different
    // character: such characters become '?'), zero-padded to the field.
    void Text(const QString& s, int width)
    {
        // Cutting first keeps the byte count within width, so the padding count below is not
        // negative.
        const QByteArray bytes = s.left(width).toLatin1();
        m_out.append(bytes);
        m_out.append(QByteArray(width - bytes.size(), '\0'));
    }
    void Units(const QString& s, int units)
    {
        for (int i = 0; i < units; ++i)
            U16(i < s.size() ? s.at(i).unicode() : 0);
    }
    QByteArray Take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

class CImageReader {
public:
    explicit CImageReader(const QByteArray& in) : m_in(in.left(kGprsImageSize)) {}
    // Past the end a read gives 0 and the position still advances, so a short image yields zeros
    // and empty texts for the rest.
    int U8() { return m_pos < m_in.size() ? std::uint8_t(m_in.at(m_pos++)) : (m_pos++, 0); }
    int U16()
    {
        // The high byte needs its own statement, because the operands of | have no fixed order of
        // evaluation.
        const int hi = U8();
        return hi << 8 | U8();
    }
    void Skip(int n) { m_pos += n; }
    // A text field ends at its first zero byte.
    QString Text(int width)
    {
        QString s;
        bool ended = false;
        for (int i = 0; i < width; ++i) {
            const int c = U8();
            // Reading goes on after the zero to use up the whole width; otherwise the next field
            // would start inside this one.
            if (c == 0)
                ended = true;
            if (!ended)
                s.append(QChar(c));
        }
        return s;
    }
    QString TextWithLength(int width)
    {
        QString s = Text(width);
        // The length follows the text, so it is read second. It can only shorten: abcde with
        // length 3 becomes abc, with 9 it stays.
        s.truncate(std::min<int>(U16(), width));
        return s;
    }
    QString Units(int units)
    {
        QString s;
        bool ended = false;
        for (int i = 0; i < units; ++i) {
            const int c = U16();
            if (c == 0)
                ended = true;
            if (!ended)
                s.append(QChar(char16_t(c)));
        }
        return s;
    }

private:
    QByteArray m_in;
    int m_pos = 0;
};

}  // namespace

QByteArray g_BuildGprsImage(const tagGprsConfig& c)
{
    CImageWriter w;
    w.Text(c.id, 8);
    w.Text(c.cardNumber, 11);
    w.U8(0);
    // The length is 11 even for a shorter number; the zero padding is what ends it when read back.
    w.U16(11);
    w.Text(c.password, 8);
    w.U16(c.configVersion);
    w.U16(c.centreType);
    for (std::uint8_t o : c.ip)
        w.U8(o);
    w.U16(c.ipPort);
    for (std::uint8_t o : c.backupIp)
        w.U8(o);
    w.U16(c.backupPort);
    const auto textLen = [&w](const QString& s, int width) {
        w.Text(s, width);
        // A domain of 40 characters is cut to 36 and its length stored as 36.
        w.U16(int(std::min<qsizetype>(s.size(), width)));
    };
    textLen(c.domain, 36);
    w.U16(c.domainPort);
    textLen(c.SelectedApn(), 24);
    w.U16(c.idleOffline);
    w.U16(c.reconnect);
    w.U16(c.connectionMode);
    w.U16(c.signalLimit);
    w.U16(c.heartbeat);
    w.U16(c.heartbeatPeriod);
    textLen(c.heartbeatContent, 16);
    w.U16(c.antennaCheck);
    for (const QString& n : c.centreNumbers)
        textLen(n, 16);
    w.U8(c.baudIndex);
    w.U8(c.dataBitsIndex);
    w.U8(c.parityIndex);
    w.U8(c.stopBitsIndex);
    w.U16(c.upgradeExit);
    w.Text(c.smsPassword, 8);
    w.U16(c.smsTrigger);
    for (const tagSmsGroup& g : c.sms) {
        // The units behind a shorter text are zero: no earlier, longer text shows through.
        const QString name = g.name.left(kGprsSmsTextUnits);
        w.U16(g.InUse() ? 1 : 0);
        w.U16(g.triggerValue);
        w.Units(name, kGprsSmsTextUnits);
        // Lengths of unit texts count bytes: five characters give 10.
        w.U16(int(name.size()) * 2);
        w.U16(g.sendCount);
        for (int k = 0; k < kGprsSmsRows; ++k) {
            const QString text = g.text[size_t(k)].left(kGprsSmsTextUnits);
            w.U16(g.bfm[size_t(k)]);
            w.Units(text, kGprsSmsTextUnits);
            w.U16(int(text.size()) * 2);
        }
    }
    return w.Take();
}

void g_ParseGprsImage(const QByteArray& image, tagGprsConfig& c)
{
    CImageReader r(image);
    c.id = r.Text(8);
    c.cardNumber = r.Text(11);
    r.Skip(1);
    c.cardNumber.truncate(std::min(r.U16(), 11));
    c.password = r.Text(8);
    c.configVersion = r.U16();
    c.centreType = r.U16();
    for (std::uint8_t& o : c.ip)
        o = std::uint8_t(r.U8());
    c.ipPort = r.U16();
    for (std::uint8_t& o : c.backupIp)
        o = std::uint8_t(r.U8());
    c.backupPort = r.U16();
    c.domain = r.TextWithLength(36);
    c.domainPort = r.U16();
    const QString apn = r.TextWithLength(24);
    // apn0 and apn1 are compared as they stand in c, so they must be filled before the call. If
    // both match, index 0 wins; an unknown APN replaces apn2.
    if (apn == c.apn0) {
        c.operatorIndex = 0;
    } else if (apn == c.apn1) {
        c.operatorIndex = 1;
    } else {
        c.operatorIndex = 2;
        c.apn2 = apn;
    }
    c.idleOffline = r.U16();
    c.reconnect = r.U16();
    c.connectionMode = r.U16();
    c.signalLimit = r.U16();
    c.heartbeat = r.U16();
    c.heartbeatPeriod = r.U16();
    c.heartbeatContent = r.TextWithLength(16);
    c.antennaCheck = r.U16();
    for (QString& n : c.centreNumbers)
        n = r.TextWithLength(16);
    c.baudIndex = r.U8();
    c.dataBitsIndex = r.U8();
    c.parityIndex = r.U8();
    c.stopBitsIndex = r.U8();
    c.upgradeExit = r.U16();
    c.smsPassword = r.Text(8);
    c.smsTrigger = r.U16();
    for (tagSmsGroup& g : c.sms) {
        // The in-use flag is not read back but must be stepped over, or later fields would be read
        // 2 bytes early. The same goes for the byte lengths below, since Units ends at the first
        // zero.
        r.Skip(2);
        g.triggerValue = r.U16();
        g.name = r.Units(kGprsSmsTextUnits);
        r.Skip(2);
        g.sendCount = r.U16();
        for (int k = 0; k < kGprsSmsRows; ++k) {
            g.bfm[size_t(k)] = r.U16();
            g.text[size_t(k)] = r.Units(kGprsSmsTextUnits);
            r.Skip(2);
        }
    }
}
