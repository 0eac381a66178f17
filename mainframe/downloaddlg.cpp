#include "mainframe/downloaddlg.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/msgcatalogue.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/dialogkeys.h"
#include <QButtonGroup>
#include <QCryptographicHash>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace {
const QString kUploadOption = QStringLiteral("UploadOption");

// The upload permission is the project's own choice: a project downloaded with uploads forbidden
// does not make the next project forbid them, nor one that allows them the next. It is kept
// under the project's folder.
QString UploadOptionKey(const QString& release)
{
    const QByteArray folder = QFileInfo(release).absolutePath().toUtf8();
    return kUploadOption + u':' + QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}
// The choice made where it was free, with every part going: a download of some parts must
// forbid uploads, and that forced answer is no choice for the next whole download. Kept beside
// the project's last choice, which stays the default until a whole download was made.
QString WholeOptionKey(const QString& uploadKey) { return uploadKey + QStringLiteral(":whole"); }
const QString kClearAfterDown = QStringLiteral("ClearAfterDown");

// Whether the compiled data block of the folder holds values while the system block compiled
// with it leaves "data block valid" off: the controller would then never set them. The compile
// says so on its page; the download, which may go without a compile, says it where the parts are
// chosen. Files that do not read give no note.
bool DataBlockIdle(const QString& release)
{
    QByteArray masked, plain, sysBlock;
    CDataBlockImage db;
    if (!g_ReadWholeFile(release + QStringLiteral("/PLCAPP.DB"), masked, ucode::MaxFileBytes(ucode::emDB)) ||
        !CUCodeCrypt::Decrypt(masked, plain) || !db.Decode(plain))
        return false;
    if (std::none_of(db.m_blocks.cbegin(), db.m_blocks.cend(), [](const tagUDataBlock& b) { return !b.words.isEmpty(); }))
        return false;
    CRawImage raw(ucode::emSSC);
    if (!g_ReadWholeFile(release + QStringLiteral("/PLCAPP.SSC"), sysBlock, ucode::MaxFileBytes(ucode::emSSC)) ||
        !raw.Decode(sysBlock))
        return false;
    tagSysBlockInfo info;
    try {
        CArchive ar(raw.m_body);
        info.Serialize(ar);
    } catch (const std::exception&) {
        return false;
    }
    return !(info.GetU8(tagSysBlockInfo::nAdvancedFlags) & 0x08);
}
}  // namespace

void CDownLoadModel::Init(const QString& release, bool uploadForbid)
{
    auto has = [&](const char* name) { return QFile::exists(release + u'/' + QString::fromLatin1(name)); };
    m_bGvtFile = has("PLCAPP.GVT");
    m_bProgramEnabled = has("PLCAPP.UCD") && has("PLCAPP.POU");
    m_bProgram = m_bProgramEnabled;
    m_bGvtEnabled = m_bProgramEnabled && m_bGvtFile;
    m_bGvt = m_bGvtEnabled;
    m_bDataBlockEnabled = m_bDataBlock = has("PLCAPP.DB");
    m_bSysBlockEnabled = m_bSysBlock = has("PLCAPP.SSC");
    m_bDataBlockIdle = m_bDataBlockEnabled && DataBlockIdle(release);
    const CResourceCenter* rc = CResourceCenter::Instance();
    m_strUploadKey = UploadOptionKey(release);
    const bool whole = m_bProgram && m_bSysBlock && m_bDataBlock;
    m_nUploadPermission = rc->GetInt(whole ? WholeOptionKey(m_strUploadKey) : m_strUploadKey, -1);
    if (m_nUploadPermission < 0)
        m_nUploadPermission = rc->GetInt(m_strUploadKey, 0);
    m_nUploadPermission = m_nUploadPermission == 1 ? 1 : 0;
    m_bUploadEnabled = uploadForbid;
    m_nClearAfterDown = rc->GetInt(kClearAfterDown, 1) == 0 ? 0 : 1;
}

void CDownLoadModel::SetProgram(bool on)
{
    m_bProgram = on && m_bProgramEnabled;
    // The global variables belong to the program: they go with it.
    if (m_bProgram && m_bGvtFile) {
        m_bGvtEnabled = m_bGvt = true;
    } else if (!m_bProgram) {
        m_bGvtEnabled = m_bGvt = false;
    }
}

bool CDownLoadModel::OnDownload(unsigned& refusal) const
{
    if (m_bUploadEnabled && m_nUploadPermission == 0 && !(m_bProgram && m_bSysBlock && m_bDataBlock)) {
        refusal = 62874;
        return false;
    }
    CResourceCenter* rc = CResourceCenter::Instance();
    const QString key = m_strUploadKey.isEmpty() ? kUploadOption : m_strUploadKey;
    rc->SetInt(key, m_nUploadPermission);
    if (m_bProgram && m_bSysBlock && m_bDataBlock)
        rc->SetInt(WholeOptionKey(key), m_nUploadPermission);
    rc->SetInt(kClearAfterDown, m_nClearAfterDown);
    return true;
}

CDownLoadDlg::CDownLoadDlg(CDownLoadModel& model, std::function<bool()> passwordCheck, QWidget* parent)
    : QDialog(parent), m_model(model), m_passwordCheck(std::move(passwordCheck))
{
    setWindowTitle(g_LoadString(62925));
    auto* parts = new QGroupBox(g_DialogText(QStringLiteral("下载内容")), this);
    m_program = new QCheckBox(g_DialogText(QStringLiteral("应用程序")), parts);
    m_gvt = new QCheckBox(g_DialogText(QStringLiteral("全局变量表")), parts);
    m_sysBlock = new QCheckBox(g_DialogText(QStringLiteral("系统块")), parts);
    m_dataBlock = new QCheckBox(g_DialogText(QStringLiteral("用户数据块")), parts);
    auto* grid = new QGridLayout(parts);
    grid->addWidget(m_program, 0, 0);
    grid->addWidget(m_gvt, 0, 1);
    grid->addWidget(m_sysBlock, 1, 0);
    grid->addWidget(m_dataBlock, 1, 1);
    m_dataBlockNote = new QLabel(CMsgCatalogue::Instance().Format(QStringLiteral("W2013"), 0, {m_dataBlock->text()}), parts);
    m_dataBlockNote->setObjectName(QStringLiteral("dataBlockNote"));
    m_dataBlockNote->setWordWrap(true);
    m_dataBlockNote->setStyleSheet(QStringLiteral("color: #b00000"));
    grid->addWidget(m_dataBlockNote, 2, 0, 1, 2);

    auto radios = [this](const QString& title, QRadioButton*& a, const QString& ta, QRadioButton*& b, const QString& tb) {
        auto* box = new QGroupBox(g_DialogText(title), this);
        a = new QRadioButton(g_DialogText(ta), box);
        b = new QRadioButton(g_DialogText(tb), box);
        auto* group = new QButtonGroup(box);
        group->addButton(a);
        group->addButton(b);
        auto* row = new QHBoxLayout(box);
        row->addWidget(a);
        row->addWidget(b);
        row->addStretch();
        return box;
    };
    QGroupBox* upload = radios(QStringLiteral("是否允许上载"), m_allow, QStringLiteral("允许"), m_forbid, QStringLiteral("禁止"));
    // The dialogs' own "禁止" is a switch's "Off"; uploads are forbidden.
    m_forbid->setText(g_LoadString(64977));
    QGroupBox* clear = radios(QStringLiteral("下载完后清除掉电保持数据"), m_clearYes, QStringLiteral("是"), m_clearNo,
                              QStringLiteral("否"));

    m_download = new QPushButton(g_DialogText(QStringLiteral("下载")), this);
    auto* close = new QPushButton(g_DialogText(QStringLiteral("关闭")), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_download);
    buttons->addWidget(close);
    auto* l = new QVBoxLayout(this);
    l->addWidget(parts);
    l->addWidget(upload);
    l->addWidget(clear);
    l->addLayout(buttons);

    connect(m_program, &QCheckBox::toggled, this, [this](bool on) { m_model.SetProgram(on); Refresh(); });
    connect(m_gvt, &QCheckBox::toggled, this, [this](bool on) { m_model.SetGvt(on); Refresh(); });
    connect(m_sysBlock, &QCheckBox::toggled, this, [this](bool on) { m_model.SetSysBlock(on); Refresh(); });
    connect(m_dataBlock, &QCheckBox::toggled, this, [this](bool on) { m_model.SetDataBlock(on); Refresh(); });
    connect(m_allow, &QRadioButton::toggled, this, [this](bool on) { m_model.m_nUploadPermission = on ? 0 : 1; });
    connect(m_clearYes, &QRadioButton::toggled, this, [this](bool on) { m_model.m_nClearAfterDown = on ? 0 : 1; });
    connect(m_download, &QPushButton::clicked, this, &CDownLoadDlg::OnDownload);
    connect(close, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    Refresh();
    (m_model.m_nUploadPermission == 0 ? m_allow : m_forbid)->setChecked(true);
    (m_model.m_nClearAfterDown == 0 ? m_clearYes : m_clearNo)->setChecked(true);
    // OK (Enter) does nothing: only the buttons act.
    g_KeepEnterInDialog(*this);
    // The parts and options come as the last compile and the last download left them: the keys
    // start on the command, and Tab goes on to 关闭 and then round the choices.
    (m_download->isEnabled() ? m_download : close)->setFocus();
}

void CDownLoadDlg::Refresh()
{
    auto set = [](QCheckBox* box, bool enabled, bool on) {
        const QSignalBlocker block(box);
        box->setEnabled(enabled);
        box->setChecked(on);
    };
    set(m_program, m_model.m_bProgramEnabled, m_model.m_bProgram);
    set(m_gvt, m_model.m_bGvtEnabled, m_model.m_bGvt);
    set(m_sysBlock, m_model.m_bSysBlockEnabled, m_model.m_bSysBlock);
    set(m_dataBlock, m_model.m_bDataBlockEnabled, m_model.m_bDataBlock);
    m_dataBlockNote->setVisible(m_model.m_bDataBlock && m_model.m_bDataBlockIdle);
    m_allow->setEnabled(m_model.m_bUploadEnabled);
    m_forbid->setEnabled(m_model.m_bUploadEnabled);
    m_download->setEnabled(m_model.CanDownload());
}

void CDownLoadDlg::OnDownload()
{
    unsigned refusal = 0;
    if (!m_model.OnDownload(refusal)) {
        AfxMessageBox(refusal, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!m_passwordCheck || m_passwordCheck())
        done(IDOK);
}
