/*
 * Takes a controller through a firmware or FPGA update on both sides of the file transfer:
 * PrepareUpgrade or PrepareDownload runs before it, OnTransferDone takes its result. The prepare
 * steps run from harmless to disruptive: input checks, then the local file check, then the stop,
 * and only after that the update commands. The m_stopped flag links the two halves, recording that
 * the stop was made here, so that EndStop tells the user and deals with RUN exactly once. Firmware
 * additionally needs the controller's information to have been read and the upgrade password to be
 * accepted.
 */
#include "mainframe/plcupdate.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/updatefile.h"
#include "mainframe/plcops.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QCursor>
#include "platform/widgets/waitcursor.h"
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <utility>

namespace {
void Wait(int ms)
{
    // msleep takes an unsigned value, so a negative wait would turn into a huge one; zero and
    // below return at once.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

using dlgtext::T;
}

QString g_NewConfirmationCode()
{
    const int n = static_cast<int>(QRandomGenerator::global()->bounded(32768));
    // bounded gives 0 to 32767, so the last four of the eight padded digits hold the whole number:
    // 255 becomes "000000FF", then "00FF". The letters are upper case, and the models compare the
    // typed code exactly.
    return QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')).toUpper().right(4);
}

bool g_CheckUpdateFileLocally(std::uint8_t type, std::uint8_t subType, const QString& path, QByteArray* header)
{
    QByteArray file;
    // One byte beyond the limit tells a file that is too large from one that just fits.
    if (!QFileInfo(path).isFile() || !g_ReadWholeFile(path, file, static_cast<qint64>(tavrin::MaxUpdateFileSize()) + 1)) {
        // Separates a file that is missing or unreadable, which gets its own message, from one
        // that failed to read because of its size.
        if (!QFileInfo(path).isFile() || QFileInfo(path).size() <= static_cast<qint64>(tavrin::MaxUpdateFileSize())) {
            AfxMessageBox(g_FormatText(T("文件（%s）打开失败，请确认！"), {path}));
            return false;
        }
        file.clear();  // too large: refused by the check below
    }
    if (!tavrin::IsValidUpdateFile(file, type, subType)) {
        AfxMessageBox(T("文件校验错误，请检查！"));
        return false;
    }
    // The caller's header is written only once the whole file has passed; on false it is left as
    // it was.
    if (header)
        *header = file.left(static_cast<qsizetype>(tavrin::kUpdateHeaderSize));
    return true;
}

QString g_DescribeFirmwareFile(const QString& path)
{
    // Builds the text line by line and returns at the first check that fails, so the reader sees
    // what was established up to that point. An empty path gives an empty text.
    if (path.trimmed().isEmpty())
        return {};
    const QFileInfo info(path);
    QByteArray file;
    if (!info.isFile() || info.size() > static_cast<qint64>(tavrin::MaxUpdateFileSize()) ||
        !g_ReadWholeFile(path, file, static_cast<qint64>(tavrin::MaxUpdateFileSize())))
        return info.isFile() && info.size() > static_cast<qint64>(tavrin::MaxUpdateFileSize())
                   ? T("文件校验错误：文件太大。")
                   : g_FormatText(T("文件（%s）打开失败，请确认！"), {path});
    QStringList lines{g_FormatText(T("文件：%s"), {info.fileName()})};
    tavrin::UpdateHeader h;
    if (!tavrin::ReadUpdateHeader(file, h)) {
        lines << T("文件校验错误：文件太短，不是升级包。");
        return lines.join(u'\n');
    }
    if (h.type != tavrin::kUpdateFirmware) {
        lines << g_FormatText(T("文件校验错误：不是固件升级包（文件类型 %s）。"), {QString::number(h.type)});
        return lines.join(u'\n');
    }
    lines << g_FormatText(T("类型：固件升级包，子类型 %s"), {QString::number(h.subType)});
    // The sum is made in 64 bits so that a huge length field cannot wrap round and appear to match
    // the file size.
    if (std::uint64_t(h.length) + tavrin::kUpdateHeaderSize != std::uint64_t(file.size())) {
        lines << g_FormatText(T("文件校验错误：长度字段为 %s 字节，文件中有 %s 字节。"),
                              {QString::number(h.length), QString::number(file.size() - qsizetype(tavrin::kUpdateHeaderSize))});
        return lines.join(u'\n');
    }
    // The version is stored in hundredths: 123 is shown as "1.23".
    lines << g_FormatText(T("版本：%s"), {QString::number(tavrin::UpdateFileVersion(file) / 100.0, 'f', 2)})
          << g_FormatText(T("长度：%s 字节"), {QString::number(h.length)});
    const QString crc = QStringLiteral("0x") + QString::number(h.crc, 16).toUpper().rightJustified(4, u'0');
    // Type and length have already been compared above, so a refusal here is put down to the
    // checksum.
    lines << g_FormatText(tavrin::IsValidUpdateFile(file, tavrin::kUpdateFirmware) ? T("校验和：%s，正确") : T("文件校验错误：校验和 %s 与数据不符。"), {crc});
    return lines.join(u'\n');
}

bool g_CheckUpdateFile(std::uint8_t type, std::uint8_t subType, int checkCode, const QString& path,
                       const tagUpdateWaits& waits)
{
    QByteArray header;
    if (!g_CheckUpdateFileLocally(type, subType, path, &header))
        return false;
    Wait(waits.beforeHeader);
    // Only the header goes to the controller. Any result other than 1 is tried again, up to three
    // times in all, and the single box appears after the last.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            Wait(waits.betweenTries);
        if (CCommunicater::CheckBuffer(checkCode, reinterpret_cast<const BYTE*>(header.constData()), int(header.size()),
                                       emExecuteBlock, emCommandLevelNormal) == 1)
            return true;
    }
    AfxMessageBox(T("发送文件校验命令失败，请检查！"));
    return false;
}

int g_UpdateProgress(long done, long total)
{
    // Without a total there is no percentage, and -1 says so.
    if (total == 0)
        return -1;
    // Widened before multiplying, because long has 32 bits on Windows: 30,000,000 * 100 would
    // overflow it. The division rounds down, so 999 of 1000 gives 99 and 100 appears only when
    // done reaches total.
    return static_cast<int>(static_cast<qint64>(done) * 100 / total);
}

// ---- Firmware -------------------------------------------------------------------------------

CFirmwareModel::CFirmwareModel() : status(T("准备就绪")), m_code(g_NewConfirmationCode()) {}

CFirmwareModel::~CFirmwareModel() { m_password.fill(u'\0'); }

void CFirmwareModel::RememberPassword(const QString& password)
{
    // Passing an empty string forgets the password, since CheckUpgradePassword skips an empty one.
    m_password.fill(u'\0');
    m_password = password;
}

bool CFirmwareModel::CheckUpgradePassword()
{
    // Tries an empty password, then the remembered one, then a typed one. Result 5 moves on to the
    // next; any other failure is reported and ends the check. Cancelling the prompt returns false
    // without a report, and a typed password is not remembered here.
    const QString title = g_LoadString(63408);
    long rc = CCommunicater::CheckPassword(emCmdCheckUpgradePsw, QString(), emExecuteBlock, emCommandLevelNormal);
    if (rc == 1)
        return true;
    if (rc != 5) {
        g_ReportOperationResult(rc, title);
        return false;
    }
    if (!m_password.isEmpty()) {
        rc = CCommunicater::CheckPassword(emCmdCheckUpgradePsw, m_password, emExecuteBlock, emCommandLevelNormal);
        if (rc == 1)
            return true;
        if (rc != 5) {
            g_ReportOperationResult(rc, title);
            return false;
        }
    }
    QString typed;
    if (!g_AskPassword(g_LoadString(63405), typed))
        return false;
    rc = CCommunicater::CheckPassword(emCmdCheckUpgradePsw, typed, emExecuteBlock, emCommandLevelNormal);
    typed.fill(u'\0');
    if (rc == 1)
        return true;
    g_ReportOperationResult(rc, title);
    return false;
}

bool CFirmwareModel::ReadPlcInfo(bool report)
{
    tagGCMInfo info;
    const long rc = CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal);
    g_NoteRunInfoRead(rc, info);
    if (rc != 1) {
        if (report)
            g_ReportOperationResult(rc, g_LoadString(63040));
        return false;
    }
    tagGcmLib lib;
    // An unrecognised model code is not a failure: string 62943 stands in for the name and the
    // read still succeeds. A failed read leaves both texts as they were.
    modelText = g_FindModelByCode(info.wModelCode, lib) ? lib.strName : g_LoadString(62943);
    versionText = QString::number(info.wCPUVersion / 100.0, 'f', 2);
    return true;
}

void CFirmwareModel::SetStatus(unsigned id)
{
    status = g_LoadString(id);
    if (statusChanged)
        statusChanged();
}

void CFirmwareModel::ClearUpgradePassword()
{
    if (!CheckUpgradePassword())
        return;
    const long rc = CCommunicater::SingleCommand(emCmdClearUpgradePsw, 0, emExecuteBlock, emCommandLevelNormal);
    g_ReportOperationResult(rc, g_LoadString(63406));
    // Forgotten only after the controller has cleared its password; after a failed command the
    // remembered one is still needed.
    if (rc == 1)
        RememberPassword(QString());
}

bool CFirmwareModel::PrepareUpgrade()
{
    CWaitCursor wait;
    if (path.isEmpty()) {
        AfxMessageBox(63413);
        return false;
    }
    if (modelText.isEmpty() || versionText.isEmpty()) {
        AfxMessageBox(63410);
        return false;
    }
    if (typedCode != m_code) {
        AfxMessageBox(62775);
        return false;
    }
    // The file is checked before anything is sent to the controller.
    if (!g_CheckUpdateFileLocally(tavrin::kUpdateFirmware, 0xFF, path) || !CheckUpgradePassword())
        return false;
    Wait(waits.beforeStop);
    // g_ConfirmStopPlc only ever sets this flag, never clears it, so a value left from an earlier
    // attempt would count as a stop made now.
    m_stopped = false;
    if (!g_ConfirmStopPlc(true, g_LoadString(63405), &m_stopped))
        return false;
    if (!g_CheckUpdateFile(tavrin::kUpdateFirmware, 0xFF, emCmdCheckFirmwareBuffer, path, waits)) {
        // From the stop onwards every failing path must go through EndStop, or the user would not
        // be offered RUN again. On success the flag stays set for OnTransferDone.
        EndStop(true);
        return false;
    }
    SetStatus(64233);
    Wait(waits.beforeUpgrade);
    long rc = 0;
    for (int attempt = 0; attempt < 3 && rc != 1; ++attempt) {
        if (attempt > 0)
            Wait(waits.betweenTries);
        rc = CCommunicater::SingleCommand(emCmdUpgrade, 0, emExecuteBlock, emCommandLevelNormal);
    }
    if (rc != 1) {
        g_ReportOperationResult(rc, g_LoadString(63405));
        status = g_LoadString(63121);
        EndStop(true);
        return false;
    }
    SetStatus(63386);
    Wait(waits.beforeTransfer);
    return true;
}

void CFirmwareModel::EndStop(bool unchanged)
{
    // The flag is cleared before the message boxes open, so a second call does nothing. A
    // controller that was already stopped beforehand gets no RUN offer.
    if (std::exchange(m_stopped, false))
        g_EndStoppedOperation(g_LoadString(63405), unchanged);
}

void CFirmwareModel::OnTransferDone(long result)
{
    {
        CWaitCursor wait;
        if (result != 1) {
            status = g_LoadString(63121);
            AfxMessageBox(63121);
        } else {
            bool read = false;
            // Reads up to eight times, pausing before each, and stops at the first answer. Single
            // failures are not reported; if none succeeds, result 3 is reported once, though the
            // status still says the transfer ended well. The inner block ends the wait cursor
            // before EndStop can ask its question.
            for (int i = 0; i < 8 && !read; ++i) {
                Wait(waits.reread);
                read = ReadPlcInfo(false);
            }
            status = g_LoadString(63392);
            if (read)
                AfxMessageBox(63392);
            else
                g_ReportOperationResult(3, g_LoadString(63040));
        }
    }
    // Done or failed, the controller the update stopped stays stopped until the user runs it.
    EndStop(false);
}

// ---- FPGA -----------------------------------------------------------------------------------

CFPGAModel::CFPGAModel() : status(T("准备就绪")), m_code(g_NewConfirmationCode()) {}

bool CFPGAModel::PrepareDownload()
{
    CWaitCursor wait;
    if (path.isEmpty()) {
        AfxMessageBox(63413);
        return false;
    }
    if (typedCode != m_code) {
        AfxMessageBox(62775);
        return false;
    }
    m_stopped = false;
    // The order matters: a file refused locally returns before the user is asked to stop the
    // controller.
    if (!g_CheckUpdateFileLocally(tavrin::kUpdateFPGA, 0xFF, path) || !g_ConfirmStopPlc(true, T("FPGA下载"), &m_stopped))
        return false;
    if (!g_CheckUpdateFile(tavrin::kUpdateFPGA, 0xFF, emCmdCheckFPGABuffer, path, waits)) {
        EndStop(true);
        return false;
    }
    status = g_LoadString(63386);
    return true;
}

void CFPGAModel::EndStop(bool unchanged)
{
    if (std::exchange(m_stopped, false))
        g_EndStoppedOperation(T("FPGA下载"), unchanged);
}

void CFPGAModel::OnTransferDone(long result)
{
    const UINT id = result == 1 ? 63392 : 63121;
    status = g_LoadString(id);
    AfxMessageBox(id);
    // Passes false even for a failed transfer, so the controller's state is read back instead of
    // being declared unchanged.
    EndStop(false);
}
