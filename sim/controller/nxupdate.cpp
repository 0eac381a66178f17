/*
 * Takes firmware and FPGA files in two steps, an announced header and then the file that begins
 * with it, with separate state for each kind.
 */
#include "sim/controller/nxupdate.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/updatefile.h"

using namespace tavrin;

namespace {
std::uint8_t TypeOf(CNxUpdates::Kind k) { return k == CNxUpdates::kFirmware ? kUpdateFirmware : kUpdateFPGA; }
}

std::uint16_t CNxUpdates::CheckHeader(int checkCode, const QByteArray& header)
{
    const Kind k = checkCode == emCmdCheckFirmwareBuffer ? kFirmware : kFPGA;
    UpdateHeader h;
    // Cleared first, so a header that fails also withdraws the one announced before it.
    m_checked[k].clear();
    if (header.size() != static_cast<qsizetype>(kUpdateHeaderSize) || !ReadUpdateHeader(header, h) ||
        !IsAcceptableUpdateHeader(h, TypeOf(k)))
        return kResError;
    m_checked[k] = header;
    return kResOk;
}

std::uint16_t CNxUpdates::Receive(int transferCode, const QByteArray& file)
{
    const Kind k = transferCode == emCmdUpgrade ? kFirmware : kFPGA;
    // A file whose header was not announced first is not taken, whatever it holds.
    const QByteArray checked = m_checked[k];
    // One announcement serves one attempt: after a refused file the header has to be checked
    // again.
    m_checked[k].clear();
    if (checked.isEmpty() || !file.startsWith(checked))
        return kResError;
    if (!IsValidUpdateFile(file, TypeOf(k)))
        return kResFilesDiffer;
    // A version of 0 leaves the recorded one in place.
    if (const std::uint16_t v = UpdateFileVersion(file))
        m_version[k] = v;
    ++m_received[k];
    return kResOk;
}
