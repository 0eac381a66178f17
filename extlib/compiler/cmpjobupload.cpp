// The back-translation of an upload: the controller's code and the files carried with it made
// into the project's programs, data block and tables again, with what does not come back as it
// was named.
#include "extlib/compiler/cmpjob.h"
#include "extlib/compiler/backtrans.h"
#include "extlib/compiler/callparams.h"
#include "extlib/compiler/cmpsource.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/compiler/releaseset.h"
#include "extlib/compiler/sfcconvert.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/gvtcheck.h"
#include "extlib/gorlen/keyword.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/gorlen/xmlsetting.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/sfcdata.h"
#include "extlib/gorlen/msgcatalogue.h"
#include "extlib/gorlen/regowners.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "platform/core/messages.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include <QDir>
#include <QFileInfo>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ucode;

namespace cmpjob {

// The extension of a program file of a language (0 IL, 1 ladder, 2 chart) in the upload's Temp.
QString TempExtension(int language)
{
    return language == 1 ? QStringLiteral(".ld") : language == 2 ? QStringLiteral(".sfc") : QStringLiteral(".il");
}

QVector<bool> CCompileJob::CarriedFiles(const CUCodeImage& code, const CPouImage& info, const QVector<tagCmpProgram>& fromCode,
                                        const QVector<tagUGlobal>& globals) const
{
    // The carried files compiled as the project they were downloaded from, a program without
    // one standing in as its code reads; a program whose file gives the code the controller
    // holds comes back as that file.
    QVector<bool> same(code.m_programs.size(), false);
    tagCmpInput in;
    in.model = m_in.model;
    in.modelName = m_in.modelName;
    in.globals = globals;
    QVector<bool> read(code.m_programs.size(), false);
    for (int i = 0; i < code.m_programs.size(); ++i) {
        tagCmpProgram p = fromCode[i];
        const tagUProgramText& t = info.m_texts.value(i);
        if (!t.file.isEmpty()) {
            tagCmpProgram file = p;
            file.source = t.type;
            file.stored = t.file;
            QVector<tagCmpMessage> refused;
            if (ProgramFromFile(m_model, file, refused) == emRead) {
                p = file;
                read[i] = true;
            }
        }
        in.programs << p;
    }
    tagCmpOutput out;
    CProjectCompiler(m_model, &m_cancel).CompileProject(in, out);
    CUCodeImage again;
    if (!out.files.contains(FileName(emUCD)) || !again.Decode(out.files.value(FileName(emUCD))) ||
        again.m_programs.size() != code.m_programs.size())
        return same;
    for (int i = 0; i < code.m_programs.size(); ++i)
        same[i] = read[i] && CBackTranslator::SameProgram(code, again, i);
    return same;
}

bool CCompileJob::BackTranslate()
{
    const QString upload = m_folder + QStringLiteral("/UpLoad/"), temp = m_folder + QStringLiteral("/Temp/");
    auto read = [&](EnumFile kind, QByteArray& bytes) {
        QByteArray raw;
        return g_ReadWholeFile(upload + FileName(kind), raw, MaxFileBytes(kind)) && CUCodeCrypt::Decrypt(raw, bytes);
    };
    if (!QDir().mkpath(temp)) {
        Report(QStringLiteral("E1124"), temp);
        return false;
    }
    QByteArray bytes;
    QString error;
    QList<tagPOUINFO> table;
    // What does not come back as it was written, each with why: the window lists it once the
    // project is loaded.
    QStringList notBack;
    QByteArray dataBlockText;  // carried with the programs for a model that keeps no DatBlock.DB
    CGvtImage gvt;
    const bool hasGvt = read(emGVT, bytes);
    const bool gvtRead = hasGvt && gvt.Decode(bytes, &error);
    if (hasGvt && !gvtRead)
        Report(QStringLiteral("E1130"), FileName(emGVT) + u' ' + error);
    // An upload of the tables alone brings no program to translate back.
    if (QFileInfo::exists(upload + FileName(emUCD)) || QFileInfo::exists(upload + FileName(emPOU))) {
        CUCodeImage code;
        CPouImage info;
        if (!read(emUCD, bytes) || !code.Decode(bytes, &error)) {
            Report(QStringLiteral("E1123"), FileName(emUCD) + u' ' + error);
            return false;
        }
        if (!read(emPOU, bytes) || !info.Decode(bytes, &error)) {
            Report(QStringLiteral("E1123"), FileName(emPOU) + u' ' + error);
            return false;
        }
        QVector<tagCmpProgram> programs;
        if (!CBackTranslator(m_model).Translate(code, info, programs, error)) {
            Report(QStringLiteral("E1123"), FileName(emPOU) + u' ' + error);
            return false;
        }
        const QVector<bool> carried = CarriedFiles(code, info, programs, gvt.m_items);
        dataBlockText = info.m_dataBlock;
        if (info.m_nTextVersion == 0)
            notBack << g_DialogText(QStringLiteral("程序：由指令代码取回；下载中没有随带程序文件，注释、布局、程序属性和未编入代码的程序不能取回"));
        else if (info.m_nTextVersion > nProgramTextVersion)
            notBack << g_DialogText(QStringLiteral("程序：由指令代码取回；随带的程序文件是较新的格式，本版本不能读取，注释、布局和程序属性不能取回"));
        else if (std::none_of(info.m_texts.begin(), info.m_texts.end(), [](const tagUProgramText& t) { return !t.file.isEmpty(); }))
            notBack << g_DialogText(QStringLiteral("程序：由指令代码取回；程序文件超出PLC的容量，没有随下载保存，注释和布局不能取回"));
        // The calls in ladders and charts take the pins of the uploaded subroutines' parameters.
        CCallTable calls;
        for (const tagCmpProgram& p : programs)
            if (p.kind == 1)
                calls.Add(p.name, p.locals);
        for (int i = 0; i < programs.size(); ++i) {
            const tagCmpProgram& p = programs[i];
            const tagUProgramText& text = info.m_texts.value(i);
            if (m_cancel)
                return false;
            // The name comes from the controller and names a file: a bare program name only.
            if (!g_fIsValidSBRName(p.name)) {
                Report(QStringLiteral("E1108"), p.name);
                return false;
            }
            tagPOUINFO entry{WORD(std::max(0, p.number)), WORD(p.kind), p.name, p.protection, text.author, text.description};
            if (carried[i]) {
                // The program as the user saved it, byte for byte.
                if (!g_WriteFileAtomic(temp + p.name + TempExtension(text.type), text.file)) {
                    Report(QStringLiteral("E1124"), p.name);
                    return false;
                }
                table << entry;
                continue;
            }
            if (!text.file.isEmpty())
                notBack << g_DialogText(QStringLiteral("%1：PLC中的代码与随带的程序文件不一致（下载后在线修改过？），由代码取回，注释和布局不能取回"))
                               .arg(p.name);
            QStringList lines;
            for (const tagCmpLine& l : p.lines)
                lines << l.text;
            tagSourceFile file;
            file.kind = p.kind;
            file.verifier = p.protection;
            file.lvt = cmpsource::StoreLocals(p.locals);
            // A program written as a ladder or a chart comes back as it was written; as its
            // instruction list when the code has no such form.
            bool written = false;
            if (p.source == 1 || p.source == 2) {
                QVector<tagCmpMessage> refused;
                tagCmpProgram asList = p;  // the reasons name lines of the instruction list
                asList.source = 0;
                bool converted = false;
                if (p.source == 1) {
                    CLDData ladder;
                    ladder.m_nKind = std::uint8_t(p.kind);
                    // Uploaded, the ladder comes to its window as it is: it starts at the left.
                    if ((converted = CLadderConverter(m_model, &calls).OutputsBehindWidestNetwork().ToLadder(p.lines, asList, ladder, refused)))
                        written = cmpsource::WriteLadder(temp + p.name + QStringLiteral(".ld"), ladder, file);
                } else {
                    CSFCData chart;
                    if ((converted = CSFCConverter(m_model, &calls).ToChart(p.lines, asList, chart, refused)))
                        written = cmpsource::WriteChart(temp + p.name + QStringLiteral(".sfc"), chart, file);
                }
                if (converted && !written) {
                    Report(QStringLiteral("E1124"), p.name);
                    return false;
                }
                if (!converted) {
                    for (tagCmpMessage& m : refused)
                        m.warning = true;
                    Report(refused);
                    notBack << g_DialogText(p.source == 1 ? QStringLiteral("%1：作为指令表取回，其代码不能画成梯形图（原因见上）")
                                                         : QStringLiteral("%1：作为指令表取回，其代码不能画成顺序功能图（原因见上）"))
                                   .arg(p.name);
                }
            }
            if (!written && !cmpsource::WriteIL(temp + p.name + QStringLiteral(".il"), lines, file)) {
                Report(QStringLiteral("E1124"), p.name);
                return false;
            }
            table << entry;
        }
        // The routines the code left out come back as they were saved; they never ran.
        for (const tagULeftOut& l : info.m_leftOut) {
            if (!g_fIsValidSBRName(l.name) ||
                std::any_of(table.begin(), table.end(), [&](const tagPOUINFO& e) { return e.strName.compare(l.name, Qt::CaseInsensitive) == 0; })) {
                Report(QStringLiteral("E1108"), l.name);
                return false;
            }
            tagCmpProgram p;
            p.name = l.name;
            p.kind = l.kind;
            p.source = l.text.type;
            p.stored = l.text.file;
            QVector<tagCmpMessage> refused;
            if (l.text.file.isEmpty() || ProgramFromFile(m_model, p, refused) == emUnreadable) {
                notBack << g_DialogText(QStringLiteral("%1：未编入代码的程序没有随带程序文件，不能取回")).arg(l.name);
                continue;
            }
            if (!g_WriteFileAtomic(temp + l.name + TempExtension(l.text.type), l.text.file)) {
                Report(QStringLiteral("E1124"), l.name);
                return false;
            }
            tagPOUINFO entry{0, WORD(l.kind), l.name, p.protection, l.text.author, l.text.description};
            entry.bNumbered = false;
            table << entry;
        }
    }
    if (gvtRead) {
        CGVTList list;
        for (const tagUGlobal& g : gvt.m_items) {
            CGVTItem item;
            item.SetSymbol(g.symbol);
            item.SetAddress(g.address);
            item.SetDataType(g.dataType);
            item.SetComment(g.comment);
            list.Add(item);
        }
        if (!list.SaveFile(temp + QStringLiteral("GlobalVarTbl.GVT")))
            Report(QStringLiteral("E1124"), QStringLiteral("GlobalVarTbl.GVT"));
    }
    if (read(emSSC, bytes)) {
        CRawImage ssc(emSSC);
        tagSysBlockInfo sys;
        bool ok = ssc.Decode(bytes, &error);
        if (ok) {
            try {
                CArchive ar(ssc.m_body);
                sys.Serialize(ar);
            } catch (const std::exception&) {
                ok = false;
            }
        }
        if (!ok || !CDataManageCenter::WriteSysBlock(temp + QStringLiteral("SysCfgInfo.SSC"), sys))
            Report(QStringLiteral("E1123"), FileName(emSSC));
    }
    QStringList dbLines;
    bool hasDb = false;
    if (read(emDBSource, bytes)) {
        CRawImage source(emDBSource);
        if ((hasDb = source.Decode(bytes, &error)))
            dbLines = QString::fromUtf8(source.m_body).remove(u'\r').split(u'\n');
    }
    if (!hasDb && read(emDB, bytes)) {
        CDataBlockImage db;
        if ((hasDb = db.Decode(bytes, &error))) {
            // The text carried with the programs, when it compiles to these very values; the
            // values alone otherwise.
            QStringList carried;
            if (!dataBlockText.isEmpty()) {
                tagCmpInput in = m_in;
                in.dataBlock.lines = QString::fromUtf8(dataBlockText).remove(u'\r').split(u'\n');
                in.keepDataBlockSource = false;
                tagCmpOutput out;
                CProjectCompiler(m_model, &m_cancel).CompileDataBlock(in, out);
                if (out.files.value(FileName(emDB)) == bytes)
                    carried = in.dataBlock.lines;
            }
            if (!carried.isEmpty()) {
                dbLines = carried;
            } else if (db.m_blocks.isEmpty() && dataBlockText.trimmed().isEmpty()) {
                // A block without values and without text: nothing was there to lose.
            } else {
                dbLines = CBackTranslator::DataBlockLines(db);
                notBack << g_DialogText(dataBlockText.isEmpty()
                                            ? QStringLiteral("数据块：由数值取回；此PLC只保存数值，下载中没有随带数据块的文本，注释和排列不能取回")
                                            : QStringLiteral("数据块：由数值取回；PLC中的数值与随带的数据块文本不一致（数据块单独下载过？），注释和排列不能取回"));
            }
        }
    }
    if (hasDb && !cmpsource::WriteDataBlock(temp + QStringLiteral("DatBlock.DB"), dbLines))
        Report(QStringLiteral("E1124"), QStringLiteral("DatBlock.DB"));
    if (m_pouTable) {
        // read by the frame after the completion arrives
        *m_pouTable->GetPOUInfoList() = table;
        *m_pouTable->GetNotBack() = notBack;
    }
    return m_errors == 0;
}

}  // namespace cmpjob
