#include "app/project/projectfilecodec.h"
#include "extlib/gorlen/base64coder.h"
#include "extlib/gorlen/pwdverifier.h"
#include "platform/core/paths.h"
#include <QMap>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <vector>
#include <zlib.h>

namespace {
using E = EProjFileError;
const QString kVerifierPrefix = QStringLiteral("pbkdf2-sha256$");

// Ids and counters a file may carry: the project counts on from them, so they keep room to grow
// without overflowing.
constexpr int kMaxCounter = 1 << 30;

// What the reader takes from the XML document.
struct ProjXml {
    QString rootId;
    QMap<QString, QString> elems;  // first occurrence of each direct child of "project"
    QList<tagFileProp> files;
    bool filesOk = true;
};

QString XmlText(const char* utf8) { return QString::fromUtf8(utf8); }

// The attributes of a file record, by their place in a record's attribute table; -1 for others.
constexpr int kRecordAttributes = 10;
int RecordAttribute(const char* name)
{
    static const char* const names[kRecordAttributes] = {"ID", "Type", "Kind", "Number", "FileName",
                                                         "Name", "Author", "Time1", "Time2", "Desc"};
    for (int k = 0; k < kRecordAttributes; ++k)
        if (name[0] == names[k][0] && std::strcmp(name, names[k]) == 0)
            return k;
    return -1;
}

// A record's number as QString::toInt reads it: plain decimal digits are read at once, anything
// else (blanks, signs, other digits) goes the long way.
int XmlNumber(const char* utf8, bool& ok)
{
    if (!utf8) {
        ok = false;
        return 0;
    }
    std::int64_t v = 0;
    const char* p = utf8;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10)
        v = v * 10 + (*p++ - '0');
    if (*p == 0 && p > digits && (negative ? -v >= INT_MIN : v <= INT_MAX)) {
        ok = true;
        return int(negative ? -v : v);
    }
    return XmlText(utf8).toInt(&ok);
}

// The direct text of an element (its child elements skipped).
QString OwnText(const pugi::xml_node& e)
{
    QString out;
    for (const pugi::xml_node& c : e.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += XmlText(c.value());
    return out;
}

// One well-formed document whose only element is "project": the direct children of the root
// are the header elements and the file records. A parser that works in place on the UTF-8 text
// (which it changes) keeps the opening of a project of tens of thousands of programs short; no
// entity of a document type is ever expanded.
bool ParseXml(QByteArray& utf8, ProjXml& out, int maxRecords)
{
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(utf8.data(), std::size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        return false;
    pugi::xml_node root;
    for (const pugi::xml_node& n : doc.children()) {
        if (n.type() == pugi::node_element) {
            if (root)
                return false;  // content after the document element
            root = n;
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            return false;  // text outside the document element
        }
    }
    if (!root || std::strcmp(root.name(), "project") != 0)
        return false;
    out.rootId = XmlText(root.attribute("id").value());
    qsizetype records = 0;
    for (const pugi::xml_node& e : root.children("file"))
        records += e.type() == pugi::node_element;
    out.files.reserve(std::min<qsizetype>(records, maxRecords));
    QSet<int> ids;
    ids.reserve(out.files.capacity());
    for (const pugi::xml_node& e : root.children()) {
        if (e.type() != pugi::node_element)
            continue;
        if (std::strcmp(e.name(), "file") != 0) {
            const QString name = XmlText(e.name());
            if (!out.elems.contains(name))
                out.elems.insert(name, OwnText(e));
            continue;
        }
        tagFileProp f;
        bool ok1 = false, ok2 = false, ok3 = false, ok4 = true;
        // One pass over the attributes; the first of a repeated name counts.
        const char* seen[kRecordAttributes] = {};
        for (const pugi::xml_attribute& a : e.attributes()) {
            const int k = RecordAttribute(a.name());
            if (k < 0 || seen[k])
                continue;
            seen[k] = a.value();
        }
        auto text = [&](int k) { return seen[k] && *seen[k] ? XmlText(seen[k]) : QString(); };
        f.nID = XmlNumber(seen[0], ok1);
        f.nType = XmlNumber(seen[1], ok2);
        f.nKind = XmlNumber(seen[2], ok3);
        if (seen[3])
            f.nNumber = XmlNumber(seen[3], ok4);
        f.strPath = text(4);
        f.strName = text(5);
        f.strAuthor = text(6);
        f.strTime1 = text(7);
        f.strTime2 = text(8);
        f.strDesc = text(9);
        if (!(ok1 && ok2 && ok3 && ok4) || f.nType < 0 || f.nType > emFileCANopen || f.nKind < 0 || f.nKind > emPOUNone ||
            f.nID < 0 || out.files.size() >= maxRecords)
            out.filesOk = false;
        // The project finds, renames and deletes records by id: one id names one record.
        if (ids.contains(f.nID))
            out.filesOk = false;
        ids.insert(f.nID);
        out.files.append(std::move(f));
    }
    return true;
}

// The leading decimal number of a text ("300abc" is 300); any is false without one.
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

// The file version: its leading number; a newer file than this program writes is refused.
E ReadVersion(const ProjXml& x, int& v)
{
    QString versionText;
    if (!GetText(x, "Version", versionText, true))
        return E::emNoVersion;
    bool any = false;
    v = LeadingNumber(versionText, any);
    if (!any || v <= 0)
        return E::emNoVersion;
    return v > CProjFileCodec::nFileVersion ? E::emNewerVersion : E::emOK;
}

// The stored password attribute as a verifier: a stored verifier stays as it is; the Base64
// form of earlier files becomes a verifier at once. False for an unreadable value.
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

// Description, editor and model first (an importer names an unsupported model before it looks
// further), then the rest of the header, the records and the counters.
E ReadBody(const ProjXml& x, tagProjFileData& out)
{
    QString desc, model;
    int editor = 0;
    if (!GetText(x, "ProjectDesc", desc, false) || !GetInt(x, "DefaultEditor", editor) || !GetText(x, "GCMModal", model, true))
        return E::emBadHeader;
    out.strDesc = desc;
    out.nDefaultEditor = editor;
    out.strModel = model;
    int maxFile = 1;
    if (!GetText(x, "CPUVersion", out.strCPUVersion, true) || !GetInt(x, "Capbility", out.nCapability) ||
        !GetInt(x, "MaxFileID", maxFile) || !GetInt(x, "MaxSubID", out.nSubCreated) || !GetInt(x, "MaxIntID", out.nIntCreated) ||
        !GetText(x, "HardwareFile", out.strHardwareFile, false))
        return E::emBadHeader;
    // The model library is named by a bare file name inside the configuration folder.
    if (!out.strHardwareFile.isEmpty() && !g_IsBareName(out.strHardwareFile))
        return E::emBadLibraryName;
    if (!x.filesOk)
        return E::emBadRecord;
    // The next file id stays above every record's id, whatever the file claims.
    if (maxFile > kMaxCounter || out.nSubCreated >= kMaxCounter || out.nIntCreated >= kMaxCounter)
        return E::emNoRoomToCount;
    int next = std::max(maxFile, 1);
    for (const tagFileProp& f : x.files) {
        if (f.nID >= kMaxCounter)
            return E::emNoRoomToCount;
        next = std::max(next, f.nID + 1);
    }
    out.nNextFileID = next;
    out.files = x.files;
    return E::emOK;
}

// Unpacks at most textBytes of UTF-16LE text and gives it as UTF-8 up to its first NUL character
// (utf8), and the unpacked bytes up to their first zero byte as an 8-bit text would be read
// (bytes8). The text passes through one small slice at a time: a project of tens of thousands of
// programs is never held whole in its 16-bit form, whose pages would cost more to map than the
// conversion costs. The length word is only a claim: what is kept grows with what the stream
// really gives, so a few bytes that claim a large text cost no more than they unpack to. False
// when the stream is damaged, cut short (cutShort: the bytes ran out before the stream's end) or
// longer than textBytes.
bool InflateText(const char* in, qint64 inSize, qint64 textBytes, QByteArray& utf8, QByteArray& bytes8, bool& cutShort)
{
    cutShort = false;
    utf8.clear();
    bytes8.clear();
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    zs.avail_in = uInt(inSize);
    constexpr qsizetype kSliceUnits = 32 * 1024;
    std::vector<char16_t> slice(kSliceUnits);
    char* const base = reinterpret_cast<char*>(slice.data());
    constexpr qsizetype kSliceBytes = kSliceUnits * 2;
    qint64 produced = 0;
    qsizetype carried = 0;  // bytes at the slice's start left from the last round (an odd byte, a high surrogate)
    bool textEnded = false, bytesEnded = false, ok = false;
    // Converts whole units; a NUL ends the text.
    auto take = [&](qsizetype units) {
        if (textEnded || units <= 0)
            return;
        qFromLittleEndian<char16_t>(base, units, slice.data());
        const char16_t* const nul = std::find(slice.data(), slice.data() + units, u'\0');
        textEnded = nul != slice.data() + units;
        utf8 += QStringView(slice.data(), nul - slice.data()).toUtf8();
    };
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(base + carried);
        zs.avail_out = uInt(std::min<qint64>(kSliceBytes - carried, textBytes - produced));
        const uInt inBefore = zs.avail_in, outBefore = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype got = qsizetype(outBefore - zs.avail_out);
        produced += got;
        if (!bytesEnded && got > 0) {
            const char* fresh = base + carried;
            const void* zero = std::memchr(fresh, 0, std::size_t(got));
            bytesEnded = zero != nullptr;
            bytes8.append(fresh, zero ? static_cast<const char*>(zero) - fresh : got);
        }
        const qsizetype have = carried + got;
        if (rc == Z_STREAM_END) {
            // A text shorter than the length word ends where the zeros of the full length would begin.
            if (have % 2)
                base[have] = 0;
            take((have + 1) / 2);
            ok = true;
            break;
        }
        // Whole units go on; an odd byte and a high surrogate whose partner is still to come
        // wait at the slice's start.
        qsizetype units = have / 2;
        if (units > 0 && QChar::isHighSurrogate(qFromLittleEndian<char16_t>(base + 2 * (units - 1))))
            --units;
        take(units);
        carried = have - 2 * units;
        std::memmove(base, base + 2 * units, std::size_t(carried));
        // No progress: the input is cut short or the text is longer than the length word says.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (zs.avail_in == inBefore && zs.avail_out == outBefore)) {
            cutShort = (rc == Z_OK || rc == Z_BUF_ERROR) && zs.avail_in == 0 && produced < textBytes;
            break;
        }
    }
    inflateEnd(&zs);
    return ok;
}

bool Deflate(const QByteArray& in, QByteArray& out, qint64 maxCompressed)
{
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const qint64 bound = qint64(deflateBound(&zs, uLong(in.size())));
    if (bound > maxCompressed) {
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
}  // namespace

EProjFileError CProjFileCodec::Decode(const QByteArray& bytes, tagProjFileData& out, int maxRecords)
{
    if (bytes.size() < 4)
        return E::emTruncated;
    const quint32 stored = qFromLittleEndian<quint32>(bytes.constData());
    const quint64 textBytes = stored > nLengthConstant ? stored - nLengthConstant : stored;
    const qint64 packed = bytes.size() - 4;
    if (packed > CompressedCap(maxRecords) || textBytes > quint64(TextCap(maxRecords)) || textBytes % 2)
        return E::emTooLarge;
    QByteArray utf8, bytes8;
    // A file cut short (a copy that stopped, a full disk) is told as that, not as damaged bytes.
    if (bool cutShort = false; !InflateText(bytes.constData() + 4, packed, qint64(textBytes), utf8, bytes8, cutShort))
        return cutShort ? E::emTruncated : E::emDamagedStream;
    ProjXml x;
    if (!ParseXml(utf8, x, maxRecords)) {
        // A text of 8-bit characters, as earlier writers may have left it.
        x = ProjXml();
        QByteArray local = QString::fromLocal8Bit(bytes8).toUtf8();
        if (!ParseXml(local, x, maxRecords))
            return E::emNotProject;
    }
    if (const E e = ReadVersion(x, out.nVersion); e != E::emOK)
        return e;
    // The password is taken whatever the version of the file.
    if (!StoredPasswordVerifier(x.rootId, out.strPassword))
        return E::emBadPassword;
    return ReadBody(x, out);
}

namespace {
CProjFileCodec::EXmlFault XmlFaultOf(pugi::xml_parse_status status)
{
    using F = CProjFileCodec::EXmlFault;
    switch (status) {
    case pugi::status_unrecognized_tag:
    case pugi::status_bad_start_element:
    case pugi::status_bad_end_element: return F::Tag;
    case pugi::status_end_element_mismatch: return F::TagMismatch;
    case pugi::status_bad_attribute: return F::Attribute;
    case pugi::status_bad_pcdata: return F::Text;
    case pugi::status_bad_comment: return F::Comment;
    case pugi::status_bad_pi:
    case pugi::status_bad_cdata:
    case pugi::status_bad_doctype: return F::Declaration;
    default: return F::Other;
    }
}
}  // namespace

CProjFileCodec::tagXmlProblem CProjFileCodec::ExplainNotProject(const QByteArray& bytes, int maxRecords)
{
    tagXmlProblem problem;
    if (bytes.size() < 4)
        return problem;
    const quint32 stored = qFromLittleEndian<quint32>(bytes.constData());
    const quint64 textBytes = stored > nLengthConstant ? stored - nLengthConstant : stored;
    const qint64 packed = bytes.size() - 4;
    QByteArray utf8, bytes8;
    bool cutShort = false;
    if (packed > CompressedCap(maxRecords) || textBytes > quint64(TextCap(maxRecords)) ||
        !InflateText(bytes.constData() + 4, packed, qint64(textBytes), utf8, bytes8, cutShort))
        return problem;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(utf8.constData(), std::size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (parsed.status == pugi::status_no_document_element)
        return problem;
    if (!parsed) {
        const qsizetype at = std::clamp<qsizetype>(qsizetype(parsed.offset), 0, utf8.size());
        problem.line = 1 + int(std::count(utf8.constBegin(), utf8.constBegin() + at, '\n'));
        problem.fault = XmlFaultOf(parsed.status);
        // A text that stops inside an element fails at its last character (blanks after it aside).
        qsizetype end = utf8.size();
        while (end > 0 && std::isspace(static_cast<unsigned char>(utf8[end - 1])))
            --end;
        if (at + 1 >= end)
            problem.fault = EXmlFault::CutShort;
        return problem;
    }
    for (const pugi::xml_node& n : doc.children())
        if (n.type() == pugi::node_element) {
            problem.what = XmlText(n.name());
            break;
        }
    return problem;
}

EProjFileError CProjFileCodec::DecodeOld(const QByteArray& bytes, tagProjFileData& out)
{
    if (bytes.size() > nMaxOldProjectBytes)
        return E::emTooLarge;
    ProjXml x;
    // The earlier form is plain XML whose declaration names its encoding: the reader's decoding
    // turns it into text, so that one parser serves both forms.
    QString text;
    QXmlStreamReader r(bytes);
    QXmlStreamWriter w(&text);
    while (!r.atEnd()) {
        r.readNext();
        // Bytes that are no XML (a project of the current, packed form) end the reading here.
        if (r.hasError())
            break;
        if (r.tokenType() != QXmlStreamReader::StartDocument)
            w.writeCurrentToken(r);
    }
    QByteArray utf8 = text.toUtf8();
    if (r.hasError() || !ParseXml(utf8, x, nMaxRecords))
        return E::emNotProject;
    if (const E e = ReadVersion(x, out.nVersion); e != E::emOK)
        return e;
    if (!IsOldVersion(out.nVersion) && !StoredPasswordVerifier(x.rootId, out.strPassword))
        return E::emBadPassword;
    return ReadBody(x, out);
}

QString CProjFileCodec::BuildText(const tagProjFileData& in)
{
    QString text;
    QXmlStreamWriter w(&text);
    w.writeProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version='1.0' encoding='UTF-16'"));
    w.writeStartElement(QStringLiteral("project"));
    if (!in.strPassword.isEmpty())
        w.writeAttribute(QStringLiteral("id"), in.strPassword);
    auto num = [&](const char* name, int v) { w.writeTextElement(QString::fromLatin1(name), QString::number(v)); };
    auto txt = [&](const char* name, const QString& v) { w.writeTextElement(QString::fromLatin1(name), v); };
    num("Version", nFileVersion);
    txt("ProjectDesc", in.strDesc);
    num("DefaultEditor", in.nDefaultEditor);
    txt("GCMModal", in.strModel);
    txt("CPUVersion", in.strCPUVersion);
    num("Capbility", in.nCapability);
    num("MaxFileID", in.nNextFileID);
    num("MaxSubID", in.nSubCreated);
    num("MaxIntID", in.nIntCreated);
    const qsizetype cut = std::max(in.strHardwareFile.lastIndexOf(u'/'), in.strHardwareFile.lastIndexOf(u'\\'));
    txt("HardwareFile", in.strHardwareFile.mid(cut + 1));
    for (const tagFileProp& f : in.files) {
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

EProjFileError CProjFileCodec::Encode(const tagProjFileData& in, QByteArray& out, int maxRecords)
{
    out.clear();
    // Never written: a project the reader would refuse.
    if (in.files.size() > maxRecords)
        return E::emTextTooLarge;
    const QString text = BuildText(in);
    const qint64 textBytes = qint64(text.size()) * 2;
    if (textBytes > TextCap(maxRecords))
        return E::emTextTooLarge;
    QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), textBytes);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
            std::swap(utf16[i], utf16[i + 1]);
    QByteArray packed;
    if (!Deflate(utf16, packed, CompressedCap(maxRecords)) || packed.size() > CompressedCap(maxRecords))
        return E::emTextTooLarge;
    const quint32 word = qToLittleEndian(quint32(quint64(textBytes) + nLengthConstant));
    out = QByteArray(reinterpret_cast<const char*>(&word), 4) + packed;
    return E::emOK;
}
