/*
 * Runs instruction-guide plug-ins and turns the instruction lists they return into program files
 * and project records. A new generation comes in through RunGuide and a modification through
 * ModifyGuide; both meet in CallGuide, which loads the library, lets a callback fill a
 * tagGuideResult and hands that to GenerateFromOutput. There every program is checked before a
 * file is written, and every file is written before a record is created. m_bModify, m_bWexol,
 * m_nFileID and m_strVerifier carry the mode to the writing steps, so they must be set before
 * CallGuide. CInstructionGuides makes a fresh host for each operation, so none of that state
 * passes from one to the next.
 */
#include "editors/ld/instrguide.h"
#include "app/appservices.h"
#include "app/framesvc.h"
#include "app/pluginservices.h"
#include "app/project/modelbinding.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/ld/guidereader.h"
#include "editors/ld/instrguidedlg.h"
#include "editors/text/textdoc.h"
#include "editors/text/textrules.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/archive.h"
#include "platform/core/library.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace {
// A text of the guide, copied into memory of this side: the library that made it (its literals
// live in its image) is unloaded before the host is done with the programs.
QString Own(const QString& text)
{
    // Returning text itself would only share its data; building from pointer and length allocates
    // a new block. The explicit length also keeps embedded null characters, which CheckProgram
    // looks for later.
    return QString(text.constData(), text.size());
}

// The template goes through g_DialogText before the arguments are put in, so the lookup sees the
// fixed text and not one with a program name in it.
void Refuse(const QString& chineseText, const QStringList& args)
{
    AfxMessageBox(g_FormatText(g_DialogText(chineseText), args), MB_OK | MB_ICONEXCLAMATION);
}

// A guide loaded and attached for one run; detached and unloaded when it goes, after the result
// of its run was destroyed.
class CLoadedGuide {
public:
    // m_guide is set only after every check and Attach have succeeded, so a null Guide() is the
    // sign of failure for the caller.
    CLoadedGuide(const tagGuideEntry& entry, IPluginServices& services)
    {
        if (!m_lib.SetFile(entry.strPath) || m_lib.InterfaceId() != QLatin1String(IInstructionGuide_iid))
            return;
        QObject* object = m_lib.Load();
        // qobject_cast gives null for a null object, so a failed Load ends in the same refusal as
        // a library with the wrong interfaces.
        IQuilletPlugin* plugin = qobject_cast<IQuilletPlugin*>(object);
        IInstructionGuide* guide = qobject_cast<IInstructionGuide*>(object);
        // The library must be the guide its metadata announced.
        if (!plugin || !guide || guide->GetGuideID() != entry.nGuideID || !plugin->Attach(services)) {
            // Attach stands last in the condition: a guide refused here was never attached, so no
            // Detach is owed before the unload.
            m_lib.Unload();
            return;
        }
        m_plugin = plugin;
        m_guide = guide;
        // Null for a guide without the modification interface. That is no load failure; the
        // callback in ModifyGuide tests for it.
        m_modifier = qobject_cast<IGuideModifier*>(object);
    }
    ~CLoadedGuide()
    {
        // Detach is code of the library and must run before Unload. m_plugin is null when the
        // constructor gave up.
        if (m_plugin)
            m_plugin->Detach();
        m_lib.Unload();
    }
    // Two copies would each detach and unload the same guide.
    CLoadedGuide(const CLoadedGuide&) = delete;
    CLoadedGuide& operator=(const CLoadedGuide&) = delete;
    IInstructionGuide* Guide() const { return m_guide; }
    IGuideModifier* Modifier() const { return m_modifier; }

private:
    // The three pointers below lead into the one object this library created and are invalid once
    // it is unloaded.
    CPluginLibrary m_lib;
    IQuilletPlugin* m_plugin = nullptr;
    IInstructionGuide* m_guide = nullptr;
    IGuideModifier* m_modifier = nullptr;
};

// The instruction-list program of a generated program, as its file is written.
QByteArray ProgramBytes(const tagGuideProgram& program)
{
    // Serialized into memory and not straight to disk, so that WriteProgramFiles can protect the
    // bytes before they are written.
    CILData data;
    data.m_nKind = std::uint8_t(program.nKind);
    for (const QString& line : program.lines)
        data.AddNewLine(line);
    QByteArray bytes;
    {
        // The inner scope destroys the archive before bytes is returned, so the result cannot miss
        // data the archive might still hold.
        CArchive ar(&bytes);
        data.Serialize(ar);
    }
    return bytes;
}

// The cross reference follows a written program (when a module provides the builder).
void BuildCrossReference(CStrovikApp& app, const tagGuideProgram& program, const QString& path, bool isProtected)
{
    // The name without its folder identifies the program both to the builder and to CryptChange.
    const QString fileName = QFileInfo(path).fileName();
    if (IILCrossRefBuilder* builder = app.Services().Get<IILCrossRefBuilder>()) {
        CILData data;
        data.m_nKind = std::uint8_t(program.nKind);
        for (const QString& line : program.lines)
            data.AddNewLine(line);
        builder->BuildILCrossRef(&data, fileName);
    }
    // The rest is for a regenerated protected program: its entry is marked after the builder has
    // run, and then the table is saved.
    if (!isProtected)
        return;
    CDataManageCenter* dc = app.GetDataManageCenter();
    CCrossRefData* xref = dc ? dc->GetCrossRefData() : nullptr;
    const QString table = app.GetFilePathByType(emFileCrossRef);
    if (xref && !table.isEmpty()) {
        xref->CryptChange(fileName, 1);
        xref->SaveFile(table);
    }
}
}  // namespace

// ---- CExecImageVersion

CExecImageVersion::CExecImageVersion(const QString& path) : m_path(path)
{
    // The library object is local and only its metadata is kept. When SetFile refuses the path
    // both members stay empty, the getters give empty strings and 0, and IsGuide says no.
    CPluginLibrary lib;
    if (lib.SetFile(path)) {
        m_iid = lib.InterfaceId();
        m_meta = lib.MetaData();
    }
}

QString CExecImageVersion::GetComments() const
{
    return m_meta.value(QLatin1String("Comments")).toString();
}
QString CExecImageVersion::GetInternalName() const
{
    return m_meta.value(QLatin1String("InternalName")).toString();
}
int CExecImageVersion::GetApiVersion() const
{
    return m_meta.value(QLatin1String("ApiVersion")).toInt();
}
int CExecImageVersion::GetGuideID() const
{
    // A missing or non-numeric value gives 0, which has no bit in common with any mask, so
    // ReadGuide refuses such a library.
    return m_meta.value(QLatin1String("GuideID")).toInt();
}

QString CExecImageVersion::GetName(int language) const
{
    // The names are keyed by the language number as text: for 1031 the search goes "1031", "1033",
    // internal name. For 2052 the step to "1033" is left out, and a missing name leads straight to
    // the internal one.
    const QJsonObject names = m_meta.value(QLatin1String("Name")).toObject();
    QString name = names.value(QString::number(language)).toString();
    if (name.isEmpty() && language != 2052)
        name = names.value(QLatin1String("1033")).toString();
    return name.isEmpty() ? GetInternalName() : name;
}

bool CExecImageVersion::IsGuide() const
{
    // The guide is listed by its internal name and run from the file it was found in, whatever
    // that file is called.
    return m_iid == QLatin1String(IInstructionGuide_iid) && GetApiVersion() == QUILLET_PLUGIN_API_VERSION &&
           GetComments() == QLatin1String(kGuideComments) && g_fIsValidSBRName(GetInternalName());
}

// ---- Finding the guides

CBuildInstruction::CBuildInstruction(CStrovikApp& app) : m_app(app) {}
CBuildInstruction::~CBuildInstruction() = default;

bool CBuildInstruction::ReadGuide(const QString& path, tagGuideEntry& out) const
{
    const CDataManageCenter* dc = m_app.GetDataManageCenter();
    // The capability and the guide's ID are compared as bit masks, and one common bit is enough: a
    // capability of 6 accepts the IDs 2 and 4 and refuses 1. Without a data centre the mask is 0
    // and no guide is accepted.
    const int supported = dc ? dc->GetCapability(QStringLiteral("SupportedGuide")) : 0;
    const CExecImageVersion version(path);
    if (!version.IsGuide() || !(version.GetGuideID() & supported))
        return false;
    // A language of 0 is replaced by 2052 when the display name is read.
    const int language = g_GetStringLanguage();
    out = {path, version.GetInternalName(), version.GetName(language ? language : 2052), version.GetGuideID()};
    return true;
}

QList<tagGuideEntry> CBuildInstruction::FindGuides()
{
    QList<tagGuideEntry> out;
    QSet<QString> seen;
    const QDir dir(m_strFolder);
    // Sorting by name fixes the order, so of several files with one internal name the first by
    // file name wins each time. The folder is read anew on each call.
    for (const QString& file : dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
        tagGuideEntry e;
        // ReadGuide is asked first, so a file that is no usable guide does not block a later one
        // with the same internal name.
        if (!ReadGuide(dir.absoluteFilePath(file), e) || seen.contains(e.strInternalName.toUpper()))
            continue;  // one guide of a name (file names that differ in letter case only)
        seen.insert(e.strInternalName.toUpper());
        out << e;
    }
    return out;
}

int CBuildInstruction::FindDllFiles(QStringList& names)
{
    for (const tagGuideEntry& e : FindGuides())
        names << e.strName;
    return 1;
}

int CBuildInstruction::CheckGuideDll(const QString& fileName, QStringList& names)
{
    tagGuideEntry e;
    // An empty path from g_ResolveInside means there is nothing to examine. The return value is 1
    // in that case too; only a grown names list tells that a guide was found.
    const QString path = g_ResolveInside(m_strFolder, fileName);
    if (!path.isEmpty() && ReadGuide(path, e))
        names << e.strName;
    return 1;
}

bool CBuildInstruction::FindGuide(const QString& name, tagGuideEntry& out)
{
    // The display name must match exactly, the internal name in any letter case. The dialog
    // supplies the first kind, ModifyGuide the second. The first match in the order of FindGuides
    // wins, and out stays untouched when there is none.
    for (const tagGuideEntry& e : FindGuides())
        if (e.strName == name || e.strInternalName.compare(name, Qt::CaseInsensitive) == 0) {
            out = e;
            return true;
        }
    return false;
}

// ---- Command 33019

int CBuildInstruction::OnInstructionGuide()
{
    const QList<tagGuideEntry> guides = FindGuides();
    QStringList names;
    for (const tagGuideEntry& e : guides)
        names << e.strName;
    CInstructionDlg dlg(m_pFrame ? m_pFrame->GetWindow() : nullptr);
    dlg.SetWizardList(names);
    if (g_RunModal(dlg) != QDialog::Accepted)
        return 1;
    const QString name = dlg.GetSelectedWizard();
    if (name.isEmpty())
        return 0;
    // The dialog knows display names only, while the count below depends on the internal name,
    // which does not change with the language.
    QString internalName = name;
    for (const tagGuideEntry& e : guides)
        if (e.strName == name)
            internalName = e.strInternalName;
    int subs = 0, ints = 0, maxSubs = 0, maxInts = 0;
    m_app.GetProgramCounts(subs, ints, maxSubs, maxInts);
    // A limit that is not positive counts as 64. TakePrograms uses the same fallback, and the two
    // must agree.
    if (maxSubs <= 0)
        maxSubs = 64;
    // An early test, so that the user does not fill in a wizard for nothing: one subroutine for
    // the positioning guide, two for any other. With a limit of 64 and 63 present, 63 + 1 passes
    // and 63 + 2 = 65 is refused. TakePrograms checks again with the number really returned.
    const int needed = internalName.toUpper().contains(QString::fromLatin1(kWexolName).toUpper()) ? 1 : 2;
    if (subs + needed > maxSubs) {
        AfxMessageBox(g_FormatString(IDS_WIZARD_NEEDS_SUBROUTINES, {QString::number(needed), QString::number(maxSubs)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_WIZARD_NEEDS_SUBROUTINES);
        return 0;
    }
    m_bModify = 0;
    m_bConfirm = true;
    // After a No to the generation RunGuide gives 0 but sets m_bDeclined; that counts as handled,
    // like a cancelled dialog.
    return (RunGuide(name) || m_bDeclined) ? 1 : 0;
}

// ---- Running a guide

void CBuildInstruction::FillParam(tagGuideParam& param) const
{
    // Each source may be absent; the fields it would fill then keep the defaults of tagGuideParam.
    if (const CProjCenter* proj = m_app.GetProjCenter())
        proj->GetFileNames(param.lstFileNames);
    if (IHardwareQueryer* hw = m_app.GetHardwareQueryer()) {
        int base = 10;
        hw->GetElemRange(QStringLiteral("D"), 10, param.nDFirst, param.nDLast, base);
        hw->GetElemRange(QStringLiteral("M"), 10, param.nMFirst, param.nMLast, base);
        hw->GetElemRange(QStringLiteral("Y"), 8, param.nYFirst, param.nYLast, base);
    }
    const CStrovikApp::tagBoundModel* bound = m_app.GetBoundModel();
    param.nModelID = bound ? CModelBinding::GetModelIdentifier(bound->libraryPath) : 0;
    m_app.GetPLCModel(param.strModel);
}

int CBuildInstruction::RunGuide(const QString& name)
{
    tagGuideEntry entry;
    if (!FindGuide(name, entry)) {
        AfxMessageBox(IDS_CANNOT_LOAD_LIBRARY, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Set before CallGuide, because TakePrograms reads it for the number range and
    // GenerateFromOutput for the new records.
    m_bWexol = entry.strInternalName.compare(QLatin1String(kWexolName), Qt::CaseInsensitive) == 0;
    // The project is saved only once the user has finished the wizard and agreed to the
    // generation: a wizard cancelled, or a No here, leaves every file as it was.
    m_bDeclined = false;
    const int done = CallGuide(entry, [this](IInstructionGuide& guide, IGuideModifier*, const tagGuideParam& param,
                                             tagGuideResult& result) {
        if (!guide.Instruction(&param, 0, &result))
            return 0;
        // Without m_bConfirm both the question and the save that follows it are left out.
        if (!m_bConfirm)
            return 1;
        if (AfxMessageBox(IDS_GENERATE_WIZARD_INSTRUCTION, MB_YESNO) != IDYES) {
            m_bDeclined = true;
            return 0;
        }
        // A failed save stops the generation as well: CallGuide writes nothing when the callback
        // gives 0.
        return m_app.SaveCurrentProject() ? 1 : 0;
    });
    // The new programs' files are in the project folder now: the project file lists them at once
    // (the user was told the project is saved), so that closing without saving leaves no program
    // file outside the project. Only when that fails is the project left modified.
    if (done && !m_app.SaveProjectFile())
        m_app.SetProjectModified(TRUE);
    return done;
}

int CBuildInstruction::CallGuide(const tagGuideEntry& entry, const GuideCall& call)
{
    // The order of these locals matters. Destruction runs backwards, so result goes while the
    // library its strings may point into is still loaded, and the guide is detached while services
    // still exists.
    CAppPluginServices services(m_app);
    CLoadedGuide loaded(entry, services);
    if (!loaded.Guide()) {
        AfxMessageBox(IDS_CANNOT_LOAD_LIBRARY, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    tagGuideParam param;
    FillParam(param);
    tagGuideResult result;
    int done = 0;
    try {
        done = call(*loaded.Guide(), loaded.Modifier(), param, result);
    } catch (...) {
        done = 0;  // a guide that fails with an exception returned nothing usable
    }
    // Runs while the library is still loaded, since the result's strings are read here. It stands
    // outside the try, so the catch covers the callback and not the writing.
    return done && GenerateFromOutput(&result) ? 1 : 0;
}

int CBuildInstruction::ModifyGuide(const QString& displayName, const QString& path, int fileId)
{
    CProjCenter* proj = m_app.GetProjCenter();
    tagFileProp record;
    // Only the program of that record: the path comes with the request and must be its own.
    if (!proj || !proj->GetFile(fileId, record) || record.nType != emFileIL || record.nKind != emPOUSubroutine ||
        QFileInfo(record.strPath) != QFileInfo(path)) {
        AfxMessageBox(g_FormatString(IDS_READ_GUIDE_PROGRAM_FAILED, {displayName}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_READ_GUIDE_PROGRAM_FAILED);
        return 0;
    }
    tagGuideEntry entry;
    // Searched by internal name, so the guide is found whatever the display language.
    if (!FindGuide(QString::fromLatin1(kWexolName), entry)) {
        AfxMessageBox(IDS_CANNOT_LOAD_LIBRARY, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // A protected program is read only after its password was given, and written back protected.
    int isProtected = 0;
    if (CCrypter::IsCrypted(record.strPath, CCrypter::nFieldOffset, isProtected) && isProtected) {
        QString typed;
        if (!m_app.AskPassword(displayName, typed))
            return 0;
        // The return value tells whether the check could be made, match whether the password fits;
        // each has its own message.
        int match = 0;
        if (!CCrypter::VerifyPSW(record.strPath, typed, CCrypter::nHeaderLen, match)) {
            AfxMessageBox(IDS_PASSWORD_CHECK_ERROR, MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        if (!match) {
            AfxMessageBox(IDS_PASSWORD_INCORRECT, MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
    }
    CReadIL reader;
    const bool read = reader.ReadILFile(record.strPath, displayName);
    // The record is moved out of the reader and owned here, so it outlives the CallGuide below,
    // whose callback refers to it.
    const std::unique_ptr<tagWexolGuideData> data = reader.TakeGuideData();
    // An empty program holds no parameters to modify: refused like an unreadable one.
    if (!read || !data) {
        AfxMessageBox(g_FormatString(IDS_READ_GUIDE_PROGRAM_FAILED, {displayName}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_READ_GUIDE_PROGRAM_FAILED);
        return 0;
    }
    // The mode is set only after the last refusal, so an early return leaves the host unchanged. A
    // non-empty verifier is what later makes WriteProgramFiles protect the new bytes.
    m_strVerifier = isProtected ? reader.Verifier() : QString();
    m_nFileID = fileId;
    m_bModify = 1;
    m_bWexol = 1;
    // Closed before its file is replaced, so that no open editor goes on with the old lines.
    m_app.CloseProjectDocument(fileId);
    const int written = CallGuide(
        entry, [&data](IInstructionGuide&, IGuideModifier* modifier, const tagGuideParam& param, tagGuideResult& result) {
            // A guide without the modification returns nothing: the program stays as it is.
            return modifier ? modifier->ModifyWexol(&param, data.get(), &result) : 0;
        });
    // Only the writing inside CallGuide needs the verifier; it is dropped whether or not that
    // succeeded.
    m_strVerifier.clear();
    return written;
}

// ---- Writing the programs

bool CBuildInstruction::CheckProgram(const tagGuideProgram& program) const
{
    // The caps are inclusive: 65536 lines pass, 65537 do not.
    if (program.lines.isEmpty() || program.lines.size() > nMaxLines) {
        Refuse(QStringLiteral("指令向导生成的程序“%s”为空或过长，没有生成任何程序"), {program.strName});
        return false;
    }
    // Each entry must be exactly one line of the program, so a break or null character inside it
    // is refused. These cheap tests run over the whole program before the verifier sees a line.
    for (const QString& line : program.lines)
        if (line.size() > nMaxLineLength || line.contains(u'\n') || line.contains(u'\r') || line.contains(QChar(0))) {
            Refuse(QStringLiteral("指令向导生成的程序“%s”格式错误，没有生成任何程序"), {program.strName});
            return false;
        }
    // Every line as the instruction-list editor checks it, where it stands in the project.
    ICompileExecuter* verifier = m_app.GetILVerifier();
    // A missing verifier is no refusal: the tests above then decide alone.
    if (!verifier)
        return true;
    CILLineRules rules;
    rules.SetVerifier(verifier);
    rules.SetProgramKind(program.nKind);
    for (int i = 0; i < program.lines.size(); ++i) {
        QString message;
        tagCheckResult check;
        if (!rules.VerifyLine(program.lines[i], message, check)) {
            Refuse(QStringLiteral("指令向导生成的程序“%s”第%d行有错误，没有生成任何程序：\n%s"),
                   {program.strName, QString::number(i + 1), message.trimmed()});
            return false;
        }
    }
    return true;
}

bool CBuildInstruction::TakePrograms(const tagGuideResult& result, QList<tagGuideProgram>& out) const
{
    // Not tested for null here: GenerateFromOutput has done so before calling.
    const CProjCenter* proj = m_app.GetProjCenter();
    // The cap is on both kinds together: 200 subroutines and 56 interrupt routines pass, one more
    // does not. A modification has a single file to replace, hence at most one subroutine.
    if (result.mapSubPrograms.size() + result.mapIntPrograms.size() > nMaxPrograms ||
        (m_bModify && result.mapSubPrograms.size() > 1)) {
        Refuse(QStringLiteral("指令向导返回的程序过多，没有生成任何程序"), {});
        return false;
    }
    QSet<QString> names;
    // Both calls share names, so a subroutine and an interrupt routine cannot have the same name.
    // The map's keys are case-sensitive, so "Abc" and "ABC" may both arrive; the upper-case set
    // catches them.
    auto take = [&](const QMap<QString, QList<tagBaseData>>& map, int kind) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            tagGuideProgram p;
            p.strName = Own(it.key());
            p.nKind = kind;
            for (const tagBaseData& line : it.value())
                p.lines << Own(line.strText);
            // The name becomes the program's file name: a program name, and (but for the program
            // being regenerated) none the project or this result has already.
            const bool replaced = m_bModify && kind == emPOUSubroutine;
            if (!g_fIsValidSBRName(p.strName)) {
                Refuse(QStringLiteral("指令向导返回的程序名“%s”不合法，没有生成任何程序"), {p.strName});
                return false;
            }
            if ((!replaced && proj->FileNameExistsUpper(p.strName)) || names.contains(p.strName.toUpper())) {
                Refuse(QStringLiteral("指令向导返回的程序名“%s”已经存在，没有生成任何程序"), {p.strName});
                return false;
            }
            names.insert(p.strName.toUpper());
            if (!CheckProgram(p))
                return false;
            out << p;
        }
        return true;
    };
    // When this fails out may already hold some programs; the caller drops the list.
    if (!take(result.mapSubPrograms, emPOUSubroutine) || !take(result.mapIntPrograms, emPOUInterrupt))
        return false;
    // Every new subroutine must get a number of its range.
    int maxSubs = 0, subs = 0, ints = 0, maxInts = 0;
    m_app.GetProgramCounts(subs, ints, maxSubs, maxInts);
    if (maxSubs <= 0)
        maxSubs = 64;
    // The range has maxSubs numbers beginning at first: with 64 these are 257 to 320 for the
    // positioning guide and 0 to 63 for others. Numbers outside it take no place in it and are not
    // counted.
    const int first = m_bWexol ? 257 : 0;
    QSet<int> used;
    for (const tagFileProp& f : proj->GetFileList())
        if (f.nKind == emPOUSubroutine && f.nNumber >= first && f.nNumber < first + maxSubs)
            used.insert(f.nNumber);
    // Zero in a modification, because the regenerated subroutine keeps its record and number.
    const int needed = int(std::count_if(out.cbegin(), out.cend(),
                                         [this](const tagGuideProgram& p) { return p.nKind == emPOUSubroutine && !m_bModify; }));
    // With 64 numbers and 63 used, one new subroutine fits and two are refused.
    if (needed > maxSubs - int(used.size())) {
        AfxMessageBox(g_FormatString(IDS_WIZARD_NEEDS_SUBROUTINES, {QString::number(needed), QString::number(maxSubs)}),
                      MB_OK | MB_ICONEXCLAMATION, IDS_WIZARD_NEEDS_SUBROUTINES);
        return false;
    }
    return true;
}

namespace {
// Files written by one generation, with what each path held before, so that a failure leaves
// the project folder as it was.
struct tagWrittenFile {
    QString path;
    // This flag, not an empty before, decides between restoring and removing: a file that existed
    // may have been empty.
    bool existed = false;
    QByteArray before;
};

bool WriteProgramFile(const QString& path, const QByteArray& bytes, QList<tagWrittenFile>& written)
{
    tagWrittenFile w;
    w.path = path;
    w.existed = QFileInfo::exists(path);
    // When the old content cannot be read the file is neither touched nor listed, as it could not
    // be put back.
    if (w.existed && !gorlen::ReadWholeFile(path, w.before))
        return false;
    // Listed before the write, so that a file left half written is rolled back too.
    written << w;
    return gorlen::WriteWholeFile(path, bytes);
}

void RollBack(const QList<tagWrittenFile>& written)
{
    for (const tagWrittenFile& w : written) {
        if (w.existed)
            gorlen::WriteWholeFile(w.path, w.before);
        else
            QFile::remove(w.path);
    }
}
}  // namespace

int CBuildInstruction::GenerateFromOutput(const tagGuideResult* result)
{
    CProjCenter* proj = m_app.GetProjCenter();
    if (!result || !proj)
        return 0;
    QList<tagGuideProgram> programs;
    if (!TakePrograms(*result, programs))
        return 0;
    // A result without programs is a success with nothing to write.
    if (programs.isEmpty())
        return 1;
    // The files first, all of them; the records only when every file is written.
    QStringList paths;
    if (!WriteProgramFiles(programs, paths)) {
        AfxMessageBox(IDS_SAVE_PROGRAM_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    for (int i = 0; i < programs.size(); ++i) {
        const tagGuideProgram& p = programs[i];
        // A regenerated subroutine keeps its record and name, whatever name the guide returned.
        // Other programs get a new record with the kind and name from which WriteProgramFiles
        // built their path.
        const bool replaced = m_bModify && p.nKind == emPOUSubroutine;
        if (!replaced) {
            const int id = proj->CreateFileRecord(emFileIL, p.nKind, m_bWexol ? TRUE : FALSE);
            proj->SetFileName(id, p.strName);
        }
        // WriteProgramFiles adds one path per program in order, so paths[i] belongs to
        // programs[i].
        BuildCrossReference(m_app, p, paths[i], replaced && !m_strVerifier.isEmpty());
    }
    // The frame serves only as a switch here; the signal itself comes from the application.
    if (m_pFrame)
        emit m_app.projectPaneReset();
    return 1;
}

bool CBuildInstruction::WriteProgramFiles(const QList<tagGuideProgram>& programs, QStringList& paths)
{
    CProjCenter* proj = m_app.GetProjCenter();
    tagFileProp regenerated;
    // Looked up before the first write, so a record that is gone leaves nothing to roll back.
    if (m_bModify && !proj->GetFile(m_nFileID, regenerated))
        return false;
    QList<tagWrittenFile> written;
    for (const tagGuideProgram& p : programs) {
        const bool replaced = m_bModify && p.nKind == emPOUSubroutine;
        tagFileProp target;
        target.nType = emFileIL;
        target.nKind = p.nKind;
        target.strName = p.strName;
        const QString path = replaced ? regenerated.strPath : proj->BuildFilePath(target);
        const QByteArray plain = ProgramBytes(p);
        QByteArray bytes = plain;
        // The order of the tests matters: the path must be non-empty and inside the project folder
        // before anything is written to it, and protection must have filled bytes. Without a
        // verifier bytes stays the plain copy.
        const bool ok = !path.isEmpty() && g_IsPathInside(path, proj->GetProjectFolder()) &&
                        (!replaced || m_strVerifier.isEmpty() || CCrypter::ProtectBytes(plain, m_strVerifier, bytes)) &&
                        WriteProgramFile(path, bytes, written);
        if (!ok) {
            // Undoes every file of this generation, the failing one included, so the project never
            // gets part of a result.
            RollBack(written);
            return false;
        }
        paths << path;
    }
    return true;
}

// ---- The application's service

namespace {
class CInstructionGuides : public IInstructionGuides {
public:
    explicit CInstructionGuides(CStrovikApp& app) : m_app(app) {}
    bool OnInstructionGuide() override { return Host(true).OnInstructionGuide() != 0; }
    QStringList GuideNames() override
    {
        QStringList names;
        // Listing changes no project file, so this host needs no frame.
        Host(false).FindDllFiles(names);
        return names;
    }
    bool RunGuide(const QString& name) override
    {
        CBuildInstruction host = Host(true);
        // A new host has this off. OnInstructionGuide switches it on itself, but a direct run has
        // to do it here.
        host.m_bConfirm = true;
        return host.RunGuide(name) != 0;
    }
    bool ModifyGuide(const QString& displayName, const QString& path, int fileId) override
    {
        return Host(true).ModifyGuide(displayName, path, fileId) != 0;
    }

private:
    // One host per operation: the guides of the program's plug-in folder.
    CBuildInstruction Host(bool refreshTree) const
    {
        CBuildInstruction host(m_app);
        host.m_strFolder = g_GetPluginPath();
        if (refreshTree)
            host.m_pFrame = m_app.GetMainFrame();
        return host;
    }
    CStrovikApp& m_app;
};
}  // namespace

void g_RegisterInstructionGuides(CStrovikApp& app)
{
    // The registry takes ownership of the service, which keeps a reference to app and so must not
    // outlive it.
    app.Services().Provide<IInstructionGuides>(std::make_unique<CInstructionGuides>(app));
}
