/*
 * Parses EDS files into values looked up by section and key, reads the numbers in them, and keeps
 * recently used files in memory. g_LoadEdsFile looks in the cache first; on a miss CEdsFile::Read
 * fetches the bytes and Parse fills the value and section tables. Queries build the same
 * lower-case key that Parse stored. Values stay text until asked for, because a number relative to
 * $NODEID depends on the caller's node id. The identity and device checks rest on these queries
 * alone.
 */
#include "extlib/fieldbus/edsfile.h"
#include "platform/core/fileio.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>
#include <algorithm>
#include <list>

namespace {
void SkipBlanks(QStringView text, qsizetype& i)
{
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
}

int DigitOf(QChar c, int base)
{
    const char16_t u = c.unicode();
    // 99 stands for no digit and is below neither base; a letter in base 10 fails the same test,
    // so both give -1.
    const int d = u >= u'0' && u <= u'9' ? u - u'0' : u >= u'a' && u <= u'f' ? u - u'a' + 10 : u >= u'A' && u <= u'F' ? u - u'A' + 10 : 99;
    return d < base ? d : -1;
}

// "$NODEID" at i (any case); i moves behind it.
bool TakeNodeId(QStringView text, qsizetype& i)
{
    constexpr QStringView marker = u"$NODEID";
    // The length is tested first because sliced needs the whole range to lie within the text.
    if (text.size() - i < marker.size() || text.sliced(i, marker.size()).compare(marker, Qt::CaseInsensitive) != 0)
        return false;
    i += marker.size();
    return true;
}

// A signed number at i: its value and whether it had digits; i moves behind it.
bool TakeNumber(QStringView text, qsizetype& i, std::uint64_t& value)
{
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i++] == u'-';
        SkipBlanks(text, i);
    }
    int base = 10;
    // The prefix counts only with a hex digit behind it: "0x1F" is 31, while "0x" alone reads as
    // the decimal 0 and stops at the x.
    if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && i + 2 < n && DigitOf(text[i + 2], 16) >= 0) {
        base = 16;
        i += 2;
    }
    // A leading 0 is padding ("010" is ten), as the profile reader the files are written for takes it.
    std::uint64_t v = 0;
    const qsizetype from = i;
    // Reading stops at the first character that is no digit of the base, so text behind the number
    // is left to the caller; a value past 64 bits wraps.
    for (int d; i < n && (d = DigitOf(text[i], base)) >= 0; ++i)
        v = v * std::uint64_t(base) + std::uint64_t(d);
    // A negative number becomes its two's complement: "-1" is all ones, and ParseInt cuts it to
    // 0xFFFFFFFF.
    value = negative ? 0u - v : v;
    return i > from;
}
}  // namespace

eds::tagNumber eds::ReadNumber(QStringView text)
{
    tagNumber out;
    qsizetype i = 0;
    SkipBlanks(text, i);
    if (TakeNodeId(text, i)) {
        // "$NODEID+number" (a "$NODEID" alone adds nothing)
        out.bNodeId = true;
        SkipBlanks(text, i);
        if (i < text.size() && text[i] == u'+') {
            ++i;
            SkipBlanks(text, i);
        }
        // The result is not needed: without digits the value is set to 0, and the node id alone
        // still counts as a number.
        TakeNumber(text, i, out.value);
        out.bNumber = true;
        return out;
    }
    out.bNumber = TakeNumber(text, i, out.value);
    if (!out.bNumber)
        return out;
    // "number+$NODEID"
    qsizetype j = i;
    // The look ahead accepts "0x180 + $NODEID"; anything else behind the number is ignored and the
    // number stands.
    SkipBlanks(text, j);
    if (j < text.size() && text[j] == u'+') {
        ++j;
        SkipBlanks(text, j);
        out.bNodeId = TakeNodeId(text, j);
    }
    return out;
}

std::uint32_t eds::ParseInt(QStringView text, int nodeId)
{
    const tagNumber n = ReadNumber(text);
    // A negative nodeId means none is known, and the result is then 0 rather than the bare offset.
    // "$NODEID+0x200" gives 0x205 for node 5.
    if (n.bNodeId)
        return nodeId < 0 ? 0u : std::uint32_t(n.value) + std::uint32_t(nodeId);
    return std::uint32_t(n.value);
}

QString eds::ObjectSection(std::uint32_t index)
{
    // Plain hexadecimal without prefix or padding: 0x1018 becomes "1018". With SubSection, index
    // 0x1A00 and sub 10 become "1A00subA".
    return QString::number(index, 16).toUpper();
}

QString eds::SubSection(std::uint32_t index, std::uint32_t sub)
{
    return ObjectSection(index) + QStringLiteral("sub") + QString::number(sub, 16).toUpper();
}

namespace {

QByteArrayView TrimBlanks(QByteArrayView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    // Lines are split at the line feed alone, so the carriage return of a Windows line ending is
    // dropped here.
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.sliced(b, e - b);
}

// Puts s folded to lower case into out, reusing out's storage.
void AssignLower(QByteArray& out, QByteArrayView s)
{
    out.resize(s.size());
    char* d = out.data();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        d[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
}

// EDS files are ASCII by rule; names and descriptions written on other systems come as UTF-8 or in
// the Chinese Windows code page.
QString Decode(QByteArrayView s)
{
    bool ascii = true;
    for (char c : s)
        ascii = ascii && uchar(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(s);
    // UTF-8 is tried before the code page because its strict byte patterns seldom fit other text
    // by chance, while GB18030 would accept many UTF-8 sequences as wrong characters. The final
    // Latin-1 step cannot fail, as it maps each byte to one character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(s);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    // The converter is invalid where Qt has none of that name.
    if (gb.isValid()) {
        text = gb.decode(s);
        if (!gb.hasError())
            return text;
    }
    return QString::fromLatin1(s);
}

void AppendLower(QByteArray& out, QStringView text)
{
    // Section and key names are ASCII by rule: folded here without a QString on the way.
    const qsizetype from = out.size();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            // The letters already appended are taken back first, since the whole text is folded
            // again; otherwise the start would stand twice.
            out.truncate(from);
            out += text.toString().toLower().toUtf8();
            return;
        }
        out += char(u >= u'A' && u <= u'Z' ? u - u'A' + u'a' : u);
    }
}

QByteArray LowerKey(QStringView section, QStringView key)
{
    QByteArray k;
    k.reserve(section.size() + key.size() + 1);
    AppendLower(k, section);
    // The separator keeps the parts apart: "ab" with "c" and "a" with "bc" would otherwise share
    // one key. Parse appends the same byte to its section.
    k += '\x01';
    AppendLower(k, key);
    return k;
}

}  // namespace

int CEdsFile::Parse(const QByteArray& raw, SectionFilter keep)
{
    // Cleared first, so that after any error code the object is empty rather than holding an
    // earlier file.
    m_values.clear();
    m_sections.clear();
    if (raw.size() > eds::kMaxFileBytes)
        return eds::tooLarge;
    QByteArray utf16Converted;
    QByteArrayView bytes(raw);
    // The encoding mark is handled before the search for zero bytes, because ASCII letters in
    // UTF-16 contain them. The converted text is held in utf16Converted, which must outlive the
    // view onto it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        utf16Converted = QString(d.decode(bytes.sliced(2))).toUtf8();
        bytes = utf16Converted;
    }
    // A zero byte stands in no text of any of these encodings: the file is a picture, an archive
    // or a program, whatever its name says.
    if (bytes.contains('\0'))
        return eds::notText;
    // Parsing fills local tables that reach the members only at the end, so a limit hit halfway
    // leaves no partial content.
    QHash<QByteArray, QString> values;
    QHash<QByteArray, bool> sections;
    QByteArray section;   // lower-case, with the separator appended
    QByteArray name, lowered;
    bool keeping = false;
    bool firstOfName = false;
    qsizetype keys = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        // The limit applies to the raw line, before trimming and for comments too.
        if (end - at > eds::kMaxLineBytes)
            return eds::lineTooLong;
        const QByteArrayView line = TrimBlanks(bytes.sliced(at, end - at));
        at = end + 1;
        if (line.isEmpty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const qsizetype close = line.indexOf(']');
            if (close < 0)
                continue;
            // A library lists a thousand files by a few sections of each: the others cost no
            // allocation and no lookup.
            AssignLower(name, TrimBlanks(line.sliced(1, close - 1)));
            // The filter gets the name in lower case, and no filter keeps everything. A section it
            // refuses is not recorded, so HasSection later denies it.
            keeping = !keep || keep(name);
            if (!keeping)
                continue;
            // Of sections with the same name the first one counts; the keys of a later one are
            // skipped by the firstOfName test below.
            firstOfName = !sections.contains(name);
            if (firstOfName) {
                if (sections.size() >= eds::kMaxSections)
                    return eds::tooManySections;
                sections.insert(name, true);
            }
            section.truncate(0);
            section += QByteArrayView(name);
            section += '\x01';
            continue;
        }
        if (!keeping || !firstOfName || section.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArrayView keyName = TrimBlanks(line.first(eq));
        if (keyName.isEmpty())
            continue;
        QByteArrayView value = TrimBlanks(line.sliced(eq + 1));
        // One matching pair of quotes is removed. The length test keeps a lone quote character
        // from serving as both ends.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.sliced(1, value.size() - 2);
        QByteArray key;
        key.reserve(section.size() + keyName.size());
        key += QByteArrayView(section);
        AssignLower(lowered, keyName);
        key += lowered;
        // The first of duplicate keys wins, and a repeat does not count towards the limit.
        if (values.contains(key))
            continue;
        if (++keys > eds::kMaxKeys)
            return eds::tooManyKeys;
        values.insert(std::move(key), Decode(value));
    }
    m_values = std::move(values);
    m_sections = std::move(sections);
    return eds::ok;
}

int CEdsFile::Read(const QString& path, SectionFilter keep, tagFileStamp* seen)
{
    // Cleared here as well, because a failed read returns without reaching Parse.
    m_values.clear();
    m_sections.clear();
    QByteArray bytes;
    tagFileStamp stamp;
    const bool read = g_ReadWholeFile(path, bytes, eds::kMaxFileBytes, &stamp);
    // The stamp is handed out even when reading fails; its size also tells a file over the limit
    // from one that cannot be read.
    if (seen)
        *seen = stamp;
    if (!read)
        return stamp.size > eds::kMaxFileBytes ? eds::tooLarge : eds::unreadable;
    return Parse(bytes, keep);
}

bool CEdsFile::HasSection(QStringView section) const
{
    return m_sections.contains(section.toString().toLower().toUtf8());
}

std::vector<CEdsFile::ObjectKey> CEdsFile::ObjectSections() const
{
    std::vector<ObjectKey> out;
    // The hash has no order, hence the sort at the end. "1018sub1" gives index 0x1018 with sub 1,
    // and "1018" gives sub -1, which marks the object itself. Names such as "deviceinfo" fail the
    // hexadecimal conversion and drop out, as does "1018sub" with nothing behind it.
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it) {
        const QByteArray& name = it.key();
        const qsizetype at = name.indexOf("sub");
        bool ok = false, subOk = true;
        const uint index = name.left(at < 0 ? name.size() : at).toUInt(&ok, 16);
        const uint sub = at < 0 ? 0 : name.mid(at + 3).toUInt(&subOk, 16);
        if (ok && subOk && index <= 0xFFFF && sub <= 0xFF && (at < 0 || at > 0))
            out.push_back({index, at < 0 ? -1 : std::int32_t(sub)});
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString CEdsFile::Text(QStringView section, QStringView key) const
{
    return m_values.value(LowerKey(section, key));
}

std::uint32_t CEdsFile::Int(QStringView section, QStringView key, int nodeId) const
{
    const auto it = m_values.constFind(LowerKey(section, key));
    // A missing key and a stored zero both give 0; HasNumber tells them apart.
    return it == m_values.cend() ? 0u : eds::ParseInt(*it, nodeId);
}

bool CEdsFile::HasNumber(QStringView section, QStringView key) const
{
    const auto it = m_values.constFind(LowerKey(section, key));
    return it != m_values.cend() && eds::ReadNumber(*it).bNumber;
}

tagEdsIdentity g_GetEdsIdentity(const CEdsFile& eds)
{
    const QString key = QStringLiteral("DefaultValue");
    // Sub-indexes 1 to 3 of object 1018 supply vendor, product and revision in the order of the
    // struct's fields; an absent one gives 0.
    return {eds.Int(u"1018sub1", key), eds.Int(u"1018sub2", key), eds.Int(u"1018sub3", key)};
}

tagEdsIdentity g_GetEdsStatedIdentity(const CEdsFile& eds)
{
    const tagEdsIdentity id = g_GetEdsIdentity(eds);
    const QString info = QStringLiteral("DeviceInfo");
    const auto stated = [&](const char16_t* key, std::uint32_t fallback) {
        // DeviceInfo takes precedence only where its entry holds a number; an empty or wordy entry
        // leaves the object's value in place.
        return eds.HasNumber(info, key) ? eds.Int(info, key) : fallback;
    };
    return {stated(u"VendorNumber", id.dwVendorId), stated(u"ProductNumber", id.dwProductCode),
            stated(u"RevisionNumber", id.dwRevision)};
}

bool g_EdsContradicts(const tagEdsIdentity& id, const tagEdsIdentity& stated)
{
    // Revisions differ between a file's editions without naming another device.
    const auto differ = [](std::uint32_t a, std::uint32_t b) { return a && b && a != b; };
    // Zero counts as not stated: 0 against 0x1234 is no contradiction, while 0x1233 against 0x1234
    // is.
    return differ(id.dwVendorId, stated.dwVendorId) || differ(id.dwProductCode, stated.dwProductCode);
}

int g_CheckEdsDevice(const CEdsFile& eds)
{
    if (!eds.HasSection(u"DeviceInfo"))
        return eds::noDeviceInfo;
    // One of the three lists is enough. A file parsed with a filter must have kept these sections,
    // or the check fails for it.
    for (const char16_t* list : {u"MandatoryObjects", u"OptionalObjects", u"ManufacturerObjects"})
        if (eds.HasSection(list))
            return eds::ok;
    return eds::noObjectList;
}

namespace {
struct CachedEds {
    QString path;
    qint64 size = 0;
    qint64 mtime = 0;
    // Shared ownership lets a caller go on using a file after its entry has left the cache.
    std::shared_ptr<const CEdsFile> file;
};

// The files read last: a configuration reads the same few files over and over while it builds a
// slave, and a lookup of one key must not parse the file each time.
struct EdsCache {
    static constexpr size_t kEntries = 16;
    QMutex mutex;
    std::list<CachedEds> entries;   // most recent first
};

EdsCache& OpenedEdsFiles()
{
    // Built on the first call, and once even if several threads arrive together.
    static EdsCache cache;
    return cache;
}
}  // namespace

std::shared_ptr<const CEdsFile> g_LoadEdsFile(const QString& path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        return nullptr;
    const QString abs = fi.absoluteFilePath();
    // Size and time are taken before the read: if the file changes in between, the entry carries
    // the older stamp and the next call parses it again.
    const qint64 size = fi.size(), mtime = fi.lastModified().toMSecsSinceEpoch();
    EdsCache& cache = OpenedEdsFiles();
    {
        QMutexLocker lock(&cache.mutex);
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
            if (it->path == abs) {
                if (it->size == size && it->mtime == mtime) {
                    // splice moves the entry to the front without copying it, which keeps the list
                    // in order of last use.
                    cache.entries.splice(cache.entries.begin(), cache.entries, it);
                    return cache.entries.front().file;
                }
                // An outdated entry goes before the new parse; the loop must end here because the
                // iterator is no longer valid.
                cache.entries.erase(it);
                break;
            }
    }
    auto file = std::make_shared<CEdsFile>();
    // The file is read without holding the lock, so other threads can use the cache meanwhile; two
    // of them may parse the same file and both add it. A failure is not remembered, and the next
    // call tries again.
    if (file->Read(abs) != eds::ok)
        return nullptr;
    QMutexLocker lock(&cache.mutex);
    cache.entries.push_front({abs, size, mtime, file});
    // One entry is added per call, so removing the one used longest ago is enough to stay within
    // kEntries.
    if (cache.entries.size() > EdsCache::kEntries)
        cache.entries.pop_back();
    return file;
}

QString g_GetEdsText(const QString& section, const QString& key, const QString& path)
{
    const std::shared_ptr<const CEdsFile> f = g_LoadEdsFile(path);
    // An unreadable file, a missing key and an empty value all give an empty text.
    return f ? f->Text(section, key) : QString();
}
