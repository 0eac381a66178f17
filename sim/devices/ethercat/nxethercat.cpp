/*
 * Exchanges process data between the controller's elements and the images of the simulated slaves
 * once per scan, and passes motion axis commands on to their drives. Configure turns the system
 * block into slaves, copy plans and names that share one index, plus a table of axis links;
 * BeforeScan and AfterScan then only walk those plans. DriveAxis writes its commands as slave
 * outputs, so a drive acts on them at the slave's next Cycle and the position it reports comes
 * from an earlier one. The set of unplugged slaves is kept apart from the configuration: Configure
 * leaves it alone, and it goes through the state file.
 */
#include "sim/devices/ethercat/nxethercat.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include "extlib/gorlen/sysblockinfo.h"
#include "sim/controller/nxcontroller.h"
#include "sim/state/nxstatefile.h"
#include <QCommandLineParser>

namespace {
// Ample for slave numbers 0-63: the full list takes 118 digits and 63 commas, 181 characters.
// ParseSlaves applies the same limit to the command line option.
constexpr int kEcatStateCap = 512;  // characters of the device's part of the state file

// The element area of a mapping type; None for an unmapped entry or an axis object.
CElemAddr::Area EcatArea(std::uint16_t type)
{
    // None makes CheckMaster and AddCopies pass over the entry, but its bits still count towards
    // the image size.
    switch (type) {
    case emMapD: return CElemAddr::D;
    case emMapR: return CElemAddr::R;
    case emMapW: return CElemAddr::W;
    case emMapX: return CElemAddr::X;
    case emMapY: return CElemAddr::Y;
    case emMapM: return CElemAddr::M;
    case emMapS: return CElemAddr::S;
    default: return CElemAddr::None;
    }
}

// True where one element holds 16 bits, false where it holds one; AddCopies takes its step from
// this.
bool EcatWordArea(CElemAddr::Area area) { return area == CElemAddr::D || area == CElemAddr::R || area == CElemAddr::W; }

// The set is ordered, so the list is ascending, and ParseSlaves reads it back to the same set; an
// empty set gives an empty text, which it accepts too.
QString EcatSlaveList(const std::set<int>& slaves)
{
    QStringList parts;
    for (int n : slaves)
        parts << QString::number(n);
    return parts.join(u',');
}

const char* EcatDriveStateName(CNxEcatDrive::State s)
{
    using enum CNxEcatDrive::State;
    switch (s) {
    case SwitchOnDisabled: return "switch-on-disabled";
    case ReadyToSwitchOn: return "ready";
    case SwitchedOn: return "switched-on";
    case OperationEnabled: return "operation-enabled";
    case QuickStopActive: return "quick-stop";
    case Fault: return "fault";
    }
    // Reached only by a value outside the enumeration.
    return "";
}
}  // namespace

CNxEtherCAT::CNxEtherCAT(CNxController& controller) : m_controller(controller) {}

// Stops at the first problem and writes the reason only then, so why must point to a string. The
// order is axis clashes, then for each slave its outputs before its inputs.
std::uint16_t CNxEtherCAT::CheckMaster(const tagEtherCATMaster& master, const CNxMemory& memory, QString* why)
{
    if (!master.m_bEnable)
        return 0;
    // Two axes commanding one drive: the bus would drive it from both.
    if (const std::vector<tagAxisSlaveClash> clashes = g_AxesSharingASlave(master); !clashes.empty()) {
        const tagAxisSlaveClash& c = clashes.front();
        *why = QStringLiteral("EtherCAT slave %1: bound to both axis %2 and axis %3").arg(c.slave).arg(c.firstAxis).arg(c.secondAxis);
        if (c.slot)
            *why += QStringLiteral(" (slot %1)").arg(c.slot);
        return kBusFault;
    }
    for (std::size_t n = 0; n < master.m_arrSlave.size(); ++n) {
        const tagEtherCATSlave& slave = master.m_arrSlave[n];
        for (bool inputs : {false, true}) {
            const int bits = CNxEcatSlave::ImageBits(slave, inputs);
            // Compared in bits, so a part byte counts: 32768 bits just fit the 4096 bytes, while
            // 32769 are refused and reported as 4097 bytes.
            if (bits > CNxEcatSlave::kMaxImageBytes * 8) {
                *why = QStringLiteral("EtherCAT slave %1: %2 process data of %3 bytes, more than %4")
                           .arg(n)
                           .arg(inputs ? QStringLiteral("input") : QStringLiteral("output"))
                           .arg((bits + 7) / 8)
                           .arg(CNxEcatSlave::kMaxImageBytes);
                return kBusFault;
            }
            for (const tagGroupPDO& p : inputs ? slave.m_arrInputPdo : slave.m_arrOutputPdo) {
                // An unassigned PDO has no place in the image, so its mappings may point anywhere.
                if (!p.m_bAssigned)
                    continue;
                for (const tagStartParam& e : p.m_listEntry) {
                    const CElemAddr::Area area = EcatArea(e.m_wMapType);
                    if (area == CElemAddr::None)
                        continue;
                    // The end of the span may equal the area's size. In an area of 8000 elements,
                    // a span of two at 7998 ends at 8000 and passes; at 7999 it ends at 8001 and
                    // is refused.
                    if (int(e.m_wMapNo) + g_MapElemSpan(e.m_wMapType, e.m_byBitLen) > memory.Size(area)) {
                        *why = QStringLiteral("EtherCAT slave %1 maps 0x%2:%3 (%4 bits) to %5, outside the controller's memory")
                                   .arg(n)
                                   .arg(e.m_wIndex, 4, 16, QLatin1Char('0'))
                                   .arg(e.m_bySubIndex, 2, 16, QLatin1Char('0'))
                                   .arg(e.m_byBitLen)
                                   .arg(g_GetMapElemText(e.m_wMapType, e.m_wMapNo));
                        return kBusFault;
                    }
                }
            }
        }
    }
    return 0;
}

std::uint16_t CNxEtherCAT::Check(const NxDownload& download, QString* why) const
{
    return download.sysBlock ? CheckMaster(download.sysBlock->m_ethercat, m_controller.Memory(), why) : 0;
}

void CNxEtherCAT::Configure(const NxDownload& download)
{
    // Everything of the previous configuration goes first, so a download without a system block
    // leaves the bus off and all axes unlinked.
    m_slaves.clear();
    m_copies.clear();
    m_names.clear();
    m_enabled = false;
    m_axes.fill(AxisLink());
    if (!download.sysBlock)
        return;
    const tagEtherCATMaster& master = download.sysBlock->m_ethercat;
    m_enabled = master.m_bEnable != 0;
    for (const tagEtherCATAxis& a : master.m_arrAxis) {
        // A skipped axis keeps the default link with type -1, which PulseChannel, DriveAxis and
        // DriveLost all turn down.
        if (a.m_wAxisNo >= m_axes.size() || !a.IsMotionAxis() || a.m_wDevice == tagEtherCATAxis::kNoDevice)
            continue;
        AxisLink& l = m_axes[a.m_wAxisNo];
        l.type = a.m_wAxisType;
        l.device = a.m_wDevice;
        l.reverse = a.m_byReverse != 0;
        // pulses = pulses per revolution × numerator / (travel per revolution × denominator) × Unit
        const double ppu = double(a.m_nPulsePerRev) * a.m_wGearNum / (double(a.m_fTravelPerRev) * a.m_wGearDen);
        // A zero travel or gear denominator gives infinity or NaN, stored here as 0, which
        // DriveAxis takes as "no usable drive". With 10000 pulses, gear 2:1 and a travel of 10,
        // the result is 2000 pulses per Unit.
        l.pulsesPerUnit = std::isfinite(ppu) && ppu > 0 ? ppu : 0;
        // On a modular slave each slot has its own copy of the profile's objects, shifted by the
        // slot increment: slot 2 with an increment of 0x800 gives 0x1000, so the controlword is at
        // 0x7040 instead of 0x6040.
        const std::uint32_t offset = a.m_wDevice < master.m_arrSlave.size() && master.m_arrSlave[a.m_wDevice].m_bModular
                                         ? std::uint32_t(master.m_arrSlave[a.m_wDevice].m_modules.m_wSlotIndexIncrement) * a.m_bySlot
                                         : 0;
        // The order of refs and profile must stay the same as that of AxisLink::objects, since
        // DriveAxis picks the objects by position 0-3.
        const std::int32_t refs[4] = {a.m_arrOutputRef[0], a.m_arrOutputRef[1], a.m_arrOutputRef[4], a.m_arrInputRef[1]};
        const std::uint16_t profile[4] = {CNxEcatDrive::kControlWord, CNxEcatDrive::kTargetPosition, CNxEcatDrive::kModes,
                                          CNxEcatDrive::kActualPosition};
        // A reference holds index and sub-index above its lowest byte, which the shift drops:
        // 0x60400010 becomes 0x604000, index 0x6040 and sub-index 0. The cast to unsigned keeps
        // the shift from dragging in a sign. An unbound reference (-1) takes the profile's object
        // at sub-index 0; the slot offset applies only there.
        for (int k = 0; k < 4; ++k)
            l.objects[size_t(k)] = refs[k] != -1 ? std::uint32_t(refs[k]) >> 8 : (std::uint32_t(profile[k] + offset) & 0xFFFF) << 8;
    }
    for (const tagEtherCATSlave& s : master.m_arrSlave) {
        CNxEcatSlave& slave = m_slaves.emplace_back();
        // Has to come before AddCopies, which reads the entries and bit offsets laid out here.
        slave.Configure(s);
        m_names.push_back(s.m_strName);
        SlaveCopies& copies = m_copies.emplace_back();
        AddCopies(slave.Outputs(), copies.outputs);
        AddCopies(slave.Inputs(), copies.inputs);
    }
    // The bus starts without the slaves that are off it.
    for (int n : m_unplugged)
        if (n < SlaveCount() && Running())
            RaiseBusFault(n);
}

void CNxEtherCAT::RaiseBusFault(int slave)
{
    // Both a repeated Unplug and a new Configure can get here for a slave whose fault is still
    // current; the test keeps it from being entered twice.
    if (!m_controller.HasCurrentFault(kBusFault, slave))
        m_controller.AddFault(kBusFault, slave);
}

void CNxEtherCAT::EndBusFault(int slave) { m_controller.RemoveCurrentFault(kBusFault, slave); }

void CNxEtherCAT::SetUnplugged(std::set<int> slaves)
{
    // The one place that changes the set and its bit mask, so the two agree: {0, 2} gives the mask
    // 5. It raises no fault itself; Unplug and Configure do.
    m_unplugged = std::move(slaves);
    m_unpluggedBits = 0;
    for (int n : m_unplugged)
        if (n >= 0 && n < 64)
            m_unpluggedBits |= std::uint64_t(1) << n;
}

// Registers take 16 bits each (the last one what is left), bit elements one bit each; pieces
// that continue the one before them in the elements and in the image join it.
void CNxEtherCAT::AddCopies(const std::vector<CNxEcatSlave::Entry>& entries, std::vector<Copy>& out)
{
    for (const CNxEcatSlave::Entry& e : entries) {
        const CElemAddr::Area area = EcatArea(e.mapType);
        if (area == CElemAddr::None)
            continue;
        // A 32-bit entry on D100 at bit 16 of the image yields D100 at bit 16 and D101 at bit 32,
        // which join into one copy of count 2. An 8-bit entry on D102 behind it stays a copy of
        // its own.
        const bool word = EcatWordArea(area);
        const int step = word ? 16 : 1;
        for (int k = 0; k * step < e.bitLen; ++k) {
            // The last piece takes the remainder: 20 bits become one piece of 16 and one of 4.
            const Copy c{area, word, e.mapNo + k, 1, e.bitOffset + k * step, std::min(step, e.bitLen - k * step)};
            const bool joins = !out.empty() && [&] {
                const Copy& p = out.back();
                // Registers join only when both pieces are full and byte-aligned, because a run is
                // meant for a single memcpy; bit elements join at any offset. The run may cross
                // from one entry into the next.
                const bool run = !word || (c.bitLen == 16 && c.bitOffset % 8 == 0 && p.bitLen == 16 && p.bitOffset % 8 == 0);
                return run && p.area == c.area && p.word == word && p.elem + p.count == c.elem &&
                       p.bitOffset + p.count * step == c.bitOffset;
            }();
            if (joins)
                ++out.back().count;
            else
                out.push_back(c);
        }
    }
}

namespace {
// A run of whole-byte registers inside both the area and the image, which hold them alike.
bool EcatBytesRun(const std::vector<std::uint16_t>& words, std::size_t imageBytes, int elem, int count, int bitOffset, int bitLen)
{
    // On a big-endian host, or when a run would pass the end of either side, the callers fall back
    // to copying element by element. Two registers at bit 16 need image bytes 2 to 5, so at least
    // 6 bytes.
    return std::endian::native == std::endian::little && bitLen == 16 && bitOffset % 8 == 0 && elem >= 0 &&
           std::size_t(elem) + std::size_t(count) <= words.size() && std::size_t(bitOffset / 8) + 2 * std::size_t(count) <= imageBytes;
}
}  // namespace

void CNxEtherCAT::ElemsToImage(const CNxMemory& mem, const std::vector<Copy>& copies, std::vector<std::uint8_t>& image)
{
    for (const Copy& c : copies) {
        // The test of c.word comes first so that the register storage is not indexed with a bit
        // area.
        if (c.word && EcatBytesRun(mem.words[c.area], image.size(), c.elem, c.count, c.bitOffset, c.bitLen)) {
            std::memcpy(image.data() + c.bitOffset / 8, mem.words[c.area].data() + c.elem, 2 * std::size_t(c.count));
            continue;
        }
        for (int k = 0; k < c.count; ++k) {
            if (c.word)
                CNxEcatSlave::SetBits(image, c.bitOffset + 16 * k, c.bitLen, mem.GetWord(c.area, c.elem + k));
            else
                CNxEcatSlave::SetBits(image, c.bitOffset + k, 1, mem.GetBit(c.area, c.elem + k));
        }
    }
}

void CNxEtherCAT::ImageToElems(const std::vector<std::uint8_t>& image, const std::vector<Copy>& copies, CNxMemory& mem)
{
    for (const Copy& c : copies) {
        if (c.word && EcatBytesRun(mem.words[c.area], image.size(), c.elem, c.count, c.bitOffset, c.bitLen)) {
            std::memcpy(mem.words[c.area].data() + c.elem, image.data() + c.bitOffset / 8, 2 * std::size_t(c.count));
            continue;
        }
        // A register is written whole: 0xFF from an 8-bit entry arrives as 0x00FF, without sign
        // extension.
        for (int k = 0; k < c.count; ++k) {
            if (c.word)
                mem.SetWord(c.area, c.elem + k, std::uint16_t(CNxEcatSlave::GetBits(image, c.bitOffset + 16 * k, c.bitLen)));
            else
                mem.SetBit(c.area, c.elem + k, CNxEcatSlave::GetBits(image, c.bitOffset + k, 1) != 0);
        }
    }
}

int CNxEtherCAT::PulseChannel(int axisNo) const
{
    if (axisNo < 0 || axisNo >= int(m_axes.size()))
        return -1;
    const AxisLink& l = m_axes[size_t(axisNo)];
    // For a local pulse axis (type 1) the device number is itself the channel; any number above 3
    // gives -1.
    return l.type == 1 && l.device >= 0 && l.device < 4 ? l.device : -1;
}

std::optional<double> CNxEtherCAT::DriveAxis(int axisNo, bool power, double positionUnits, bool* holding)
{
    // Cleared before the early returns, so that nullopt never comes with holding set.
    if (holding)
        *holding = false;
    if (axisNo < 0 || axisNo >= int(m_axes.size()))
        return std::nullopt;
    AxisLink& l = m_axes[size_t(axisNo)];
    CNxEcatSlave* slave = Running() && l.type == 0 ? Slave(l.device) : nullptr;
    if (!slave || !Plugged(l.device) || l.pulsesPerUnit <= 0) {
        // A drive that comes back must go through the holding cycle again before it follows the
        // axis.
        l.follows = false;
        return std::nullopt;
    }
    // Splits a packed object: 0x607A00 gives index 0x607A and sub-index 0.
    auto object = [&](int k) { return std::pair{std::uint16_t(l.objects[size_t(k)] >> 8), std::uint8_t(l.objects[size_t(k)])}; };
    // The drive profile's way up: shutdown, then switch on and enable in one; a fault is reset.
    using S = CNxEcatDrive::State;
    const CNxEcatDrive* d = slave->Drive();
    // A slave without a simulated drive has no state to wait for and counts as enabled.
    const S state = d ? d->GetState() : S::OperationEnabled;
    std::uint16_t control = 0;
    // 0x06 is shutdown, 0x0F switch on and enable, 0x80 fault reset. The reset needs a rising bit
    // 7, which holds because the other words sent here leave that bit clear. Without power the
    // word stays 0, so a fault is not reset while the axis is off.
    if (power)
        control = state == S::SwitchOnDisabled ? 0x06 : state == S::Fault ? 0x80 : 0x0F;
    const auto [apIndex, apSub] = object(3);
    // The low 32 bits are read as signed, so 0xFFFFFFFF is -1 pulse; a slave without the object
    // counts as standing at 0.
    const std::int32_t actual = std::int32_t(std::uint32_t(slave->ReadObject(apIndex, apSub).value_or(0)));
    // A drive that does not follow the axis yet is told to stay where it is; it follows from the
    // cycle after the one that found it enabled under the powered axis.
    const bool follows = l.follows;
    // The old value was kept above because following needs two cycles in a row: the first to find
    // the drive enabled sets this but still holds, the next one follows. Loss of power or of the
    // enabled state ends following in the same cycle.
    l.follows = power && state == S::OperationEnabled;
    std::int32_t target = actual;
    // Clamped before the cast, since converting a double outside the 32-bit range is undefined. At
    // 1000 pulses per Unit, 12.5 Unit gives 12500, or -12500 on a reversed axis.
    if (follows && l.follows)
        target = std::int32_t(std::clamp(std::round(positionUnits * l.pulsesPerUnit) * (l.reverse ? -1 : 1), -2147483648.0, 2147483647.0));
    else if (holding)
        *holding = true;
    const auto [cwIndex, cwSub] = object(0);
    const auto [tpIndex, tpSub] = object(1);
    const auto [modeIndex, modeSub] = object(2);
    slave->SetOutput(cwIndex, cwSub, control);
    // The unsigned cast keeps a negative target to 32 bits: -1 goes out as 0xFFFFFFFF, not as 64
    // set bits.
    slave->SetOutput(tpIndex, tpSub, std::uint32_t(target));
    slave->SetOutput(modeIndex, modeSub, CNxEcatDrive::kModePosition);
    // The reverse of the target's conversion; the division is sound because pulsesPerUnit was
    // found positive above.
    return double(actual) * (l.reverse ? -1 : 1) / l.pulsesPerUnit;
}

bool CNxEtherCAT::Unplug(int n)
{
    // A number without a configured slave is accepted and remembered; Configure raises the fault
    // if a later system block brings that slave.
    if (n < 0 || n >= tagEtherCATMaster::nMaxSlaves)
        return false;
    std::set<int> slaves = m_unplugged;
    slaves.insert(n);
    SetUnplugged(std::move(slaves));
    if (n < SlaveCount() && Running())
        RaiseBusFault(n);
    // The unplugged slaves are part of the state SaveState writes.
    m_controller.MarkDirty();
    return true;
}

bool CNxEtherCAT::Plug(int n)
{
    if (n < 0 || n >= tagEtherCATMaster::nMaxSlaves)
        return false;
    std::set<int> slaves = m_unplugged;
    slaves.erase(n);
    SetUnplugged(std::move(slaves));
    // Back on the bus: its fault is over (the history keeps it).
    EndBusFault(n);
    m_controller.MarkDirty();
    return true;
}

bool CNxEtherCAT::DriveLost(int axisNo) const
{
    if (axisNo < 0 || axisNo >= int(m_axes.size()) || !Running())
        return false;
    const AxisLink& l = m_axes[size_t(axisNo)];
    // Narrower than a nullopt from DriveAxis, which also covers a missing slave or unusable unit
    // settings. A device number beyond the configured slaves is not a lost drive, even if that
    // number is unplugged.
    return l.type == 0 && l.device >= 0 && l.device < SlaveCount() && !Plugged(l.device);
}

void CNxEtherCAT::BeforeScan(NxDeviceScan& scan)
{
    if (!scan.running || !m_enabled)
        return;
    for (int n = 0; n < SlaveCount(); ++n) {
        if (!Plugged(n))
            continue;
        // The image was filled by the Cycle in the previous AfterScan. For an unplugged slave
        // nothing is copied, so its input elements are left as they are rather than set to 0.
        ImageToElems(m_slaves[std::size_t(n)].InputImage(), m_copies[std::size_t(n)].inputs, scan.memory);
    }
}

void CNxEtherCAT::AfterScan(NxDeviceScan& scan)
{
    if (!scan.running || !m_enabled)
        return;
    for (int n = 0; n < SlaveCount(); ++n) {
        if (!Plugged(n))
            continue;
        CNxEcatSlave& slave = m_slaves[std::size_t(n)];
        // Must precede Cycle, which takes the outputs from this image; the other way round the
        // slave would lag one scan behind the program. An unplugged slave is not cycled at all, so
        // its drive stands still.
        ElemsToImage(scan.memory, m_copies[std::size_t(n)].outputs, slave.OutputImage());
        slave.Cycle(scan.elapsedUs);
    }
}

void CNxEtherCAT::AddOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("ethercat-unplugged"),
                 QStringLiteral("EtherCAT slaves that are off the bus at start (comma-separated numbers, 0-63)."),
                 QStringLiteral("list")});
}

int CNxEtherCAT::Prepare(NxDeviceSetUp& setUp)
{
    // After the state file: the option wins over what the file kept.
    if (!setUp.options.isSet(QStringLiteral("ethercat-unplugged")))
        return 0;
    std::set<int> slaves;
    if (!ParseSlaves(setUp.options.value(QStringLiteral("ethercat-unplugged")), slaves)) {
        setUp.say(QStringLiteral("bad --ethercat-unplugged value: slave numbers 0-63, separated by commas"));
        // A bad list ends here, before the set in force is touched.
        return 2;
    }
    SetUnplugged(std::move(slaves));
    return 0;
}

bool CNxEtherCAT::ParseSlaves(const QString& text, std::set<int>& out)
{
    // On failure out may already hold the numbers before the bad one, so a caller must discard it.
    // Blanks around a number are allowed and duplicates collapse; "1,,2" fails at its empty part.
    out.clear();
    if (text.size() > kEcatStateCap)
        return false;
    // Splitting an empty text would yield one empty part and fail, though it stands for "no
    // slaves".
    if (text.isEmpty())
        return true;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 0 || n >= tagEtherCATMaster::nMaxSlaves)
            return false;
        out.insert(n);
    }
    return true;
}

bool CNxEtherCAT::HandleCommand(const QStringList& w, const NxSay& say)
{
    // False means the words form no command known here. A known command with bad arguments is
    // reported and still counts as handled. value(1) yields an empty string when the word is
    // absent, where w[1] would be out of range.
    const QString what = w.value(1);
    bool ok = false;
    if ((what == QLatin1String("unplug") || what == QLatin1String("plug")) && w.size() == 3) {
        const int n = w[2].toInt(&ok);
        if (!ok || !(what == QLatin1String("unplug") ? Unplug(n) : Plug(n)))
            say(QStringLiteral("bad ethercat command: %1").arg(w.join(u' ')));
        return true;
    }
    if (what == QLatin1String("list") && w.size() == 2) {
        say(QStringLiteral("ethercat %1 slaves %2").arg(m_enabled ? "on" : "off").arg(SlaveCount()));
        for (int n = 0; n < SlaveCount(); ++n) {
            const CNxEcatSlave& s = m_slaves[std::size_t(n)];
            // simplified() turns line breaks within a name into blanks, keeping each slave on one
            // output line; "-" holds the place of an empty name.
            QString line = QStringLiteral("slave %1 %2 %3 outputs %4 inputs %5")
                               .arg(n)
                               .arg(m_names[std::size_t(n)].isEmpty() ? QStringLiteral("-") : m_names[std::size_t(n)].simplified())
                               .arg(Plugged(n) ? "plugged" : "unplugged")
                               .arg(s.OutputImage().size())
                               .arg(s.InputImage().size());
            if (const CNxEcatDrive* d = s.Drive())
                line += QStringLiteral(" drive %1").arg(QLatin1String(EcatDriveStateName(d->GetState())));
            say(line);
        }
        return true;
    }
    if (what == QLatin1String("object") && (w.size() == 5 || w.size() == 6)) {
        // vOk starts true because the form with five words has no value to parse.
        bool nOk = false, iOk = false, sOk = false, vOk = true;
        const int n = w[2].toInt(&nOk);
        // Base 0 takes the notation from the prefix: 0x6040 and 24640 are the same index, and a
        // leading 0 means octal.
        const uint index = w[3].toUInt(&iOk, 0), sub = w[4].toUInt(&sOk, 0);
        const qulonglong value = w.size() == 6 ? w[5].toULongLong(&vOk, 0) : 0;
        CNxEcatSlave* slave = nOk ? Slave(n) : nullptr;
        // Range checks come before the casts below, which would otherwise cut 0x16040 down to
        // 0x6040.
        if (!slave || !iOk || !sOk || !vOk || index > 0xFFFF || sub > 0xFF) {
            say(QStringLiteral("bad ethercat command: %1").arg(w.join(u' ')));
            return true;
        }
        if (w.size() == 6)
            slave->WriteObject(std::uint16_t(index), std::uint8_t(sub), value);
        // Read back after a write too, so the reply shows what the dictionary now holds, in
        // decimal. Plugged is not asked: objects of a slave off the bus can be read and written as
        // well.
        const auto v = slave->ReadObject(std::uint16_t(index), std::uint8_t(sub));
        say(QStringLiteral("object %1 0x%2:%3 %4")
                .arg(n)
                .arg(index, 4, 16, QLatin1Char('0'))
                .arg(sub, 2, 16, QLatin1Char('0'))
                .arg(v ? QString::number(*v) : QStringLiteral("none")));
        return true;
    }
    return false;
}

void CNxEtherCAT::SaveState(NxStoredState& state) const
{
    state.devices[CommandPrefix()] = EcatSlaveList(m_unplugged).toLatin1();
}

void CNxEtherCAT::RestoreState(const NxStoredState& state)
{
    // The set is replaced in either case, so slaves unplugged before the restore do not linger.
    // The size is tested before the bytes are converted.
    const auto it = state.devices.find(CommandPrefix());
    std::set<int> slaves;
    // A part that is not a list of slaves leaves every slave on the bus.
    if (it != state.devices.end() && it->second.size() <= kEcatStateCap && ParseSlaves(QString::fromLatin1(it->second), slaves))
        SetUnplugged(std::move(slaves));
    else
        SetUnplugged({});
}
