#include "mainframe/dataregread.h"
#include "app/mdidocbase.h"
#include "app/project/projcenter.h"
#include "mainframe/mainfrm.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QCursor>
#include "platform/widgets/waitcursor.h"
#include <QDir>
#include <QFileInfo>

void CReadDataRegModel::InitFromProject()
{
    m_low = 0;
    m_high = -1;
    CStrovikApp* app = AfxGetApp();
    IHardwareQueryer* hw = app ? app->GetHardwareQueryer() : nullptr;
    int first = 0, last = -1, base = 10;
    if (hw && hw->GetElemRange(QStringLiteral("D"), 10, first, last, base))
        SetRange(first, last);
}

bool CReadDataRegModel::Read(const QString& firstText, const QString& lastText, Focus& focus)
{
    focus = emFocusNone;
    bool ok1 = false, ok2 = false;
    const int first = firstText.trimmed().toInt(&ok1);
    const int last = lastText.trimmed().toInt(&ok2);
    if (!ok1 || !ok2) {
        focus = ok1 ? emFocusLast : emFocusFirst;
        AfxMessageBox(g_DialogText(QStringLiteral("请输入一个整数。")));
        return false;
    }
    m_values.clear();
    if (last - first < 0 || last - first > kMaxRegisters - 1) {
        focus = emFocusFirst;
        AfxMessageBox(63129);
        return false;
    }
    if (first < m_low || first > m_high) {
        focus = emFocusFirst;
        AfxMessageBox(63130);
        return false;
    }
    if (last < m_low || last > m_high) {
        focus = emFocusLast;
        AfxMessageBox(63131);
        return false;
    }
    QVector<WORD> values(last - first + 1);
    long rc = 0;
    {
        CWaitCursor wait;
        rc = CCommunicater::ReadSeriesWordElem(QStringLiteral("D%1").arg(first), static_cast<WORD>(values.size()),
                                               values.data(), emExecuteBlock, emCommandLevelNormal);
    }
    g_ReportCommResult(rc, g_LoadString(63132));
    if (rc != 1)
        return false;
    m_first = first;
    m_values = values;
    return true;
}

QStringList CReadDataRegModel::FormNames() { return g_LoadString(62731).split(u'|'); }

QString CReadDataRegModel::FormatValue(WORD value, int form)
{
    switch (form) {
    case emSigned: return QString::number(static_cast<qint16>(value));
    case emUnsigned: return QString::number(value);
    case emBinary: return QStringLiteral("2#") + QString::number(value, 2);
    case emOctal: return QStringLiteral("8#") + QString::number(value, 8);
    case emHex: return QStringLiteral("16#") + QString::number(value, 16);
    default: return {};
    }
}

QString CReadDataRegModel::BuildText(bool overwrite, const QDateTime& now) const
{
    QString text = g_LoadString(overwrite ? 63128 : 63125);
    text += now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\n';
    for (int i = 0; i < m_values.size(); ++i)
        text += g_fFormatRAMDBLine(QStringLiteral("D%1\t\t%2\n").arg(m_first + i).arg(static_cast<qint16>(m_values[i])));
    text += QStringLiteral("///////////////////////////////////////////////////\n");
    return text;
}

bool CReadDataRegModel::WriteDataBlock(bool overwrite)
{
    CStrovikApp* app = AfxGetApp();
    CProjCenter* pc = app ? app->GetProjCenter() : nullptr;
    const tagFileProp* found = nullptr;
    if (pc)
        for (const tagFileProp& f : pc->GetFileList())
            if (f.nType == emFileDB) {
                found = &f;
                break;
            }
    if (!found) {
        AfxMessageBox(63127);
        return false;
    }
    tagFileProp record = *found;
    const QString generated = BuildText(overwrite, QDateTime::currentDateTime());
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An open data block takes the block as one step the user can undo, with the edits it has
    // not saved yet; closing it without saving would lose them.
    auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
    if (CMDIDocBase* doc = frame ? frame->GetOpenDocument(record.nID) : nullptr;
        doc && doc->ApplyGeneratedText(generated, overwrite)) {
        record.strTime2 = now;
        pc->UpdateFile(&record, TRUE);
        m_written = true;
        m_inDocument = true;
        m_fileId = record.nID;
        AfxMessageBox(63126);
        return true;
    }
    CDBData data;
    QString path;
    if (record.strPath.isEmpty()) {
        record.strPath = g_LoadString(62216).remove(u'\\') + u'/' + g_LoadString(64182);
        path = pc->BuildFilePath(record);
        QDir().mkpath(QFileInfo(path).absolutePath());
        data.SetText(generated);
        record.strTime1 = now;
    } else {
        path = pc->BuildFilePath(record);
        data.OpenFile(path);
        data.SetText(overwrite ? generated : data.GetText() + generated);
    }
    if (!data.SaveFile(path)) {
        // The Part leaves write failures to the data library; telling the user is the sound form.
        AfxMessageBox(g_FormatText(g_DialogText(QStringLiteral("文件（%s）写入失败。")), {path}));
        return false;
    }
    record.strTime2 = now;
    pc->UpdateFile(&record, TRUE);
    m_written = true;
    m_inDocument = false;
    m_fileId = record.nID;
    AfxMessageBox(63126);
    return true;
}
