/*
 * Packs all cam channels of a system block into one byte array and rebuilds them from it. Write
 * puts out a header, the four fixed records, the dynamic ones and the eight older ones; Read takes
 * them in the same order, so each Write helper and its Read partner must list the same fields in
 * the same sequence. The readers throw on a bad size and Read turns that into a plain false. Read
 * fills a local object and assigns it to the target only at the end. The camrun functions give the
 * run settings as 16-bit words, which the stored form shares from version 2 on.
 */
#include "extlib/gorlen/camsetting.h"
#include "platform/core/archive.h"

namespace {
constexpr std::uint32_t kCamMagic = 0x4D414351;  // "QCAM"
// Bounds one cut block on reading, so a damaged length cannot ask for a huge buffer.
constexpr quint32 kMaxCutBlob = 64u * 1024u;

void WriteCutBlob(CArchive& ar, const QByteArray& b)
{
    ar << std::uint32_t(b.size());
    ar.Write(b.constData(), b.size());
}

// The length is checked against both the cap and the bytes left before anything is allocated.
QByteArray ReadCutBlob(CArchive& ar)
{
    std::uint32_t n;
    ar >> n;
    if (n > kMaxCutBlob || qint64(n) > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "bad cam parameter block");
    return ar.ReadBytes(n);
}

// Counts are 16-bit in the stored form. Checking them here, before the caller resizes, means a
// damaged count never sizes a vector.
std::uint16_t ReadCamCount(CArchive& ar, int max)
{
    std::uint16_t n;
    ar >> n;
    if (n > max)
        throw CArchiveException(CArchiveException::badLength, "too many cam records");
    return n;
}

void WriteCamTable(CArchive& ar, const tagCamTable& t)
{
    ar << t.dMasterLength << t.dSlaveMin << t.dSlaveMax << std::uint16_t(t.lstPoints.size());
    for (const tagCamLine& p : t.lstPoints)
        ar << p.dMasterPos << p.dSlavePos << p.dSpeedRatio << p.dAccRatio << p.byLineType;
}

// The point count follows the three lengths, so the vector has to be sized between the two groups
// of reads.
void ReadCamTable(CArchive& ar, tagCamTable& t)
{
    ar >> t.dMasterLength >> t.dSlaveMin >> t.dSlaveMax;
    // A stored table may break the editing rules (the simulator reports it as a fault); only its
    // size is bounded here.
    t.lstPoints.resize(ReadCamCount(ar, nMaxCamPoints));
    for (tagCamLine& p : t.lstPoints)
        ar >> p.dMasterPos >> p.dSlavePos >> p.dSpeedRatio >> p.dAccRatio >> p.byLineType;
}

void WriteSwitchSet(CArchive& ar, const tagCamSwitchSet& s)
{
    ar << s.nSlaveOutput << s.nSyncToElem << s.nSyncStartD << std::uint16_t(s.lstSwitches.size());
    for (const tagMandrill& m : s.lstSwitches)
        ar << m.dMasterPos << m.nElemType << m.nElemNo << m.nAction << m.nSlaveOutput << m.nBackAction;
}

// The three header fields come before the switch count, as WriteSwitchSet puts them.
void ReadSwitchSet(CArchive& ar, tagCamSwitchSet& s)
{
    ar >> s.nSlaveOutput >> s.nSyncToElem >> s.nSyncStartD;
    s.lstSwitches.resize(ReadCamCount(ar, tagCamSettings::nMaxSwitches));
    for (tagMandrill& m : s.lstSwitches)
        ar >> m.dMasterPos >> m.nElemType >> m.nElemNo >> m.nAction >> m.nSlaveOutput >> m.nBackAction;
}

void WriteCamRecord(CArchive& ar, const CCamSetting& c)
{
    ar << c.m_byCamFlags;
    for (std::uint16_t w : camrun::Words(c))
        ar << w;
    ar << c.m_nCamType;
    WriteCamTable(ar, c.m_CamTable);
    WriteCutBlob(ar, c.m_FlyCut);
    WriteCutBlob(ar, c.m_FollowCut);
    WriteSwitchSet(ar, c.m_CamSwitch);
}

// Only the run settings depend on the version; the flags before them and everything from the cam
// type on are laid out alike in all versions.
void ReadCamRecord(CArchive& ar, CCamSetting& c, std::uint16_t version)
{
    ar >> c.m_byCamFlags;
    if (version >= 2) {
        // Read all 19 words first, then let FromWords pair them, so the high-word-first order is
        // known in one place only.
        camrun::SettingWords w;
        for (std::uint16_t& v : w)
            ar >> v;
        camrun::FromWords(c, w);
    } else {
        // Version 1 has the same fields in the same order, but each 32-bit value is one integer
        // instead of two words.
        ar >> c.m_nMasterPulsePerRev >> c.m_nMasterTravelPerRev >> c.m_nSlavePulsePerRev >> c.m_nSlaveTravelPerRev >>
            c.m_nSlaveOutMode >> c.m_nGearNumerator >> c.m_nGearDenominator >> c.m_nCamSelect >> c.m_nMasterSource >>
            c.m_nCycleCount >> c.m_nStartDelay >> c.m_nSlaveScale >> c.m_nStartSource >> c.m_nStopSource;
    }
    ar >> c.m_nCamType;
    ReadCamTable(ar, c.m_CamTable);
    c.m_FlyCut = ReadCutBlob(ar);
    c.m_FollowCut = ReadCutBlob(ar);
    ReadSwitchSet(ar, c.m_CamSwitch);
}
}  // namespace

// The order is the stored and the controller's order, and FromWords depends on each position. A
// pulse count of 100000 (0x000186A0) gives the words 0x0001 and 0x86A0.
camrun::SettingWords camrun::Words(const CCamSetting& c)
{
    return {HighWord(c.m_nMasterPulsePerRev),
            LowWord(c.m_nMasterPulsePerRev),
            HighWord(c.m_nMasterTravelPerRev),
            LowWord(c.m_nMasterTravelPerRev),
            HighWord(c.m_nSlavePulsePerRev),
            LowWord(c.m_nSlavePulsePerRev),
            HighWord(c.m_nSlaveTravelPerRev),
            LowWord(c.m_nSlaveTravelPerRev),
            c.m_nSlaveOutMode,
            c.m_nGearNumerator,
            c.m_nGearDenominator,
            c.m_nCamSelect,
            c.m_nMasterSource,
            c.m_nCycleCount,
            HighWord(c.m_nStartDelay),
            LowWord(c.m_nStartDelay),
            c.m_nSlaveScale,
            c.m_nStartSource,
            c.m_nStopSource};
}

// Inverse of Words: the indexes must follow its list exactly. Words 0x0001 and 0x86A0 join to
// 65536 + 34464 = 100000. Flags and cam type are not among the words and stay as they are.
void camrun::FromWords(CCamSetting& c, const SettingWords& w)
{
    c.m_nMasterPulsePerRev = JoinWords(w[0], w[1]);
    c.m_nMasterTravelPerRev = JoinWords(w[2], w[3]);
    c.m_nSlavePulsePerRev = JoinWords(w[4], w[5]);
    c.m_nSlaveTravelPerRev = JoinWords(w[6], w[7]);
    c.m_nSlaveOutMode = w[8];
    c.m_nGearNumerator = w[9];
    c.m_nGearDenominator = w[10];
    c.m_nCamSelect = w[11];
    c.m_nMasterSource = w[12];
    c.m_nCycleCount = w[13];
    c.m_nStartDelay = JoinWords(w[14], w[15]);
    c.m_nSlaveScale = w[16];
    c.m_nStartSource = w[17];
    c.m_nStopSource = w[18];
}

// Read relies on these defaults too: channels that the stored form does not describe keep this
// line.
CCamSetting::CCamSetting()
{
    // A new channel: a straight line over 10000 pulses.
    m_CamTable.dMasterLength = 10000;
    m_CamTable.dSlaveMin = 0;
    m_CamTable.dSlaveMax = 10000;
    m_CamTable.lstPoints = {{0, 0, 1, 0, emCamLine}, {10000, 10000, 1, 0, emCamLine}};
}

// The current version is always written, whatever version was read, so storing an upgraded record
// completes its upgrade.
QByteArray tagCamSettings::Write() const
{
    QByteArray out;
    CArchive ar(&out);
    // The fixed count is stored although it is constant, so that Read can refuse a form with
    // another layout.
    ar << kCamMagic << nVersion << std::uint16_t(nFixed) << std::uint16_t(m_arrCamSettings.size());
    for (const CCamSetting& c : m_CamSettings)
        WriteCamRecord(ar, c);
    for (const CCamSetting& c : m_arrCamSettings)
        WriteCamRecord(ar, c);
    ar << std::uint16_t(nOld);
    for (const tagOldCamSetting& o : m_OldCamSettings) {
        WriteCamTable(ar, o.m_CamTable);
        WriteSwitchSet(ar, o.m_CamSwitch);
    }
    ar.Flush();
    return out;
}

bool tagCamSettings::Read(const QByteArray& stored)
{
    // All reading goes into this local; each failing return leaves *this untouched.
    tagCamSettings cams;
    if (stored.isEmpty()) {
        *this = cams;
        return true;
    }
    // Written little-endian, kCamMagic is the bytes Q, C, A, M. Anything that does not start with
    // them is taken as the types-only form.
    const bool typesOnly = stored.size() < 4 || stored.left(4) != QByteArray("QCAM", 4);
    if (typesOnly) {
        // The older form: one 16-bit type per channel, the four fixed ones first.
        if (stored.size() % 2 || stored.size() / 2 > nFixed + nMaxDynamic)
            return false;
        for (int i = 0; i < stored.size() / 2; ++i) {
            // Low byte first: the bytes 02 00 give type 2. Going through uint8_t keeps a byte
            // above 0x7F from being sign-extended into the other half.
            const auto type = std::int16_t(std::uint8_t(stored[2 * i]) | (std::uint8_t(stored[2 * i + 1]) << 8));
            if (i < nFixed) {
                cams.m_CamSettings[size_t(i)].m_nCamType = type;
            } else {
                // Entries from the fifth on become dynamic channels: 12 bytes are six types, four
                // fixed and two dynamic.
                cams.m_arrCamSettings.emplace_back();
                cams.m_arrCamSettings.back().m_nCamType = type;
            }
        }
        cams.m_upgraded = true;
        *this = std::move(cams);
        return true;
    }
    try {
        CArchive ar(stored);
        ar.SetLimit(4096);
        std::uint32_t magic;
        std::uint16_t version;
        ar >> magic >> version;
        // A newer version may have a layout this code does not know, so it is refused rather than
        // read in part.
        if (version > nVersion || version == 0)
            return false;
        const std::uint16_t fixed = ReadCamCount(ar, nFixed);
        if (fixed != nFixed)
            return false;
        const std::uint16_t dynamic = ReadCamCount(ar, nMaxDynamic);
        for (CCamSetting& c : cams.m_CamSettings)
            ReadCamRecord(ar, c, version);
        // The records must exist before the loop fills them; ReadCamCount has already held the
        // number to nMaxDynamic.
        cams.m_arrCamSettings.resize(dynamic);
        for (CCamSetting& c : cams.m_arrCamSettings)
            ReadCamRecord(ar, c, version);
        // Up to the second form the older records were not kept: they stay default.
        if (version >= 3) {
            if (ReadCamCount(ar, nOld) != nOld)
                return false;
            for (tagOldCamSetting& o : cams.m_OldCamSettings) {
                ReadCamTable(ar, o.m_CamTable);
                ReadSwitchSet(ar, o.m_CamSwitch);
            }
        }
        // Leftover bytes mean the layout was not the one assumed, so the whole form is refused.
        if (ar.BytesLeft() != 0)
            return false;
        // Versions 1 and 2 also count as upgraded, not only the types-only form.
        cams.m_upgraded = version < nVersion;
    } catch (const std::exception&) {
        return false;
    }
    *this = std::move(cams);
    return true;
}

// A pointer into the dynamic list is valid only until that list is resized or replaced, for
// instance by Read.
CCamSetting* tagCamSettings::Record(bool dynamic, int index)
{
    if (index < 0)
        return nullptr;
    if (dynamic)
        return size_t(index) < m_arrCamSettings.size() ? &m_arrCamSettings[size_t(index)] : nullptr;
    return index < nFixed ? &m_CamSettings[size_t(index)] : nullptr;
}

const CCamSetting* tagCamSettings::Record(bool dynamic, int index) const
{
    // The cast only shares the lookup; the other overload changes nothing and the result is const
    // again.
    return const_cast<tagCamSettings*>(this)->Record(dynamic, index);
}

CamTableFault g_CheckCamTable(const tagCamTable& table)
{
    return g_CheckCamTable(table.lstPoints, table.dMasterLength, table.dSlaveMin, table.dSlaveMax);
}
