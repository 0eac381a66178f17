// The project file: the length word and the raw DEFLATE stream of the UTF-16 XML text.
#include "extlib/queryer/modellibrary.h"
#include "extlib/queryer/queryer.h"
#include "app/projcenter.h"
#include "platform/core/fileio.h"
#include "extlib/gorlen/base64coder.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/pwdverifier.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <zlib.h>

namespace {
const QString kVerifierPrefix = QStringLiteral("pbkdf2-sha256$");
constexpr qint64 kMaxOldProjectBytes = 64ll * 1024 * 1024;

// What the reader takes from the XML document.
struct ProjXml {
    bool hasRoot = false;
    QString rootId;
    QMap<QString, QString> elems;  // first occurrence of each direct child of "project"
    QList<tagFileProp> files;
    QSet<int> ids;
    bool filesOk = true;
};

int ToInt(const QStringView s, bool& ok)
{
    return s.toInt(&ok);
}

bool ParseXml(const QString& text, ProjXml& out)
{
    QXmlStreamReader r(text);
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == 1) {
                if (r.name() != u"project")
                    return false;
                out.hasRoot = true;
                out.rootId = r.attributes().value(QLatin1String("id")).toString();
            } else if (depth == 2 && r.name() == u"file") {
                const QXmlStreamAttributes a = r.attributes();
                tagFileProp f;
                bool ok1, ok2, ok3, ok4;
                f.nID = ToInt(a.value(QLatin1String("ID")), ok1);
                f.nType = ToInt(a.value(QLatin1String("Type")), ok2);
                f.nKind = ToInt(a.value(QLatin1String("Kind")), ok3);
                f.nNumber = a.hasAttribute(QLatin1String("Number")) ? ToInt(a.value(QLatin1String("Number")), ok4) : (ok4 = true, -1);
                f.strPath = a.value(QLatin1String("FileName")).toString();
                f.strName = a.value(QLatin1String("Name")).toString();
                f.strAuthor = a.value(QLatin1String("Author")).toString();
                f.strTime1 = a.value(QLatin1String("Time1")).toString();
                f.strTime2 = a.value(QLatin1String("Time2")).toString();
                f.strDesc = a.value(QLatin1String("Desc")).toString();
                if (!(ok1 && ok2 && ok3 && ok4) || f.nType < 0 || f.nType > emFileCANopen || f.nKind < 0 ||
                    f.nKind > emPOUNone || f.nID < 0 || out.files.size() >= CProjCenter::nMaxRecords)
                    out.filesOk = false;
                // The project finds, renames and deletes records by id: one id names one record.
                if (out.ids.contains(f.nID))
                    out.filesOk = false;
                out.ids.insert(f.nID);
                out.files.append(f);
                r.skipCurrentElement();
                --depth;
            } else if (depth == 2) {
                const QString name = r.name().toString();
                const QString value = r.readElementText(QXmlStreamReader::SkipChildElements);
                --depth;
                if (!out.elems.contains(name))
                    out.elems.insert(name, value);
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    return !r.hasError() && out.hasRoot;
}

// The leading decimal number of a text ("300abc" is 300); -1 without one.
int LeadingNumber(const QString& text, bool& any)
{
    qint64 v = 0;
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    any = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        any = true;
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > 1000000)
            break;
    }
    return int(v);
}

bool IsOldVersion(int v) { return v == 10 || v == 20 || v == 23 || v == 236; }

bool GetInt(const ProjXml& x, const char* name, int& out)
{
    const auto it = x.elems.find(QString::fromLatin1(name));
    if (it == x.elems.end())
        return false;
    bool ok = false;
    out = it.value().trimmed().toInt(&ok);
    return ok;
}

bool GetText(const ProjXml& x, const char* name, QString& out, bool nonEmpty)
{
    const auto it = x.elems.find(QString::fromLatin1(name));
    if (it == x.elems.end())
        return false;
    out = it.value();
    return !nonEmpty || !out.isEmpty();
}

// The stored password attribute as a verifier: a stored verifier stays as it is; the
// Base64 form of earlier files becomes a verifier at once. False for an unreadable value.
// The file version: its leading number; a newer file than this program writes is refused (62203).
bool ReadVersion(const ProjXml& x, int& v)
{
    QString versionText;
    if (!GetText(x, "Version", versionText, true))
        return false;
    bool any = false;
    v = LeadingNumber(versionText, any);
    if (!any || v <= 0)
        return false;
    if (v > CProjCenter::nFileVersion) {
        AfxMessageBox(IDS_PROJECT_FROM_NEWER_VERSION, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool StoredPasswordVerifier(const QString& attr, QString& verifier)
{
    verifier.clear();
    if (attr.isEmpty())
        return true;
    if (attr.startsWith(kVerifierPrefix)) {
        if (!g_IsPasswordVerifier(attr))
            return false;
        verifier = attr;
        return true;
    }
    CBase64Coder coder;
    if (!coder.Decode(attr))
        return false;
    if (!coder.DecodedMessage().isEmpty())
        verifier = g_MakePasswordVerifier(coder.DecodedMessage());
    return true;
}

// Unpacks at most textBytes. The length word is only a claim: the buffer grows with what the
// stream really gives, so a few bytes that claim a large text cost no more than they unpack to.
// False when the stream is damaged, cut short or longer than textBytes.
bool Inflate(const QByteArray& in, qint64 textBytes, QByteArray& out)
{
    out.clear();
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    qint64 produced = 0;
    bool ok = false;
    for (;;) {
        if (produced == out.size() && out.size() < textBytes)
            out.resize(std::min(textBytes, std::max<qint64>(out.size() * 2, 64 * 1024)));
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = uInt(out.size() - produced);
        const uInt inBefore = zs.avail_in, outBefore = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - zs.avail_out;
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        // No progress: the input is cut short or the text is longer than the length word says.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (zs.avail_in == inBefore && zs.avail_out == outBefore))
            break;
    }
    inflateEnd(&zs);
    out.truncate(produced);
    return ok;
}

bool Deflate(const QByteArray& in, QByteArray& out)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const qint64 bound = qint64(deflateBound(&zs, uLong(in.size())));
    if (bound > CProjCenter::nMaxCompressed) {
        deflateEnd(&zs);
        return false;
    }
    out.resize(bound);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return rc == Z_STREAM_END;
}

}

// The stored name of a record, checked: a bare name inside the record's folder.
static bool ResolveRecordPath(const QString& projectFolder, tagFileProp& f)
{
    // The project builds a record's path from its display name again (opening, saving elsewhere):
    // a name that would lead out of the record's folder is refused as such a file name is.
    const QString derived = CProjCenter::RecordFileName(f);
    if (!derived.isEmpty() && !g_IsBareName(derived))
        return false;
    const QString name = f.strPath;
    if (name.isEmpty())
        return true;
    if (!g_IsBareName(name))
        return false;
    const QString folder = projectFolder + u'/' + CProjCenter::RecordFolder(f);
    f.strPath = folder + u'/' + name;
    // What is there must be a file of the project: not a link leading out of its folder (it would
    // be read from and written to outside the project), not a FIFO or a device.
    const QFileInfo fi(f.strPath);
    if (!fi.exists() && !fi.isSymLink())
        return true;
    return fi.isFile() && g_IsPathInside(f.strPath, folder);
}

// The record folders must be the project's own, not links to folders elsewhere.
static bool RecordFoldersInside(const QString& projectFolder)
{
    for (const char* sub : {"POUS", "DATA"}) {
        const QString folder = projectFolder + u'/' + QLatin1String(sub);
        const QFileInfo fi(folder);
        if (!fi.exists() && !fi.isSymLink())
            continue;
        if (!fi.isDir() || fi.canonicalFilePath() != QFileInfo(projectFolder).canonicalFilePath() + u'/' + QLatin1String(sub))
            return false;
    }
    return true;
}

QString CProjCenter::BuildXmlText() const
{
    QString text;
    QXmlStreamWriter w(&text);
    w.writeProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version='1.0' encoding='UTF-16'"));
    w.writeStartElement(QStringLiteral("project"));
    if (!m_strPassword.isEmpty())
        w.writeAttribute(QStringLiteral("id"), m_strPassword);
    auto num = [&](const char* name, int v) { w.writeTextElement(QString::fromLatin1(name), QString::number(v)); };
    auto txt = [&](const char* name, const QString& v) { w.writeTextElement(QString::fromLatin1(name), v); };
    num("Version", nFileVersion);
    txt("ProjectDesc", m_strDesc);
    num("DefaultEditor", m_nDefaultEditor);
    txt("GCMModal", m_strModel);
    txt("CPUVersion", m_strCPUVersion);
    num("Capbility", m_nCapability);
    num("MaxFileID", m_nNextFileID);
    num("MaxSubID", m_nSubCreated);
    num("MaxIntID", m_nIntCreated);
    const qsizetype cut = std::max(m_strLibPath.lastIndexOf(u'/'), m_strLibPath.lastIndexOf(u'\\'));
    txt("HardwareFile", m_strLibPath.mid(cut + 1));
    for (const tagFileProp& f : m_files) {
        w.writeEmptyElement(QStringLiteral("file"));
        w.writeAttribute(QStringLiteral("ID"), QString::number(f.nID));
        w.writeAttribute(QStringLiteral("Type"), QString::number(f.nType));
        w.writeAttribute(QStringLiteral("Kind"), QString::number(f.nKind));
        w.writeAttribute(QStringLiteral("FileName"), f.strPath.mid(f.strPath.lastIndexOf(u'/') + 1));
        w.writeAttribute(QStringLiteral("Name"), f.strName);
        w.writeAttribute(QStringLiteral("Author"), f.strAuthor);
        w.writeAttribute(QStringLiteral("Time1"), f.strTime1);
        w.writeAttribute(QStringLiteral("Time2"), f.strTime2);
        w.writeAttribute(QStringLiteral("Desc"), f.strDesc);
        w.writeAttribute(QStringLiteral("Number"), QString::number(f.nNumber));
    }
    w.writeEndElement();
    return text;
}

BOOL CProjCenter::SaveProject()
{
    if (!IsModified())
        return TRUE;
    // Never written: a project the reader would refuse.
    if (m_files.size() > nMaxRecords)
        return FALSE;
    const QString text = BuildXmlText();
    const qint64 textBytes = qint64(text.size()) * 2;
    if (textBytes > nMaxTextBytes)
        return FALSE;
    QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), textBytes);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
            std::swap(utf16[i], utf16[i + 1]);
    QByteArray packed;
    if (!Deflate(utf16, packed) || packed.size() > nMaxCompressed)
        return FALSE;
    // Written beside the old file and renamed over it: a failed write leaves the old project.
    const quint32 word = qToLittleEndian(quint32(quint64(textBytes) + nLengthConstant));
    if (!g_WriteFileAtomic(m_strProjectPath, QByteArray(reinterpret_cast<const char*>(&word), 4) + packed))
        return FALSE;
    TakeLock();  // the lock follows the new file
    m_bModified = FALSE;
    return TRUE;
}

namespace {
// Steps of reading shared by the current and the earlier format.
struct Header {
    QString desc, model, cpu, hardware;
    int editor = 0, capability = 0, maxFile = 1, maxSub = 0, maxInt = 0;
};

bool ReadHeader(const ProjXml& x, Header& h)
{
    return GetText(x, "ProjectDesc", h.desc, false) && GetInt(x, "DefaultEditor", h.editor) &&
           GetText(x, "GCMModal", h.model, true) && GetText(x, "CPUVersion", h.cpu, true) &&
           GetInt(x, "Capbility", h.capability) && GetInt(x, "MaxFileID", h.maxFile) && GetInt(x, "MaxSubID", h.maxSub) &&
           GetInt(x, "MaxIntID", h.maxInt) && GetText(x, "HardwareFile", h.hardware, false);
}

// Ids and counters a file may carry: the project counts on from them, so they keep room to grow
// without overflowing.
constexpr int kMaxCounter = 1 << 30;

// The next file id must stay above every record's id, whatever the file claims; -1 when the ids
// or counters leave no room to count on.
int SaneNextId(const Header& h, const QList<tagFileProp>& files)
{
    if (h.maxFile > kMaxCounter || h.maxSub >= kMaxCounter || h.maxInt >= kMaxCounter)
        return -1;
    int next = std::max(h.maxFile, 1);
    for (const tagFileProp& f : files) {
        if (f.nID >= kMaxCounter)
            return -1;
        next = std::max(next, f.nID + 1);
    }
    return next;
}
}

BOOL CProjCenter::LoadProject(const QString& path, int& version)
{
    // A project another instance holds open is not opened a second time.
    if (IsFileLockedElsewhere(path))
        return FALSE;
    QFile file;
    if (!g_OpenRegularFile(path, file))
        return FALSE;
    auto formatError = [] {
        AfxMessageBox(IDS_PROJECT_FILE_FORMAT_ERROR, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    };
    QByteArray word = file.read(4);
    if (word.size() < 4)
        return formatError();
    const quint32 stored = qFromLittleEndian<quint32>(word.constData());
    const quint64 textBytes = stored > nLengthConstant ? stored - nLengthConstant : stored;
    const qint64 rest = file.size() - 4;
    if (rest >= (qint64(1) << 32) || rest > nMaxCompressed || textBytes > quint64(nMaxTextBytes) || textBytes % 2)
        return formatError();
    const QByteArray packed = file.read(rest);
    if (packed.size() != rest)
        return formatError();
    file.close();
    QByteArray textBuf;
    if (!Inflate(packed, qint64(textBytes), textBuf))
        return formatError();
    // A text shorter than the length word ends where the zeros of the full length would begin.
    if (textBuf.size() % 2)
        textBuf.append('\0');

    ProjXml x;
    {
        QString text(qsizetype(textBuf.size() / 2), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(quint8(textBuf[2 * i]) | (quint8(textBuf[2 * i + 1]) << 8)));
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        if (!ParseXml(text, x)) {
            x = ProjXml();
            if (!ParseXml(QString::fromLocal8Bit(textBuf.constData()), x))
                return FALSE;
        }
    }

    int v = 0;
    if (!ReadVersion(x, v))
        return FALSE;
    if (IsOldVersion(v)) {
        const QString q = g_FormatString(IDS_OLD_PROJECT_UPGRADE, {path});
        const bool yes = m_env.askYesNo ? m_env.askYesNo(IDS_OLD_PROJECT_UPGRADE, q)
                                        : AfxMessageBox(q, MB_YESNO | MB_ICONQUESTION, IDS_OLD_PROJECT_UPGRADE) == IDYES;
        if (!yes)
            return FALSE;
    }
    // The password is asked whenever one is stored, whatever the version of the file.
    if (!StoredPasswordVerifier(x.rootId, m_strPassword))
        return FALSE;
    if (!m_strPassword.isEmpty() && !AskPassword())
        return FALSE;

    Header h;
    if (!ReadHeader(x, h))
        return FALSE;
    // The model library is named by a bare file name inside the configuration folder.
    if (!h.hardware.isEmpty() && !g_IsBareName(h.hardware))
        return FALSE;
    QString libPath = g_fGetConfigPath() + u'/' + h.hardware;
    QString model = h.model;
    if (!h.hardware.isEmpty() && QFileInfo(libPath).isFile()) {
        tagModelTexts texts;
        QString error;
        if (g_ReadModelLibrary(libPath, 2052, MODEL_READ_IDENTIFIER, texts, error)) {
            const QString named = g_ModelNameFromIdentifier(texts.strIdentifier);
            if (!named.isEmpty())
                model = named;
        }
    } else {
        QList<tagGcmLib> libs;
        IQueryerCreater().SupportedQuery(g_fGetConfigPath(), libs, 0xFFFF);
        for (const tagGcmLib& lib : libs) {
            if (g_IdentifierNamesModel(lib.strIdentifier, model)) {
                model = g_ModelNameFromIdentifier(lib.strIdentifier);
                libPath = lib.strPath;
                break;
            }
        }
    }
    const int nextId = SaneNextId(h, x.files);
    if (!x.filesOk || nextId < 0)
        return FALSE;
    m_strProjectPath = path;
    const QString folder = GetProjectFolder();
    if (!RecordFoldersInside(folder))
        return formatError();
    QList<tagFileProp> files = x.files;
    for (tagFileProp& f : files) {
        if (!ResolveRecordPath(folder, f))
            return formatError();
        int flag = 0;
        if (!f.strPath.isEmpty() && CCrypter::IsCrypted(f.strPath, CCrypter::nFieldOffset, flag) && flag)
            f.bProtected = TRUE;
    }
    m_strDesc = h.desc;
    m_nDefaultEditor = h.editor;
    m_strModel = model;
    m_strCPUVersion = h.cpu;
    m_nCapability = h.capability;
    m_nNextFileID = nextId;
    m_nSubCreated = h.maxSub;
    m_nIntCreated = h.maxInt;
    m_strLibPath = libPath;
    m_files = files;
    if (!TakeLock())
        return FALSE;
    m_bModified = FALSE;
    version = v;
    return TRUE;
}

bool CProjCenter::AskPassword() const
{
    QString typed;
    const QString word = g_LoadString(IDS_PASSWORD_WORD_PROJECT).isEmpty() ? QStringLiteral("工程") : g_LoadString(IDS_PASSWORD_WORD_PROJECT);
    if (!m_env.askPassword || !m_env.askPassword(word, typed))
        return false;
    if (!g_CheckPasswordVerifier(m_strPassword, typed)) {
        AfxMessageBox(IDS_PROJECT_PASSWORD_WRONG, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

BOOL CProjCenter::ImportOldProject(const QString& path, int& version)
{
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, kMaxOldProjectBytes))
        return FALSE;
    ProjXml x;
    {
        // The earlier format is plain XML whose declaration names its encoding.
        QXmlStreamReader probe(bytes);
        while (!probe.atEnd() && !probe.isStartElement())
            probe.readNext();
        if (probe.hasError())
            return FALSE;
        QString text;
        QXmlStreamReader r(bytes);
        // Re-serialise through the reader's decoding so one parser serves both formats.
        QXmlStreamWriter w(&text);
        while (!r.atEnd()) {
            r.readNext();
            if (r.tokenType() != QXmlStreamReader::StartDocument)
                w.writeCurrentToken(r);
        }
        if (r.hasError() || !ParseXml(text, x))
            return FALSE;
    }
    int v = 0;
    if (!ReadVersion(x, v))
        return FALSE;
    if (!IsOldVersion(v) && !StoredPasswordVerifier(x.rootId, m_strPassword))
        return FALSE;
    Header h;
    if (!GetText(x, "ProjectDesc", h.desc, false) || !GetInt(x, "DefaultEditor", h.editor) ||
        !GetText(x, "GCMModal", h.model, true))
        return FALSE;
    if (h.model.compare(QStringLiteral("KR52"), Qt::CaseInsensitive) != 0) {
        AfxMessageBox(g_FormatString(IDS_OLD_MODEL_NOT_SUPPORTED, {h.model}), MB_OK | MB_ICONEXCLAMATION, IDS_OLD_MODEL_NOT_SUPPORTED);
        return FALSE;
    }
    if (!ReadHeader(x, h) || (!h.hardware.isEmpty() && !g_IsBareName(h.hardware)) || !x.filesOk)
        return FALSE;
    const int nextId = SaneNextId(h, x.files);
    if (nextId < 0)
        return FALSE;
    m_strProjectPath = path;
    if (!RecordFoldersInside(GetProjectFolder())) {
        AfxMessageBox(63365, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    QList<tagFileProp> files = x.files;
    for (tagFileProp& f : files) {
        if (!ResolveRecordPath(GetProjectFolder(), f)) {
            AfxMessageBox(63365, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        int flag = 0;
        if (!f.strPath.isEmpty() && CCrypter::IsCrypted(f.strPath, 125, flag) && flag)
            f.bProtected = TRUE;
    }
    m_strDesc = h.desc;
    m_nDefaultEditor = h.editor;
    m_strModel = QStringLiteral("NX20");
    m_strCPUVersion = h.cpu;
    m_nCapability = h.capability;
    m_nNextFileID = nextId;
    m_nSubCreated = h.maxSub;
    m_nIntCreated = h.maxInt;
    m_strLibPath = g_fGetConfigPath() + u'/' + h.hardware;
    m_files = files;
    if (v == 10 || v == 20)
        CreateFileRecord(emFileElemUsage, emPOUNone);
    m_bModified = TRUE;
    version = v;
    return TRUE;
}
