/*
 * Works out what an upload brings back and what is lost, and words it for the user. The replaced
 * project's file and the uploaded program information are read into plain lists, which
 * g_UploadOutlook compares with the sizes the controller reported. Losses turns the outcome into
 * lines, shared by the question before the replacement and the report after it. Parts are kept as
 * their displayed text and compared as such, so the language must stay the same between building
 * an outlook and wording it.
 */
#include "mainframe/uploadreport.h"
#include "app/project/filerecord.h"
#include "app/project/projectfilecodec.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/fileio.h"
#include "platform/core/strings.h"
#include <QDir>
#include <QFileInfo>

namespace {
QString Join(const QStringList& items)
{
    return items.join(g_GetStringLanguage() == 1033 ? QStringLiteral(", ") : QStringLiteral("、"));
}
QString Part(const char* name) { return g_DialogText(QString::fromUtf8(name)); }

// Each loss with its cause, in the words both the question and the compile page use.
QStringList Losses(const tagUploadOutlook& o)
{
    QStringList lines;
    for (const QString& part : o.notHeld)
        lines << (part == Part("应用程序") ? g_DialogText(QStringLiteral("应用程序：没有程序取回，PLC中没有程序"))
                                          : g_DialogText(QStringLiteral("%1：未取回，PLC中没有")).arg(part));
    if (!o.programsGone.isEmpty())
        lines << g_DialogText(o.programComes ? QStringLiteral("程序 %1：PLC中没有，被替换的工程中的这些程序将丢失")
                                             : QStringLiteral("程序 %1：没有程序取回，被替换的工程中的这些程序将丢失"))
                     .arg(Join(o.programsGone));
    // An unticked part counts as a loss only when a project is replaced. The program part is
    // skipped if its programs were already named above: unticked, with MAIN in the replaced
    // project, it gives the line for MAIN and no second one.
    if (!o.replaced.isEmpty())
        for (const QString& part : o.notAsked)
            if (part != Part("应用程序") || o.programsGone.isEmpty())
                lines << g_DialogText(QStringLiteral("%1：未上载，新工程中为缺省内容")).arg(part);
    if (o.unknownReplaced)
        lines << g_DialogText(QStringLiteral("被替换的工程文件不能读取，其中的内容都将丢失"));
    lines << o.neverTravel;
    return lines;
}
}  // namespace

tagUploadOutlook g_UploadOutlook(const tagUploadAsked& asked, const tagGCMInfo& info, const tagReplacedProject& replaced,
                                 const QStringList& came)
{
    tagUploadOutlook o;
    const struct {
        bool asked;
        bool held;
        const char* name;
    } parts[] = {
        {asked.program, info.dwUCodeSize > 0 && info.dwPOUSize > 0, "应用程序"},
        {asked.sysBlock, info.dwSysBlockSize > 0, "系统块"},
        {asked.dataBlock, info.dwDataBlockSize > 0, "用户数据块"},
    };
    // Each part lands in exactly one list, and an unticked one is notAsked whatever the controller
    // holds. A ticked program with dwUCodeSize 1200 but dwPOUSize 0 goes to notHeld, since both
    // sizes must be above zero.
    for (const auto& p : parts)
        (!p.asked ? o.notAsked : p.held ? o.taken : o.notHeld) << Part(p.name);
    o.programComes = asked.program && parts[0].held;
    // With nothing replaced, the replaced-project fields stay empty, so LosesSomething is false
    // and no question is due.
    if (!replaced.Exists())
        return o;
    o.replaced = QDir::toNativeSeparators(replaced.path);
    o.unknownReplaced = !replaced.readable;
    // The project is made again from what came: a program of the replaced project goes unless
    // the controller gave one of its name back.
    for (const QString& program : replaced.programs)
        if (!o.programComes || !came.contains(program))
            o.programsGone << program;
    if (!replaced.monitorTables.isEmpty())
        o.neverTravel << g_DialogText(QStringLiteral("监控表 %1：只保存在工程中，不随下载进入PLC，不能取回")).arg(Join(replaced.monitorTables));
    if (replaced.description)
        o.neverTravel << g_DialogText(QStringLiteral("工程描述：只保存在工程中，不能取回"));
    return o;
}

QString tagUploadOutlook::Question() const
{
    QStringList lines = Losses(*this);
    for (QString& line : lines)
        line.prepend(QStringLiteral("- "));
    return g_DialogText(QStringLiteral("上载将替换工程 %1，以下内容不能从PLC取回，将随之丢失：")).arg(replaced) + u'\n' + lines.join(u'\n') +
           QStringLiteral("\n\n") + g_DialogText(QStringLiteral("继续上载并替换该工程吗？"));
}

QStringList tagUploadOutlook::Report() const
{
    QStringList lines;
    // The summary must stay the first line: the compile page gives index 0 a different message
    // type from the losses after it.
    lines << (taken.isEmpty() ? g_DialogText(QStringLiteral("上载结束：PLC中没有所选的内容，什么也没有取回"))
                              : g_DialogText(QStringLiteral("上载结束，取回了：%1")).arg(Join(taken)));
    lines << Losses(*this);
    return lines;
}

tagReplacedProject g_ReadReplacedProject(const QString& folder)
{
    tagReplacedProject r;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.tprj")}, QDir::Files);
    if (files.isEmpty())
        return r;
    // Set before the file is read, so that an unreadable project still counts as existing and its
    // loss is reported as unknown.
    r.path = QDir(folder).filePath(files.first());
    QByteArray bytes;
    tagProjFileData data;
    if (!g_ReadWholeFile(r.path, bytes, 4 + CProjFileCodec::nMaxCompressed) || CProjFileCodec::Decode(bytes, data) != EProjFileError::emOK) {
        r.readable = false;
        return r;
    }
    r.description = !data.strDesc.trimmed().isEmpty();
    for (const tagFileProp& f : data.files) {
        if ((f.nType == emFileIL || f.nType == emFileLD || f.nType == emFileSFC) && f.nKind != emPOUNone)
            r.programs << f.strName;
        else if (f.nType == emFileElemMon)
            r.monitorTables << f.strName;
    }
    return r;
}

QStringList g_UploadedPrograms(const QString& pouFile)
{
    QByteArray bytes;
    CPouImage pou;
    QStringList names;
    // An empty list makes every program of a replaced project count as gone, so a failed read
    // leads to the question, not to a silent loss.
    if (!g_ReadWholeFile(pouFile, bytes, 64 * 1024 * 1024) || !pou.Decode(bytes))
        return names;
    for (const tagUPouProgram& p : pou.m_programs)
        names << p.name;
    // Left-out programs count as given back by name, so a replaced program of the same name is not
    // listed as gone.
    for (const tagULeftOut& p : pou.m_leftOut)
        names << p.name;
    return names;
}
