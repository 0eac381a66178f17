/*
 * Reads a run of D registers from the controller and turns it into text for the project's data
 * block. Read checks the limits set by InitFromProject or SetRange and stores the words with their
 * first register; BuildText renders them, and WriteDataBlock places the result. For a merge,
 * TakeOutRange first parses the existing text and comments out lines that set the same registers.
 * The text goes to the open document if it accepts it, otherwise to the file, and the outcome is
 * kept for the caller to query once the dialog is closed.
 */
#include "mainframe/dataregread.h"
#include "app/mdidocbase.h"
#include "app/project/projcenter.h"
#include "mainframe/mainfrm.h"
#include "app/strovikapp.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/illine.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QCursor>
#include "platform/widgets/waitcursor.h"
#include <QDir>
#include <QFileInfo>
#include <bit>

void CReadDataRegModel::InitFromProject()
{
    // The empty range is set first, so without a project, or when the query fails, Read refuses
    // every number instead of using the limits of an earlier project.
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
        // When both texts are bad the first edit gets the focus. An empty text counts as bad too,
        // because toInt fails on it.
        focus = ok1 ? emFocusLast : emFocusFirst;
        AfxMessageBox(g_DialogText(QStringLiteral("请输入一个整数。")));
        return false;
    }
    m_values.clear();
    // Both ends count: D0 to D499 is 500 registers and passes, D0 to D500 is refused. A last
    // number below the first is refused here as well.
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
    // The words go into a local buffer of exactly the requested size; m_first and m_values change
    // together after success, so they cannot describe different reads. The range check above keeps
    // the size well within a WORD.
    QVector<WORD> values(last - first + 1);
    long rc = 0;
    {
        // The inner scope ends the wait cursor before the result is reported.
        CWaitCursor wait;
        rc = CCommunicater::ReadSeriesWordElem(QStringLiteral("D%1").arg(first), static_cast<WORD>(values.size()),
                                               values.data(), emExecuteBlock, emCommandLevelNormal);
    }
    g_ReportCommResult(rc, g_LoadString(63132));
    // Success is the value 1, not merely nonzero.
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
    // The cast gives the two's complement reading: 0xFFFF becomes -1 here and 65535 in the
    // unsigned form. The prefixed forms show the raw bits without leading zeros, so 5 is 2#101.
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
    // Values are written as signed decimals whatever form the grid shows: 0xFFFF read from D100
    // becomes D100 with -1.
    for (int i = 0; i < m_values.size(); ++i)
        text += g_fFormatRAMDBLine(QStringLiteral("D%1\t\t%2\n").arg(m_first + i).arg(static_cast<qint16>(m_values[i])));
    text += QStringLiteral("///////////////////////////////////////////////////\n");
    return text;
}

QString CReadDataRegModel::TakeOutRange(const QString& text, int first, int count, QList<int>& taken) const
{
    taken.clear();
    const int last = first + count - 1;
    auto inRange = [&](int reg) { return reg >= first && reg <= last; };
    // The verifier is held until the Release after the loop, so an early return added in between
    // would leak it.
    ICompileExecuter* verifier = ICompilerCreater().CreateDBVerifier(m_low, m_high, 0, -1);
    struct Part {
        int at;
        int words;
        QString text;
    };
    QStringList out;
    for (const QString& raw : text.split(u'\n')) {
        // Splitting at the line feed leaves a carriage return on lines that had one; it is set
        // aside for parsing and put back on the lines generated below, so the line endings stay as
        // they were.
        const QString end = raw.endsWith(u'\r') ? QStringLiteral("\r") : QString();
        const QString line = raw.left(raw.size() - end.size());
        tagCheckResult r;
        // Comments, blank lines and whatever else does not verify as a D line with at least one
        // value pass through unchanged.
        if (!verifier->Verify(line, r, 0, 0) || r.m_lstOperand.size() < 2 || !r.m_lstOperand[0].startsWith(u'D')) {
            out << raw;
            continue;
        }
        QVector<Part> kept;
        bool hit = false;
        // The register of the value being looked at. An integer advances it by one and a real by
        // two: in a D10 line with 1, 2, 3.5 the values sit at D10, D11 and D12 to D13.
        int at = r.m_lstOperand[0].mid(1).toInt();
        for (qsizetype i = 1; i < r.m_lstOperand.size(); ++i) {
            const QString& value = r.m_lstOperand[i];
            qint64 iv = 0;
            double dv = 0;
            if (CILLineChecker::IsIntegerForm(value) && CILLineChecker::ParseInteger(value, iv)) {
                if (inRange(at)) {
                    hit = true;
                    taken << at;
                } else {
                    kept << Part{at, 1, value};
                }
                at += 1;
                continue;
            }
            CILLineChecker::ParseReal(value, dv);
            const bool lowIn = inRange(at), highIn = inRange(at + 1);
            if (!lowIn && !highIn) {
                kept << Part{at, 2, value};
            } else {
                // The half of a real outside the range keeps its word.
                hit = true;
                // The low word belongs to the lower register. For 1.0 at D12 the bits are
                // 0x3F800000; if the range covers D12 alone, D12 is taken and D13 is kept as the
                // integer 16256.
                const std::uint32_t bits = std::bit_cast<std::uint32_t>(float(dv));
                for (int w = 0; w < 2; ++w) {
                    if (inRange(at + w))
                        taken << at + w;
                    else
                        kept << Part{at + w, 1, QString::number(static_cast<qint16>(w ? bits >> 16 : bits & 0xFFFF))};
                }
            }
            at += 2;
        }
        if (!hit) {
            out << raw;
            continue;
        }
        out << QStringLiteral("//") + raw;
        // Joins neighbouring kept values into one line and starts a new line at each gap. Taking
        // D12 out of a D10 line with 1, 2, 3, 4, 5 leaves D10 with 1, 2 and D13 with 4, 5.
        for (qsizetype i = 0; i < kept.size();) {
            QStringList values;
            int next = kept[i].at;
            qsizetype j = i;
            for (; j < kept.size() && kept[j].at == next; ++j) {
                values << kept[j].text;
                next += kept[j].words;
            }
            out << QStringLiteral("D%1\t\t%2").arg(kept[i].at).arg(values.join(QStringLiteral(", "))) + end;
            i = j;
        }
    }
    verifier->Release();
    // Several lines may set the same register, and lines need not be in register order. RangeText
    // relies on an ascending list without duplicates.
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    return out.join(u'\n');
}

QString CReadDataRegModel::RangeText(const QList<int>& registers)
{
    QStringList parts;
    for (qsizetype i = 0; i < registers.size();) {
        qsizetype j = i;
        // Extends the run while the next register follows directly, so 0, 1, 2, 20 gives D0~D2,
        // D20. A repeated number would end the run and appear twice.
        while (j + 1 < registers.size() && registers[j + 1] == registers[j] + 1)
            ++j;
        parts << (j == i ? QStringLiteral("D%1").arg(registers[i]) : QStringLiteral("D%1~D%2").arg(registers[i]).arg(registers[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// Passes the document through memory: what it serializes is read back as CDBData, so both must
// keep the same format. The inner scope closes the writing archive before the bytes are read.
QString CReadDataRegModel::DocumentText(CMDIDocBase* doc)
{
    QByteArray bytes;
    {
        CArchive out(&bytes);
        doc->Serialize(out);
    }
    CDBData data;
    CArchive in(bytes);
    data.Serialize(in);
    return data.GetText();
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
    // A copy, so the project's own record stays as it is until UpdateFile receives the changed one
    // after a successful write.
    tagFileProp record = *found;
    const QString generated = BuildText(overwrite, QDateTime::currentDateTime());
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
    CMDIDocBase* doc = frame ? frame->GetOpenDocument(record.nID) : nullptr;
    // A merge sets each register once: registers the data block sets already take the values
    // read, after the user agreed; their old lines stay as comments.
    bool replaceAll = overwrite;
    QString text = generated;
    if (!overwrite) {
        QString oldText;
        // The open document takes precedence over the file, so registers set in lines not yet
        // saved are found too.
        if (doc) {
            oldText = DocumentText(doc);
        } else if (!record.strPath.isEmpty()) {
            CDBData old;
            if (old.OpenFile(pc->BuildFilePath(record)))
                oldText = old.GetText();
        }
        QList<int> taken;
        const QString kept = TakeOutRange(oldText, m_first, int(m_values.size()), taken);
        if (!taken.isEmpty()) {
            const QString question = g_FormatText(g_DialogText(QStringLiteral(
                "数据块中已经有 %s 的值。\n合并后这些地址取读到的值，原来的行改为注释留在数据块中。\n是否合并？")), {RangeText(taken)});
            // Refusing leaves everything untouched, since nothing has been written by this point.
            if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
            // The text now contains the old content as well, so it must replace the block;
            // appending it would double every old line.
            replaceAll = true;
            text = kept + generated;
        }
    }
    // An open data block takes the block as one step the user can undo, with the edits it has
    // not saved yet; closing it without saving would lose them.
    if (doc && doc->ApplyGeneratedText(text, replaceAll)) {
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
    // A record without a path has no file yet: it gets a default folder and name, and the folder
    // is created before saving. strTime1 is set in this branch alone, strTime2 on every write.
    if (record.strPath.isEmpty()) {
        record.strPath = g_LoadString(62216).remove(u'\\') + u'/' + g_LoadString(64182);
        path = pc->BuildFilePath(record);
        QDir().mkpath(QFileInfo(path).absolutePath());
        data.SetText(generated);
        record.strTime1 = now;
    } else {
        path = pc->BuildFilePath(record);
        data.OpenFile(path);
        // Overwriting puts in the generated block alone, a merge with overlaps the commented old
        // text plus the block, and a merge without overlaps appends the block to what the file
        // holds.
        data.SetText(replaceAll ? text : data.GetText() + text);
    }
    if (!data.SaveFile(path)) {
        // The Part leaves write failures to the data library; telling the user is the sound form.
        AfxMessageBox(g_FormatText(g_DialogText(QStringLiteral("文件（%s）写入失败。")), {path}));
        return false;
    }
    record.strTime2 = now;
    pc->UpdateFile(&record, TRUE);
    m_written = true;
    // Set anew on each write, because an earlier one in the same dialog may have gone into the
    // document; the caller reloads an open window when this is false.
    m_inDocument = false;
    m_fileId = record.nID;
    AfxMessageBox(63126);
    return true;
}
