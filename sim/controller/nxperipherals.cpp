// What the simulated controller has around its program: the firmware and FPGA receivers and
// the storage card image.
#include "sim/state/nxcardimage.h"
#include "sim/controller/nxcontroller.h"
#include "extlib/tavrin/wirehelpers.h"
#include "platform/core/fileio.h"
#include <QFileInfo>

using namespace tavrin;

// The request is checked first, then the password, then the run state, so a locked session is told
// so even while the controller runs. At least one byte of header must follow the code.
std::uint16_t CNxController::CheckBuffer(NxSession& s, PayloadReader& rd, PayloadWriter&)
{
    const std::uint16_t code = rd.U16();
    if (!rd.Ok() || rd.AtEnd() || rd.Remaining() > kMaxExtendFrame ||
        (code != emCmdCheckFirmwareBuffer && code != emCmdCheckFPGABuffer))
        return kResBadRequest;
    const QByteArray header = ToQByteArray(rd.Raw(rd.Remaining()));
    if (!Unlocked(s, 156))
        return kResLocked;
    // Updates are taken only by a stopped controller.
    if (m_running)
        return kResError;
    return m_updates.CheckHeader(code, header);
}

std::uint16_t CNxController::ReceiveUpdate(int code, const QByteArray& file)
{
    const std::uint16_t st = m_updates.Receive(code, file);
    // The controller leaves its upgrade mode whatever became of the file, as it would restart.
    if (code == emCmdUpgrade)
        m_upgradeMode = false;
    if (st == kResOk) {
        // Any update taken rewrites this system word, an FPGA one too. A firmware version of 0
        // falls back to the CPU version of the model.
        m_mem.SetWord(CElemAddr::SD, 1, m_updates.Version(CNxUpdates::kFirmware) ? m_updates.Version(CNxUpdates::kFirmware)
                                                                                   : m_model->cpuVersion);
        MarkDirty();
    }
    return st;
}

// Ties the card to a file: an existing image is loaded into the card first, while a path with
// nothing there gets the card as it stands.
bool CNxController::SetCardImage(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (info.exists()) {
        QByteArray bytes;
        if (!info.isFile() || !g_ReadWholeFile(path, bytes, g_MaxNxCardImageSize())) {
            *error = QStringLiteral("cannot read the storage card image %1").arg(path);
            return false;
        }
        QString why;
        if (!g_DecodeNxCard(bytes, m_store.card, &why)) {
            *error = QStringLiteral("%1: %2").arg(path, why);
            return false;
        }
    }
    // Set before the save, since SaveCardImage writes to this path. Writing at once reports an
    // unwritable path here rather than at a later change. After a failure no image is tied, and
    // later saves have nothing to do.
    m_cardImage = path;
    if (!SaveCardImage()) {
        m_cardImage.clear();
        *error = QStringLiteral("cannot write the storage card image %1").arg(path);
        return false;
    }
    return true;
}

bool CNxController::SaveCardImage()
{
    // Running without an image is normal and counts as saved.
    if (m_cardImage.isEmpty())
        return true;
    const QByteArray bytes = g_EncodeNxCard(m_store.card);
    // An empty encoding counts as a failure and is not written, so the image on disk keeps its
    // content.
    return !bytes.isEmpty() && g_WriteFileAtomic(m_cardImage, bytes);
}
