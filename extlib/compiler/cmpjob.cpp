// The compile, back-translation and conversion executers: they take what they need of the data
// centre on the caller's thread, work on a worker thread, report through the message store and
// post their completion to the caller's window whatever happens.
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

#include "extlib/compiler/cmpjob.h"

using namespace ucode;

namespace {

// The compile's closing line in the interface's language. A count of one takes the singular
// where the language has one ("1 error", not "1 errors"); the numbers fill the template in order.
QString SummaryLine(const QString& key, const QList<int>& counts)
{
    QString text = g_DialogText(key);
    static const char* const nouns[] = {"errors", "warnings", "steps"};
    for (int i = 0; i < counts.size() && i < 3; ++i)
        if (counts[i] == 1) {
            // The singular is made while the %n marks are still in the text, because the mark ties
            // the noun to its count: with one error, "%1 errors" becomes "%1 error". A template
            // without that phrase is left as it is.
            const QString plural = QLatin1Char('%') + QString::number(i + 1) + QLatin1Char(' ') + QLatin1String(nouns[i]);
            text.replace(plural, plural.chopped(1));
        }
    // Each arg() fills the lowest mark still open, so three counts take %1 to %3 and a %4 is left
    // for the caller, as Compile uses it for the capacity.
    for (int n : counts)
        text = text.arg(n);
    return text;
}
// The program capacity as PLC Information shows the controller's ("64K steps", string 62978),
// so that the compile page and the controller's own answer read alike.
QString CapacityText(std::uint32_t steps)
{
    // 64000 steps give "64" for string 62978; a figure such as 64500 is shown in full with its
    // unit rather than rounded.
    if (steps % 1000 == 0)
        return g_FormatString(62978, {QString::number(steps / 1000)});
    return g_DialogText(QStringLiteral("%1 步")).arg(steps);
}

}  // namespace

namespace cmpjob {

// The two failures differ in who explains them. On emUnreadable nothing is added to `out` and the
// caller has to name the cause; on emRefused the converter was given `out` for its reasons.
// Sources other than 0 and 1 are read as a chart, which is why LoadProgram checks the range first.
EnumFromFile ProgramFromFile(const CModelTables& model, tagCmpProgram& p, QVector<tagCmpMessage>& out)
{
    tagSourceFile info;
    // CarriedFiles passes a copy of a program that already has lines from the code; without the
    // clear the file's lines would be appended to them.
    p.lines.clear();
    if (p.source == 0) {
        QStringList lines;
        if (!cmpsource::ReadILBytes(p.stored, lines, info))
            return emUnreadable;
        // An instruction list line has only its zero-based index as its place; the second
        // coordinate is unused and set to -1.
        for (int i = 0; i < lines.size(); ++i)
            p.lines << tagCmpLine{lines[i], {i, -1}};
    } else if (p.source == 1) {
        CLDData ladder;
        if (!cmpsource::ReadLadderBytes(p.stored, ladder, info))
            return emUnreadable;
        if (!CLadderConverter(model).ToIL(ladder, p, p.lines, out))
            return emRefused;
    } else {
        CSFCData chart;
        if (!cmpsource::ReadChartBytes(p.stored, chart, info))
            return emUnreadable;
        if (!CSFCConverter(model).ToIL(chart, p, p.lines, out))
            return emRefused;
    }
    // Protection and locals are replaced only once the lines are made, so after a failure `p`
    // still holds the values it came with.
    p.protection = info.verifier;
    p.locals = cmpsource::ParseLocals(info.lvt);
    return emRead;
}



// Runs inside Execute, before the worker thread exists. What the job needs from m_data is gathered
// here into m_model, m_in, m_folder and the two message lists; the worker does not go back to
// m_data, so a new need of the data centre belongs here.
bool CCompileJob::Prepare()
{
    if (!m_data || !m_data->GetInstructionQueryer() || !m_data->GetHardwareQueryer() || m_data->GetProjectPath().isEmpty()) {
        Report(QStringLiteral("E0000"), m_data ? m_data->GetModelName() : QString());
        return false;
    }
    m_folder = m_data->GetProjectPath();
    m_model.Load(m_data->GetInstructionQueryer(), m_data->GetHardwareQueryer());
    // A negative model code is raised to 0 first; cast directly, -1 would become 4294967295.
    m_in.model = std::uint32_t(std::max(0, m_data->GetModelCode()));
    m_in.modelName = m_model.ModelName();
    if (const CGVTList* gvt = m_data->GetGVTList()) {
        for (int i = 0; i < gvt->GetCount(); ++i) {
            const CGVTItem& g = gvt->GetAt(i);
            // Only a row with neither symbol nor address is dropped. A row with just one of them
            // goes to the compiler as it stands.
            if (!g.GetSymbol().isEmpty() || !g.GetAddress().isEmpty())
                m_in.globals << tagUGlobal{g.GetSymbol(), g.GetAddress(), std::uint16_t(g.GetDataType()), g.GetComment()};
        }
        // The rows the table's window marks are checked here by the same rule, with the model's
        // queryer, while this thread may still ask it.
        if (m_kind == emCompile && m_option == emCmpProject)
            TableFaults(*gvt);
    }
    if (tagSysBlockInfo* info = m_data->GetSysBlockInfoPtr()) {
        CArchive ar(&m_in.sysBlock);
        info->Serialize(ar);
        ar.Flush();
        m_in.sysBlockPlain = info->m_image.left(tagSysBlockInfo::nImageSize);
        m_in.hasSysBlock = true;
        // These findings are only collected here. Compile adds them after the compiler's own
        // messages, so they follow the program faults in the list.
        if (m_kind == emCompile && m_option == emCmpProject)
            for (const tagRegClash& c : g_FindRegisterClashes(g_DRegisterSpans(*info, tagRegOwnerScope::Of(*m_data)))) {
                tagCmpMessage m;
                m.code = QStringLiteral("W2031");
                m.text = g_RegisterRunText(c.nFirst, c.nLast);
                m.args = {c.strOwnerA, c.strOwnerB};
                m.warning = true;
                m_configWarnings << m;
            }
        // A bus servo axis without the objects it is driven and read by runs blind: said before
        // the download, whatever left them out (a PDO unassigned, a mapping row cleared).
        if (m_kind == emCompile && m_option == emCmpProject)
            for (const tagAxisObjectGap& gap : g_AxisObjectGaps(info->m_ethercat)) {
                tagCmpMessage m;
                m.code = QStringLiteral("W2041");
                m.text = g_AxisTitle(*info->m_ethercat.FindAxis(gap.axisNo));
                m.args = {gap.labels.join(QStringLiteral(", "))};
                m.warning = true;
                m_configWarnings << m;
            }
        // Two axes on one drive would both command it: refused, naming both and the slave.
        if (m_kind == emCompile && m_option == emCmpProject)
            for (const tagAxisSlaveClash& c : g_AxesSharingASlave(info->m_ethercat)) {
                const tagEtherCATMaster& master = info->m_ethercat;
                tagCmpMessage m;
                // Unlike the two checks above, the warning flag stays false. Report then counts an
                // error, unless the catalogue itself marks the code as a warning, and any error
                // keeps Compile from writing the release.
                m.code = QStringLiteral("E2043");
                m.text = g_AxisTitle(*master.FindAxis(c.firstAxis));
                // A slave index beyond the configured list is shown as the bare number instead of
                // being looked up.
                m.args = {g_AxisTitle(*master.FindAxis(c.secondAxis)),
                          c.slave < master.m_arrSlave.size() ? g_SlaveTitle(c.slave, master.m_arrSlave[c.slave])
                                                             : QString::number(c.slave)};
                m_configWarnings << m;
            }
    }
    tagElemRange d, r;
    // When the model has no such range, the limits in m_in keep their initial values.
    if (m_model.Range(QStringLiteral("D"), d))
        m_in.dRange[0] = d.first, m_in.dRange[1] = d.last;
    if (m_model.Range(QStringLiteral("R"), r))
        m_in.rRange[0] = r.first, m_in.rRange[1] = r.last;
    m_in.keepDataBlockSource = m_model.Memory().dwDbsCapability > 0;
    // Only the pointer is fetched now. BackTranslate fills the table on the worker thread before
    // the completion is posted, so the window should read it only after that message.
    if (m_kind == emCompile && m_option == emCmpUpload)
        m_pouTable = m_data->GetPOuTable();
    return true;
}

void CCompileJob::TableFaults(const CGVTList& table)
{
    // The keyword list the table's window checks names with; the program's own when no
    // application provides one.
    IKeyWordSource* source = g_GetService<IKeyWordSource>();
    // `own` is declared in this scope because `keywords` may point into it until the checks below
    // are done. If neither source gives a list, `keywords` stays null and is passed on so.
    const CKeyWord* keywords = source ? source->GetKeyWord() : nullptr;
    CKeyWord own;
    if (!keywords) {
        QString text;
        if (g_fGetXMLSetting(CKeyWord::nResourceId, text) && own.LoadXMLSettingsFromBuffer(text))
            keywords = &own;
    }
    // The faults are filed under string 62190 unless a record of type 3 brings a name; with
    // several such records the last one decides.
    tagCmpProgram where;
    where.name = g_LoadString(62190);
    for (const tagCmpFile& f : m_files)
        if (f.nType == 3) {
            where.name = f.strName.isEmpty() ? where.name : f.strName;
            where.path = f.strPath;
        }
    for (const gvtcheck::tagRowFault& f : gvtcheck::Faults(table, keywords, m_data->GetHardwareQueryer())) {
        // Symbol and address are joined by a space and trimmed, so a row with only one of them
        // shows no stray blank; a row with neither is shown as "-".
        const QString variable = QStringList{f.name, f.address}.join(u' ').trimmed();
        g_AddMessage(m_tableFaults, where, {}, QStringLiteral("E1161"), {},
                     {variable.isEmpty() ? QStringLiteral("-") : variable, f.why});
        // The text of the message just added is replaced by the table's name and the row, for
        // example "Globals(5)" when f.row is 5.
        m_tableFaults.last().text = QStringLiteral("%1(%2)").arg(where.name).arg(f.row);
    }
}

// Starts the job once. A second call returns FALSE and posts nothing, while a failed Prepare
// returns FALSE and does post a failed completion. The two messages carry the result differently:
// WM_COMPILE_DONE has the option in wParam and the result in lParam, WM_CONVERT_DONE has the
// result in wParam; 0 means success.
BOOL CCompileJob::Execute()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_started)
            return FALSE;
        // This is not reset, not even when Prepare fails, so another attempt needs a new job
        // object.
        m_started = true;
    }
    if (!Prepare()) {
        if (m_kind == emCompile)
            PostMessage(m_window, WM_COMPILE_DONE, WPARAM(m_option), 1);
        else
            PostMessage(m_window, WM_CONVERT_DONE, 1, 0);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Cleared before the thread starts, so a Wait after Execute cannot slip through early. It
        // is true from construction, which lets Wait return at once for a job that was not started
        // or failed in Prepare.
        m_done = false;
    }
    // The worker's own reference, taken before the thread exists: the caller may call Release
    // right after Execute, and the count then falls from 2 to 1 instead of deleting the object
    // under the running thread.
    ++m_refs;
    std::thread([this] { Run(); }).detach();
    return TRUE;
}

// A negative time waits without limit, 0 just asks, and FALSE means the job was still running when
// the time ran out. The completion message is posted before m_done is set, so it has already been
// sent when a wait for a running job succeeds.
BOOL CCompileJob::Wait(int ms)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (ms < 0) {
        m_doneSignal.wait(lock, [this] { return m_done; });
        return TRUE;
    }
    return m_doneSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; }) ? TRUE : FALSE;
}

void CCompileJob::Run()
{
    bool ok = false;
    try {
        ok = Work();
    } catch (const std::exception&) {
        Report(QStringLiteral("E1125"), m_files.isEmpty() ? QString() : m_files.front().strName);
        ok = false;
    }
    // A cancel overrides the result of Work, even when it arrives after the work itself has
    // finished.
    if (m_cancel) {
        Note(g_DialogText(QStringLiteral("已取消")));
        ok = false;
    }
    if (m_kind == emCompile)
        PostMessage(m_window, WM_COMPILE_DONE, WPARAM(m_option), ok ? 0 : 1);
    else
        PostMessage(m_window, WM_CONVERT_DONE, ok ? 0 : 1, 0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
    }
    // Waiters are woken before the reference is dropped, because Unref may delete the object and
    // the condition variable with it. Nothing may touch a member after Unref.
    m_doneSignal.notify_all();
    Unref();
}

bool CCompileJob::Work()
{
    // The kind is tested first because m_option has two meanings: what to compile for a compile
    // job, the target language for a conversion.
    if (m_kind == emConvert)
        return Convert();
    switch (m_option) {
    case emCmpDataBlock: return CompileDataBlock();
    case emCmpProgram:
    case emCmpProject: return Compile();
    case emCmpUpload: return BackTranslate();
    default: Report(QStringLiteral("E1125"), QString::number(m_option)); return false;
    }
}

// Besides filling the message store this keeps m_errors and m_warnings, from which the compile and
// the back-translation judge success. A message that is to stop a release therefore has to pass
// through here before the counts are tested.
void CCompileJob::Report(const QVector<tagCmpMessage>& messages)
{
    const CMsgCatalogue& catalogue = CMsgCatalogue::Instance();
    for (const tagCmpMessage& m : messages) {
        auto* rec = new tagErrorMessage;
        rec->strCode = m.code;
        // The program's name or other subject goes in as the first argument, ahead of the
        // message's own.
        QStringList args{m.text};
        args += m.args;
        const tagMsgCatalogueEntry* entry = catalogue.FindNearest(m.code, 0);
        rec->strText = catalogue.Format(m.code, 0, args);
        // A text without a place for the program still names it.
        if (entry && !m.text.isEmpty() && !entry->strText.contains(u'%'))
            rec->strText = m.text + (g_GetStringLanguage() == 1033 ? QStringLiteral(": ") : QStringLiteral(":")) + rec->strText;
        // Two numberings meet here: in the catalogue type 2 is a warning, while in the record 1 is
        // a warning and 2 an error. A code without a catalogue entry is an error unless the
        // message itself says otherwise.
        const bool warning = m.warning || (entry && entry->nType == 2);
        rec->nType = warning ? 1 : 2;
        rec->nPage = Page();
        rec->strFilePath = m.path;
        rec->strFile = m.path;
        rec->nLocationKind = m.locationKind;
        // The meaning of a to d depends on the kind: 3 is a line, 0 a row and column, 1 a chart
        // row and column followed by a row and column within it. For other kinds no position is
        // set.
        if (m.locationKind == 3) {
            rec->nLine = m.a;
        } else if (m.locationKind == 0) {
            rec->nRow = m.a;
            rec->nCol = m.b;
        } else if (m.locationKind == 1) {
            rec->nSfcRow = m.a;
            rec->nSfcCol = m.b;
            rec->nRow = m.c;
            rec->nCol = m.d;
        }
        (warning ? m_warnings : m_errors) += 1;
        m_messages->AddMessage(rec);
    }
}

void CCompileJob::Report(const QString& code, const QString& text, const QString& path)
{
    tagCmpMessage m;
    m.code = code;
    m.text = text;
    m.path = path;
    Report(QVector<tagCmpMessage>{m});
}

// A note has no code and is not counted, so it cannot change the outcome of the job.
void CCompileJob::Note(const QString& text)
{
    auto* rec = new tagErrorMessage;
    rec->strText = text;
    rec->nPage = Page();
    m_messages->AddMessage(rec);
}

bool CCompileJob::Unreadable(const tagCmpProgram& p, QVector<tagCmpMessage>& out)
{
    // The program and its file named, with why the file does not read.
    const QString why = cmpsource::ReadProblem(p.path, p.source);
    if (why.isEmpty())
        g_AddMessage(out, p, {}, QStringLiteral("E1123"), {});
    else
        g_AddMessage(out, p, {}, QStringLiteral("E1146"), {}, {QDir::toNativeSeparators(p.path), why});
    return false;
}

bool CCompileJob::LoadProgram(const tagCmpFile& f, tagCmpProgram& p, QVector<tagCmpMessage>& out)
{
    p.fileId = f.nID;
    p.kind = f.nKind;
    p.number = f.nNumber;
    // Without a name the file's name up to its last dot is used, so "/proj/SBR1.LD" gives "SBR1".
    p.name = f.strName.isEmpty() ? QFileInfo(f.strPath).completeBaseName() : f.strName;
    p.path = f.strPath;
    p.source = f.nType;
    p.author = f.strAuthor;
    p.description = f.strDesc;
    // Read once: the program compiled and the file carried with its code are the same bytes.
    if (f.nType < 0 || f.nType > 2) {
        g_AddMessage(out, p, {}, QStringLiteral("E1096"), {});
        return false;
    }
    if (!cmpsource::ReadStored(f.strPath, p.stored))
        return Unreadable(p, out);
    switch (ProgramFromFile(m_model, p, out)) {
    case emRead: return true;
    case emUnreadable: return Unreadable(p, out);
    // A refused program already has its reasons in `out`; adding another message here would report
    // it twice.
    default: return false;
    }
}

bool CCompileJob::Compile()
{
    tagCmpOutput out;
    bool loaded = true;
    for (const tagCmpFile& f : m_files) {
        if (m_cancel)
            return false;
        if (f.nType >= 0 && f.nType <= 2 && f.nKind >= 0 && f.nKind <= 2) {
            tagCmpProgram p;
            // LoadProgram stands on the left of the && so that it also runs after an earlier
            // failure; the other way round, the faults of later programs would stay hidden.
            loaded = LoadProgram(f, p, out.messages) && loaded;
            m_in.programs << p;
        } else if (f.nType == 4 && m_option == emCmpProject && !m_in.hasDataBlock) {
            m_in.dataBlock.path = f.strPath;
            m_in.dataBlock.name = f.strName;
            if (!cmpsource::ReadDataBlock(f.strPath, m_in.dataBlock.lines)) {
                tagCmpProgram where;
                where.name = f.strName;
                g_AddMessage(out.messages, where, {}, QStringLiteral("E1123"), {});
                loaded = false;
            }
            // Set even when the reading failed: only the first data block record counts, and a
            // second one must not replace it.
            m_in.hasDataBlock = true;
        }
    }
    CProjectCompiler compiler(m_model, &m_cancel);
    // The tables and the configuration are checked whether or not every program could be read:
    // a program refused here must not hide a fault of the configuration.
    if (m_option == emCmpProject)
        out.messages += m_tableFaults;
    if (loaded) {
        if (m_option == emCmpProject)
            compiler.CompileProject(m_in, out);
        else
            compiler.CheckProgram(m_in, out);
    }
    if (m_option == emCmpProject)
        out.messages += m_configWarnings;
    // This must come before the release is considered, since m_errors is only raised by Report.
    Report(out.messages);
    bool written = true;
    if (loaded && m_option == emCmpProject && m_errors == 0 && !m_cancel) {
        static const QStringList owned{FileName(emUCD), FileName(emPOU), FileName(emGVT), FileName(emSSC),
                                       QStringLiteral("PLCAPP1.SSC"), FileName(emDB), FileName(emDBSource), FileName(emMap)};
        // A failed write reports E1124 and so raises m_errors, which the closing line below then
        // includes.
        written = WriteRelease(out.files, owned);
    }
    if (m_option == emCmpProject && out.capacity)
        Note(SummaryLine(QStringLiteral("编译结束：%1 个错误，%2 个警告；程序 %3 步，容量 %4"), {m_errors, m_warnings, int(out.steps)})
                 .arg(CapacityText(out.capacity)));
    else
        Note(SummaryLine(QStringLiteral("编译结束：%1 个错误，%2 个警告"), {m_errors, m_warnings}));
    return loaded && written && m_errors == 0;
}

bool CCompileJob::CompileDataBlock()
{
    const tagCmpFile* f = nullptr;
    for (const tagCmpFile& file : m_files)
        if (file.nType == 4) {
            f = &file;
            break;
        }
    tagCmpOutput out;
    // Without a data block record nothing is compiled; the closing line is still given and the
    // result is false.
    bool ok = f != nullptr;
    if (f) {
        m_in.dataBlock.path = f->strPath;
        m_in.dataBlock.name = f->strName;
        if (!cmpsource::ReadDataBlock(f->strPath, m_in.dataBlock.lines)) {
            Report(QStringLiteral("E1123"), f->strName, f->strPath);
            ok = false;
        } else {
            CProjectCompiler(m_model, &m_cancel).CompileDataBlock(m_in, out);
            Report(out.messages);
            // The counts are tested after Report has raised them, and only the data block's two
            // files are named as owned, where a project compile names the whole set.
            ok = m_errors == 0 && !m_cancel && WriteRelease(out.files, {FileName(emDB), FileName(emDBSource)});
        }
    }
    Note(SummaryLine(QStringLiteral("编译结束：%1 个错误，%2 个警告"), {m_errors, m_warnings}));
    return ok && m_errors == 0;
}

bool CCompileJob::WriteRelease(const QMap<QString, QByteArray>& files, const QStringList& owned)
{
    QString failed, kept;
    if (g_WriteReleaseSet(m_folder, files, owned, &failed, &kept))
        return true;
    Report(QStringLiteral("E1124"), failed);
    // When this is set, files of the previous compile could not be put back, and the note is what
    // tells the user where they are.
    if (!kept.isEmpty())
        Note(g_DialogText(QStringLiteral("上一次编译的文件未能放回 Release，保存在 %1")).arg(kept));
    return false;
}

// Converts the first record only; the remaining ones serve ProjectCalls. The result is written
// beside the source under the extension of the target language.
bool CCompileJob::Convert()
{
    QVector<tagCmpMessage> out;
    if (m_files.isEmpty()) {
        Report(QStringLiteral("E1000"), QString());
        return false;
    }
    const tagCmpFile& f = m_files.front();
    tagCmpProgram where;
    where.name = f.strName.isEmpty() ? QFileInfo(f.strPath).completeBaseName() : f.strName;
    where.path = f.strPath;
    where.source = f.nType;
    where.kind = f.nKind;
    // The source type and the target are compared directly, so both must use the same numbers. The
    // range check also protects the use of m_option as an index into `extensions`.
    if (f.nType < 0 || f.nType > 2 || m_option < emConvertToIL || m_option > emConvertToSFC || f.nType == m_option) {
        g_AddMessage(out, where, {}, QStringLiteral("E1000"), {});
        Report(out);
        return false;
    }
    const qsizetype dot = f.strPath.lastIndexOf(u'.');
    // Only a dot after the last slash starts an extension: "/proj.v2/MAIN" stays whole and becomes
    // "/proj.v2/MAIN.IL", while "/proj.v2/MAIN.LD" loses its ".LD" first.
    const QString stem = dot > f.strPath.lastIndexOf(u'/') ? f.strPath.left(dot) : f.strPath;
    static const char* const extensions[] = {".IL", ".LD", ".SFC"};
    const QString target = stem + QString::fromLatin1(extensions[m_option]);

    // Every road goes through the instruction list: the source's lines keep their places, so a
    // line that has no place in the target is named where the user wrote it.
    tagSourceFile info;
    QVector<tagCmpLine> lines;
    bool ok = false;
    if (f.nType == 0) {
        QStringList texts;
        ok = cmpsource::ReadIL(f.strPath, texts, info);
        for (int i = 0; i < texts.size(); ++i)
            lines << tagCmpLine{texts[i], {i, -1}};
        if (!ok)
            g_AddMessage(out, where, {}, QStringLiteral("E1098"), {});
    } else if (f.nType == 1) {
        CLDData ladder;
        if (!cmpsource::ReadLadder(f.strPath, ladder, info))
            g_AddMessage(out, where, {}, QStringLiteral("E1098"), {});
        else
            ok = CLadderConverter(m_model).ToIL(ladder, where, lines, out);
    } else {
        CSFCData chart;
        // A chart may be refused without any message; E1096 is then added so that the failure does
        // not go unexplained.
        if (!cmpsource::ReadChart(f.strPath, chart, info))
            g_AddMessage(out, where, {}, QStringLiteral("E1098"), {});
        else if (!(ok = CSFCConverter(m_model).ToIL(chart, where, lines, out)) && out.isEmpty())
            g_AddMessage(out, where, {}, QStringLiteral("E1096"), {});
    }
    // The calls drawn as boxes are written with their operands in the order of the parameters
    // they were passed to, as the subroutines have them now.
    if (ok && !m_cancel && g_HasBoundCalls(lines))
        ok = g_BindCallLines(lines, ProjectCalls(), where, out);
    if (ok && !m_cancel) {
        if (m_option == emConvertToIL) {
            QStringList texts;
            for (const tagCmpLine& l : lines)
                texts << l.text;
            // `info` was filled when the source was read and is handed to the writer of each
            // target, so what it holds beside the lines, such as the locals, goes along with the
            // conversion.
            ok = cmpsource::WriteIL(target, texts, info);
        } else if (m_option == emConvertToLD) {
            CLDData ladder;
            ladder.m_nKind = std::uint8_t(info.kind);
            const CCallTable calls = ProjectCalls();
            // The && keeps the target file from being written when the lines could not be drawn as
            // a ladder.
            ok = CLadderConverter(m_model, &calls).ToLadder(lines, where, ladder, out) && cmpsource::WriteLadder(target, ladder, info);
        } else {
            CSFCData chart;
            const CCallTable calls = ProjectCalls();
            ok = CSFCConverter(m_model, &calls).ToChart(lines, where, chart, out);
            // Said before the write is tried, so that a refused chart is not taken for a write
            // failure by the check below.
            if (!ok && out.isEmpty())
                g_AddMessage(out, where, {}, QStringLiteral("E1097"), {});
            ok = ok && cmpsource::WriteChart(target, chart, info);
        }
        // With no message so far, what is left is a target that could not be written.
        if (!ok && out.isEmpty())
            g_AddMessage(out, where, {}, QStringLiteral("E1124"), target);
    }
    Report(out);
    return ok && !m_cancel;
}

// Gathers the parameters of the project's subroutines by reading each file's local variables. A
// file that cannot be read is left out without a message, and a cancel ends the loop with a
// partial table, which does no harm as Convert then fails anyway.
CCallTable CCompileJob::ProjectCalls() const
{
    // The records after the converted program are the project's others.
    CCallTable calls;
    for (qsizetype i = 1; i < m_files.size() && !m_cancel; ++i) {
        const tagCmpFile& f = m_files[i];
        if (f.nKind != 1)
            continue;
        tagSourceFile info;
        bool read = false;
        if (f.nType == 0) {
            QStringList lines;
            read = cmpsource::ReadIL(f.strPath, lines, info);
        } else if (f.nType == 1) {
            CLDData ladder;
            read = cmpsource::ReadLadder(f.strPath, ladder, info);
        } else if (f.nType == 2) {
            CSFCData chart;
            read = cmpsource::ReadChart(f.strPath, chart, info);
        }
        if (read)
            calls.Add(f.strName.isEmpty() ? QFileInfo(f.strPath).completeBaseName() : f.strName, cmpsource::ParseLocals(info.lvt));
    }
    return calls;
}

}  // namespace cmpjob

using cmpjob::CCompileJob;

ICompileExecuter* ICompilerCreater::CreateCompiler(const QList<tagCmpFile>* files, HWND window, int option,
                                                    CDataManageCenter* data, CErrorCenter* messages)
{
    // The list is copied, so it may go after this call, but the data centre and the message store
    // are kept as pointers. The caller holds the first reference and gives it back with Release;
    // the job may live on until its thread is done.
    return new CCompileJob(CCompileJob::emCompile, files, window, option, data, messages);
}

ICompileExecuter* ICompilerCreater::CreateConverter(const QList<tagCmpFile>* files, HWND window, int target,
                                                     CDataManageCenter* data, CErrorCenter* messages)
{
    // The target language travels as the job's option and is checked only in Convert, so a wrong
    // one shows up as a message and a failed completion, not here.
    return new CCompileJob(CCompileJob::emConvert, files, window, target, data, messages);
}
