/*
 * Builds the word images for modules on the N:N network and stores their answers. Pack puts
 * station and command word in front of the fields, and Unpack drops the answer's first word so
 * that both can use MapDownload for the parameter images. While a station is monitored, values
 * read go to the rb fields and kept instead of the edited parameters. Codes 19, 21 and 23 then
 * send those values back with just the wanted words changed, so the matching uploads (162, 163,
 * 172) must have been unpacked first.
 */
#include "plugins/qel/core/qelpack.h"
#include "plugins/qel/core/qelwordwalk.h"

namespace qel {

namespace {

constexpr int kDownloadFirstMulti = 21847;
constexpr int kWordsPerImage = 29;  // words 2-30

// The multi-stage and alarm words in the order the six images 21847-21853 carry them.
QVector<std::int16_t*> MultiStageSequence(CVarnConfigData& r)
{
    // The order is the wire format: 64 temperatures, 64 times, 24 repeat words, execBits, then 4 +
    // 2 + 32 alarm words, 191 in all. The pointers lead into r, so the list must not outlive it.
    QVector<std::int16_t*> s;
    s.reserve(191);
    for (int c = 0; c < 8; ++c)
        for (auto& step : r.stepTemp)
            s.push_back(&step[c]);
    for (int c = 0; c < 8; ++c)
        for (auto& step : r.stepTime)
            s.push_back(&step[c]);
    for (auto& v : r.firstRepeat)
        s.push_back(&v);
    for (auto& v : r.lastRepeat)
        s.push_back(&v);
    for (auto& v : r.repeatCount)
        s.push_back(&v);
    // Reading a std::uint16_t through a std::int16_t pointer is allowed, as the types differ only
    // in sign.
    s.push_back(reinterpret_cast<std::int16_t*>(&r.execBits));
    for (auto& v : r.alarmMode)
        s.push_back(&v);
    s.push_back(&r.deadZone);
    s.push_back(&r.delayTimes);
    for (int c = 0; c < 8; ++c)
        for (auto& a : r.alarmSv)
            s.push_back(&a[c]);
    return s;
}

// Words 2 onwards of the download image (or answer words 1 onwards of its upload).
void MapDownload(int download, CVarnConfigData& r, CWordWalk& w, bool monitoringRead)
{
    const bool read = w.Unpacking();
    switch (download) {
    case 2:
    case 3: {
        const int first = download == 2 ? 0 : 4;
        for (int c = first; c < first + 4; ++c) {
            // Codes 162 and 163 of a monitored station fill the read-back fields, so that
            // monitoring does not overwrite the parameters being edited.
            if (monitoringRead) {
                w.W(r.rbInputType[c]), w.W(r.rbSv[c]), w.W(r.rbCycle[c]);
                w.W(r.rbPBand[c]), w.W(r.rbITime[c]), w.W(r.rbDTime[c]);
            } else {
                w.W(r.inputType[c]), w.W(r.sv[c]), w.W(r.cycle[c]);
                w.W(r.pBand[c]), w.W(r.iTime[c]), w.W(r.dTime[c]);
            }
        }
        if (monitoringRead)
            w.W(download == 2 ? r.rbCtrl14 : r.rbCtrl58);
        else if (download == 2)
            w.W(r.ctrlBits14);
        else
            w.W(r.ctrlBits58);
        break;
    }
    case 21844:
        w.Each(r.filter);
        for (int c = 0; c < 8; ++c)
            w.W(r.d0[c]), w.W(r.d1[c]);
        if (!read)
            w.W(r.channelBits);
        break;
    case 21845: w.Each(r.ctrlMode), w.Each(r.heating), w.Each(r.manualOut); break;
    case 21846: w.Each(r.sensitivity), w.Each(r.tuneDeviation); break;
    default:
        if (download >= kDownloadFirstMulti && download <= 21853) {
            const auto seq = MultiStageSequence(r);
            // Each image takes the next 29 words. 21852 starts at 5 * 29 = 145, and 21853 at 174,
            // where the end of the list limits it to 17 words.
            const int from = (download - kDownloadFirstMulti) * kWordsPerImage;
            const int to = std::min<int>(from + kWordsPerImage, int(seq.size()));
            for (int i = from; i < to; ++i)
                w.W(*seq[i]);
        }
        break;
    }
}

int HalfOf(const CVarnConfigData& r)
{
    // No channel chosen (-1) counts as the first half. Code 19 also picks its half by pidChannel.
    return r.pidChannel >= 4 ? 1 : 0;
}

// Codes 19 and 23 of a monitored station: the read-back values of one half of the channels.
void MapControlHalf(int code, CVarnConfigData& r, CWordWalk& w)
{
    // Channel index 5 gives first = 4, so channels 4-7 are sent. With code 23 only channel 5 takes
    // the pid values; the others repeat what was read back and keep their settings.
    const int first = 4 * HalfOf(r);
    for (int c = first; c < first + 4; ++c) {
        w.W(r.rbInputType[c]);
        if (code == 23 && c == r.pidChannel) {
            w.W(r.pidSv), w.W(r.pidCycle), w.W(r.pidPBand), w.W(r.pidITime), w.W(r.pidDTime);
        } else {
            w.W(r.rbSv[c]), w.W(r.rbCycle[c]), w.W(r.rbPBand[c]), w.W(r.rbITime[c]), w.W(r.rbDTime[c]);
        }
    }
    if (code == 19)
        w.W(first == 0 ? r.wrCtrl14 : r.wrCtrl58);
    else
        w.W(first == 0 ? r.rbCtrl14 : r.rbCtrl58);
}

}  // namespace

const QVector<int>& CPack::DownloadCodes()
{
    // Unpack finds the download for an upload code by its position here, code - 162, so this list
    // and UploadCodes must stay in the same order. Code 165 is index 3, which is 21845.
    static const QVector<int> codes{2, 3, 21844, 21845, 21846, 21847, 21848, 21849, 21850, 21851, 21852, 21853};
    return codes;
}

const QVector<int>& CPack::UploadCodes()
{
    static const QVector<int> codes{162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173};
    return codes;
}

int CPack::ExpectedAck(int code, const CVarnConfigData& r)
{
    // Codes 19, 21 and 23 travel under the command word of a parameter image, and the module
    // acknowledges that word. Pack must put the same values in img[1].
    if (code == 21)
        return 21852;
    if (code == 19 || code == 23)
        return 2 + HalfOf(r);
    return code;
}

QVector<std::int16_t> CPack::Pack(int code, const CVarnConfigData& rec)
{
    CVarnConfigData r = rec;
    // Self-tuning goes out as eight separate bits, so this image has no station or command word.
    if (code == 178) {
        QVector<std::int16_t> bits(8);
        for (int i = 0; i < 8; ++i)
            bits[i] = (r.wrTuneBits >> i) & 1;
        return bits;
    }
    QVector<std::int16_t> img{r.nStation, std::int16_t(code)};
    CWordWalk w(0);
    if (DownloadCodes().contains(code)) {
        MapDownload(code, r, w, false);
    } else if ((code == 19 || code == 23) && r.monitoring) {
        img[1] = std::int16_t(2 + HalfOf(r));
        MapControlHalf(code, r, w);
    } else if (code == 21) {
        img[1] = std::int16_t(21852);
        // Resends the first 15 words of image 21852. execBits is entry 152 of the sequence, and
        // 152 - 145 = 7. kept holds zeros until code 172 has been unpacked while monitoring.
        for (int i = 0; i < 15; ++i)
            w.Out(i == 7 ? r.wrExecBits : r.kept[i]);  // word 9: the bits to write
    } else if (code == 21854) {
        w.Out(1);
    } else if (code == 21855) {
        w.W(r.factoryReset);
    } else if (code == 21856) {
        w.W(r.bfmUnlock);
    }
    img += w.Take().words;
    return img;
}

void CPack::Unpack(int code, const QVector<std::int16_t>& answer, CVarnConfigData& r)
{
    if (code == 177) {
        // 8 bits M(1392+8s...) then 64 bits M(1400+64s...).
        for (int i = 0; i < 8 && i < answer.size(); ++i)
            r.rbTuneBits = std::int16_t((r.rbTuneBits & ~(1 << i)) | ((answer[i] & 1) << i));
        for (int c = 0; c < 8; ++c)
            for (int k = 0; k < 8; ++k) {
                // Channel index 2 with k = 5 reads bit 8 + 16 + 5 = 29, its tuning state. A short
                // answer ends the walk and leaves the remaining states as they were.
                const int i = 8 + 8 * c + k;
                if (i >= answer.size())
                    return;
                if (k < 4)
                    r.alarmState[k][c] = answer[i] & 1;
                else if (k == 5)
                    r.tuneState[c] = answer[i] & 1;
            }
        return;
    }
    // Answer word i carries what download word i + 1 carries.
    const QVector<std::int16_t> words = answer.mid(1);
    CWordWalk w(0, words);
    if (code == 1) {
        for (int c = 0; c < 8; ++c)
            w.W(r.pv[c]), w.W(r.mv[c]), w.W(r.curStep[c]);
        w.Each(r.status, 0, 3);
    } else if (code == 176) {
        w.W(r.bfmUnlock);
    } else if (code == 172 && r.monitoring) {
        // Must come before the general range below, which also contains 172 and would store these
        // words in the edited parameters.
        for (int i = 0; i < 15 && i < words.size(); ++i)
            r.kept[i] = words[i];
        if (words.size() > 7)
            r.rbExecBits = words[7];
    } else if (code >= 162 && code <= 173) {
        MapDownload(DownloadCodes()[code - 162], r, w, r.monitoring && (code == 162 || code == 163));
    }
}

}  // namespace qel
