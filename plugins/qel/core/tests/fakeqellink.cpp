/*
 * Plays the controller and its modules in memory, along two paths. ExtendSend decodes a frame,
 * applies or reads regs and leaves an answer that ExtendReceive hands out. WriteWords at D7500
 * acts as an N:N request, whose answer is placed in d for ReadWords to find. The calls wait while
 * block is set and then hold the mutex, since the command objects' workers and the test share this
 * state.
 */
#include "fakeqellink.h"

#include <QThread>

// Runs before the mutex is taken, so a test can still change faults or read frames while a call is
// held here.
void FakeQelLink::Wait()
{
    while (block)
        QThread::msleep(2);
}

long FakeQelLink::ExtendSend(std::uint8_t* frame, int length, int capacity)
{
    Wait();
    std::lock_guard l(mutex);
    const QByteArray f(reinterpret_cast<const char*>(frame), length);
    frames.push_back(f);
    // The frame is logged before it can fail, so tests count failed sends and their repeats as
    // well.
    if (length < 8)
        return 3;
    const int station = frame[2];
    FakeStationFaults& fl = faults[station];
    if (fl.failSends > 0) {
        --fl.failSends;
        return 3;
    }
    const int fn = frame[3];
    const int addr = frame[4] << 8 | frame[5];
    const int n = frame[6] << 8 | frame[7];
    QByteArray answer;
    answer.append(char(station));
    answer.append(char(fl.wrongFunction ? 0x7F : fn));
    if (fn == 0x10) {
        // A frame starting with 0x00 has a byte count at index 8, so its data begins at 9; other
        // frames have none and begin at 8. The length test in the loop keeps a short frame from
        // being read past its end.
        const int first = frame[0] == 0x00 ? 9 : 8;
        for (int i = 0; i < n && first + 2 * i + 1 < length; ++i)
            regs[station][addr + i] = std::int16_t(frame[first + 2 * i] << 8 | frame[first + 2 * i + 1]);
        answer.append(f.mid(4, 4));
    } else {
        const int words = n + fl.extraWords;
        answer.append(char(frame[0] == 0x00 ? 2 * words : words));
        for (int i = 0; i < words; ++i) {
            const std::uint16_t v = std::uint16_t(regs[station].value(addr + i));
            answer.append(char(v >> 8)).append(char(v & 0xFF));
        }
    }
    // A silent station has still taken a write by now; what is missing is the answer.
    if (fl.silent)
        return frame[0] == 0x03 ? 3 : 1;
    // Frames starting with 0x03 are answered inside the sender's own buffer, without a receive.
    if (frame[0] == 0x03) {
        if (fn == 0x03) {
            answer.prepend(char(0x03));  // [0x03, station, fn, count, words]
            std::copy_n(answer.constData(), std::min<int>(int(answer.size()), capacity), frame);
        }
        return 1;
    }
    m_pending = answer;
    return 1;
}

long FakeQelLink::ExtendReceive(std::uint8_t* buffer, int capacity)
{
    Wait();
    std::lock_guard l(mutex);
    if (m_pending.isEmpty())
        return 2;
    const int station = quint8(m_pending[0]);
    FakeStationFaults& fl = faults[station];
    if (fl.silent)
        return 3;
    // The pending answer is kept, so a later receive can still fetch it.
    if (fl.failReceives > 0) {
        --fl.failReceives;
        return 3;
    }
    std::copy_n(m_pending.constData(), std::min<int>(int(m_pending.size()), capacity), buffer);
    m_pending.clear();
    return 1;
}

bool FakeQelLink::WriteWords(int firstD, const QVector<std::int16_t>& values)
{
    Wait();
    std::lock_guard l(mutex);
    for (int i = 0; i < values.size(); ++i)
        d[firstD + i] = values[i];
    if (firstD != 7500 || values.size() < 2)
        return true;
    requests.push_back(values);
    const int s = values[0];
    const int code = std::uint16_t(values[1]);
    if (faults[s].silent)
        return true;
    // The module: a download is kept, an upload answers with the download it matches.
    const int area = 7500 + 32 * s;
    int ack = code;
    const auto& downloads = qel::CPack::DownloadCodes();
    if (downloads.contains(code))
        nnImages[s][code] = values;
    // Upload and download codes pair up by position. Image word k goes to D(area + k - 1), so for
    // station 2, whose area is D7564, word 2 lands in D7565; station and code are not copied.
    const int up = int(qel::CPack::UploadCodes().indexOf(code));
    if (up >= 0) {
        const auto img = nnImages[s].value(downloads[up], QVector<std::int16_t>(32, 0));
        for (int k = 2; k < 31; ++k)
            d[area + k - 1] = img.value(k);
    }
    if (code == 176)
        d[area + 1] = regs[s].value(201, 1);
    d[area] = std::int16_t(s);
    m_readsUntilAnswer = nnLateChecks;
    d[area + 31] = std::int16_t(ack);
    return true;
}

bool FakeQelLink::WriteBits(int firstM, const QVector<bool>& values)
{
    Wait();
    std::lock_guard l(mutex);
    for (int i = 0; i < values.size(); ++i)
        m[firstM + i] = values[i];
    return true;
}

bool FakeQelLink::ReadWords(int firstD, int count, QVector<std::int16_t>& values)
{
    Wait();
    std::lock_guard l(mutex);
    // Reads succeed but show zeros until the count runs out: with 2, the third read sees the
    // answer.
    if (m_readsUntilAnswer > 0) {
        --m_readsUntilAnswer;
        values = QVector<std::int16_t>(count, 0);
        return true;
    }
    values.clear();
    for (int i = 0; i < count; ++i)
        values.push_back(d.value(firstD + i));
    return true;
}

bool FakeQelLink::ReadBits(int firstM, int count, QVector<bool>& values)
{
    Wait();
    std::lock_guard l(mutex);
    values.clear();
    for (int i = 0; i < count; ++i)
        values.push_back(m.value(firstM + i));
    return true;
}
