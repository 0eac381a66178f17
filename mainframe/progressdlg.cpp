#include "mainframe/progressdlg.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/commtransfer.h"
#include "app/project/fileproblem.h"
#include "extlib/tavrin/protocol.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/plcops.h"
#include "resources/quillet_ids.h"
#include "extlib/tavrin/linkchecks.h"
#include "extlib/gorlen/errorcenter.h"
#include "mainframe/commreport.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "extlib/gorlen/datafile.h"
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

CTransferPlan::CTransferPlan(int code, bool program, bool gvt, bool sysBlock, bool dataBlock, int solidify,
                             const QString& base, bool onlineModify, const tagGCMInfo* info,
                             const tagTransferTraits& traits, bool legacySysBlock)
    : m_nCode(code)
{
    m_bSolidify = solidify == 0 ? true : solidify == 1 ? false : traits.needSolidity;
    if (program && onlineModify)
        m_bSolidify = false;
    const QString release = base + QStringLiteral("/Release/"), temp = base + QStringLiteral("/Temp/");
    const QString upload = base + QStringLiteral("/UpLoad/");
    const bool down = IsDownload();
    if (!down && info) {
        // A part the controller does not hold cannot come back; asking for it would fail the
        // whole upload.
        program = program && info->dwUCodeSize > 0 && info->dwPOUSize > 0;
        gvt = gvt && info->dwGVTSize > 0;
        sysBlock = sysBlock && info->dwSysBlockSize > 0;
        dataBlock = dataBlock && info->dwDataBlockSize > 0;
    }
    auto add = [&](const char* name, int downCode, int upCode, bool masked = false, const char* source = nullptr) {
        tagFile f;
        const QString file = QString::fromLatin1(name);
        if (down) {
            f.code = downCode;
            f.path = (masked ? temp : release) + QString::fromLatin1(source ? source : name);
            if (masked)
                f.masked = release + file;
        } else {
            f.code = upCode;
            f.path = upload + file;
        }
        m_files << f;
    };
    if (program) {
        add("PLCAPP.UCD", 93, 99, true);
        add("PLCAPP.POU", 96, 102);
    }
    if (gvt)
        add("PLCAPP.GVT", 97, 103);
    if (sysBlock) {
        // The older controllers of one model read the system block in its earlier form.
        const bool legacy = down && legacySysBlock && QFile::exists(release + QStringLiteral("PLCAPP1.SSC"));
        add("PLCAPP.SSC", 94, 100, false, legacy ? "PLCAPP1.SSC" : nullptr);
    }
    if (dataBlock) {
        // The upload fetches the pair before the data block, the download after it.
        if (!down && traits.dataBlockPair)
            add("DatBlock.DB", 98, 104);
        add("PLCAPP.DB", 95, 101, true);
        if (down && traits.dataBlockPair)
            add("DatBlock.DB", 98, 104);
    }
}

int CTransferPlan::OnProgress(WPARAM block, LPARAM blocks) const
{
    if (blocks <= 0 || m_files.isEmpty())
        return -1;
    const double n = double(std::min<qint64>(qint64(block) + 1, qint64(blocks)));
    return int((n / double(blocks) + m_nDone) * 100.0 / m_files.size());
}

QVector<int> CTransferPlan::Codes() const
{
    QVector<int> codes;
    for (const tagFile& f : m_files)
        codes << f.code;
    return codes;
}

QStringList CTransferPlan::TakenParts() const
{
    QStringList parts;
    for (qsizetype i = 0; i < m_taken.size() && i < m_files.size(); ++i) {
        if (!m_taken[i])
            continue;
        const int c = m_files[i].code;
        const QString part = g_DialogText(c == 93 || c == 96 ? QStringLiteral("应用程序")
                                          : c == 97          ? QStringLiteral("全局变量表")
                                          : c == 94          ? QStringLiteral("系统块")
                                                             : QStringLiteral("用户数据块"));
        if (!parts.contains(part))
            parts << part;
    }
    return parts;
}

bool CTransferPlan::OnFileDone(WPARAM result, int& percent)
{
    ++m_nDone;
    m_taken << (result == 1);
    if (result == 1)
        percent = m_files.isEmpty() ? 100 : m_nDone * 100 / int(m_files.size());
    else
        m_bAllSucceeded = false;
    return m_nDone >= m_files.size();
}

namespace {
// A transfer's failure in the words of what happened to it: the link lost once blocks went over,
// no answer in time, a refusal of the controller. Empty where the communication result's own
// text says it (a link that could not be opened at all, a refusal that names its cause).
QString FailureText(long cause, const QString& operation, bool started)
{
    switch (cause) {
    case tavrin::kResOtherModel: return g_FormatString(IDS_DOWNLOAD_OTHER_MODEL, {operation});
    case tavrin::kResUploadForbidden: return g_FormatString(IDS_UPLOAD_FORBIDDEN_BY_DOWNLOAD, {operation});
    case tavrin::kResLocalWrite: {
        // This computer's disk failed it, not the controller: the file, its disk and why.
        const tagFileFailure failure = tavrin::LastUploadWriteFailure();
        const QString folder = QFileInfo(failure.path).absolutePath();
        const QStorageInfo disk(folder);
        const QString where = disk.isValid() ? QDir::toNativeSeparators(disk.rootPath()) : QDir::toNativeSeparators(folder);
        return g_DialogText(QStringLiteral("%1：PLC送来的文件 %2 不能写入这台电脑的磁盘（%3）：%4"))
            .arg(operation, QDir::toNativeSeparators(failure.path), where, g_FileErrorText(failure.error, failure.path));
    }
    case tavrin::kResDamaged:
        // The link damaged the answer: the controller refused nothing.
        return g_DialogText(QStringLiteral("%1：PLC的回答在传送中损坏（连接的故障，不是PLC的拒绝）")).arg(operation);
    case 2: return g_FormatString(64928, {operation});
    case 3: return g_FormatString(64927, {operation});
    case 4:
    case 10: {
        // The port or peer that went is named when the link knows it.
        QString port;
        if (started && g_LinkLost(&port) && !port.isEmpty())
            return g_FormatString(65470, {operation, port});
        return started ? g_FormatString(64926, {operation}) : QString();
    }
    default: return {};
    }
}
// A file the controller refused as made for another model or in a later form: which file, and
// what its header says it was made for. Empty when the file does not say.
QString OtherModelText(const QString& operation, const QString& path)
{
    ucode::tagFileHead head;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !ucode::ReadHead(f.read(ucode::nHeaderSize), head) || head.kind == ucode::emFileCount)
        return {};
    const QString file = QFileInfo(path).fileName();
    if (head.version > ucode::nFormatVersion)
        return g_FormatString(IDS_DOWNLOAD_LATER_FORM, {operation, file, QString::number(head.version)});
    tagGcmLib lib;
    const QString model = g_FindModelByCode(int(head.model), lib) ? lib.strName : QString::number(head.model);
    return g_FormatString(IDS_DOWNLOAD_FILE_OF_MODEL, {operation, file, model});
}
}  // namespace

CProgressDlg::CProgressDlg(const CTransferPlan& plan, QWidget* parent) : QDialog(parent), m_plan(plan)
{
    setWindowTitle(g_LoadString(plan.IsDownload() ? 62925 : 63155));
    m_group = new QGroupBox(plan.IsDownload() ? g_LoadString(63120) : g_DialogText(QStringLiteral("上载进度")), this);
    m_bar = new QProgressBar(m_group);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_text = new QLabel(m_group);
    m_text->setAlignment(Qt::AlignCenter);
    auto* box = new QVBoxLayout(m_group);
    box->addWidget(m_bar);
    box->addWidget(m_text);
    auto* cancel = new QPushButton(g_DialogText(QStringLiteral("取消")), this);
    connect(cancel, &QPushButton::clicked, this, &CProgressDlg::reject);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_group);
    l->addWidget(cancel, 0, Qt::AlignRight);
    setMinimumWidth(360);
    SetPercent(0);
}

CProgressDlg::~CProgressDlg() = default;

int CProgressDlg::Percent() const { return m_bar->value(); }

void CProgressDlg::SetPercent(int percent)
{
    m_bar->setValue(std::clamp(percent, 0, 100));
    m_text->setText(QStringLiteral("%1%").arg(m_bar->value()));
}

void CProgressDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_bQueued) {
        m_bQueued = true;
        // Queued after the dialog is up, so that the first message finds it.
        QTimer::singleShot(0, this, &CProgressDlg::Queue);
    }
}

void CProgressDlg::Queue()
{
    if (!m_plan.IsValidCode()) {
        m_bFinished = m_bFailed = true;
        AfxMessageBox(63123, MB_OK | MB_ICONERROR);
        done(IDCANCEL);
        return;
    }
    for (const CTransferPlan::tagFile& f : m_plan.Files()) {
        QDir().mkpath(QFileInfo(f.path).absolutePath());
        if (!m_plan.IsDownload()) {
            CCommunicater::Upload(f.path, f.code, GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground);
            continue;
        }
        if (!f.masked.isEmpty()) {
            // A file that cannot be unmasked is sent all the same: its completion reports the failure.
            g_fSafeDelFile(f.path);
            CUCodeCrypt::UCodeDecrypt(f.masked, f.path);
        }
        // The files go as one set: the controller applies them together once all have arrived.
        CCommunicater::DownloadInSet(f.path, f.code, GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground);
    }
    if (m_plan.Files().isEmpty())
        Finish();
}

LRESULT CProgressDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_bFinished)
        return 0;
    if (msg == WM_TRANSFER_PROGRESS) {
        m_bStarted = true;
        const int percent = m_plan.OnProgress(wParam, lParam);
        if (percent >= 0)
            SetPercent(percent);
    } else if (msg == WM_TRANSFER_FILE_DONE) {
        int percent = -1;
        if (wParam != 1 && m_nFailure == 1) {
            m_nFailure = long(wParam);
            m_nFailedFile = m_plan.FilesDone();
        } else if (wParam == 1) {
            m_bStarted = true;
        }
        const bool all = m_plan.OnFileDone(wParam, percent);
        if (percent >= 0)
            SetPercent(percent);
        // One failed file fails the whole transfer: the files behind it would each wait out the
        // same lost link or time-out before the user hears of it. Ending here closes the window,
        // so those still queued stop at their next block.
        if (all || !m_plan.AllSucceeded())
            Finish();
    }
    return 0;
}

void CProgressDlg::Finish()
{
    m_bFinished = true;
    bool ok = m_plan.AllSucceeded();
    long cause = m_nFailure;
    const bool down = m_plan.IsDownload();
    QString operation = g_LoadString(down ? 62925 : 63155);
    QString holds;  // download: what the controller holds, when it is not the whole download
    if (down && ok) {
        // Every file arrived: the controller applies them now, together.
        cause = CCommunicater::ApplyDownloadSet(m_plan.Codes(), true, emExecuteBlock, emCommandLevelNormal);
        ok = cause == 1;
        if (!ok)
            holds = SettleBrokenDownload(cause == 3 || cause == 4 || cause == 10 || cause == tavrin::kResDamaged);
        else
            m_holds = emHoldsAll;
    } else if (down) {
        holds = SettleBrokenDownload(false);
    } else if (!ok) {
        // An upload changes nothing on the controller, and its files wait aside until all came.
        holds = g_DialogText(QStringLiteral("打开的工程和磁盘上的工程都没有改变。"));
    }
    // A complete download is kept by the controller only once it solidified it.
    if (ok && down && m_plan.Solidify()) {
        cause = CCommunicater::SingleCommand(emCmdSolidify, 0, emExecuteBlock, emCommandLevelNormal);
        ok = cause == 1;
        operation = g_LoadString(63063);
        if (!ok)
            holds = g_LoadString(64976);
    }
    if (!ok) {
        m_bFailed = true;
        // The box and the communication page say why: the controller's or the link's answer,
        // and after a download what the controller now holds.
        QString why = FailureText(cause, operation, m_bStarted);
        if (cause == tavrin::kResOtherModel && m_nFailedFile >= 0 && m_nFailedFile < m_plan.FileTotal())
            if (const QString named = OtherModelText(operation, m_plan.Files()[m_nFailedFile].path); !named.isEmpty())
                why = named;
        if (why.isEmpty())
            g_ReportCommResult(cause, operation);
        else
            g_SayOnCommPage(why);
        if (!holds.isEmpty())
            g_SayOnCommPage(holds);
        const UINT failed = down ? 63121 : 63122;
        QString text = g_LoadString(failed) + QStringLiteral("\n\n") + (why.isEmpty() ? g_FormatCommResult(cause, operation).text : why);
        if (!holds.isEmpty())
            text += QStringLiteral("\n\n") + holds;
        AfxMessageBox(text, MB_OK | MB_ICONERROR, failed);
        // A failed upload ends with IDOK too: its road reads the all-succeeded flag.
        done(down ? IDCANCEL : IDOK);
        return;
    }
    SetPercent(100);
    QTimer::singleShot(200, this, [this] { done(IDOK); });
}

QString CProgressDlg::SettleBrokenDownload(bool unknown)
{
    if (unknown) {
        m_holds = emHoldsUnknown;
        QString text = g_LoadString(64975);
        if (!m_plan.SentAfter().isEmpty())
            text += QStringLiteral("\n") + g_DialogText(QStringLiteral("“%1”没有发送给PLC：PLC现在是否允许上载不得而知。")).arg(m_plan.SentAfter());
        return text;
    }
    const QStringList taken = m_plan.TakenParts();
    if (CCommunicater::HoldsDownloadSets() || taken.isEmpty()) {
        // The files kept aside are given up; a controller that is gone gives them up itself.
        if (!taken.isEmpty())
            CCommunicater::ApplyDownloadSet({}, false, emExecuteAsync, emCommandLevelNormal);
        m_holds = emHoldsBefore;
        return g_LoadString(64973);
    }
    m_holds = emHoldsPart;
    const QString list = taken.join(g_GetStringLanguage() == 1033 ? QStringLiteral(", ") : QStringLiteral("、"));
    return g_FormatString(64974, {list});
}

void CProgressDlg::reject()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_bCancelled = true;
    if (m_plan.IsDownload()) {
        const QString holds = SettleBrokenDownload(false);
        g_SayOnCommPage(g_FormatString(64980, {g_LoadString(62925), holds}));
    }
    done(IDCANCEL);
}
