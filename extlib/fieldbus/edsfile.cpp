#include "extlib/fieldbus/edsfile.h"
#include "platform/core/fileio.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>
#include <list>

std::uint32_t eds::ParseInt(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    std::uint32_t v = 0;
    if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        for (i += 2; i < n; ++i) {
            const char16_t c = text[i].unicode();
            const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            if (d < 0)
                break;
            v = v * 16u + std::uint32_t(d);
        }
    } else {
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i)
            v = v * 10u + std::uint32_t(text[i].unicode() - u'0');
    }
    return negative ? std::uint32_t(0u - v) : v;
}

QString eds::ObjectSection(std::uint32_t index)
{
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
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.sliced(b, e - b);
}

QByteArray Lower(QByteArrayView s)
{
    QByteArray out(s.data(), s.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(s);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        text = gb.decode(s);
        if (!gb.hasError())
            return text;
    }
    return QString::fromLatin1(s);
}

QByteArray LowerKey(QStringView section, QStringView key)
{
    QByteArray k = section.toString().toLower().toUtf8();
    k += '\x01';
    k += key.toString().toLower().toUtf8();
    return k;
}

}  // namespace

int CEdsFile::Parse(const QByteArray& raw, SectionFilter keep)
{
    m_values.clear();
    m_sections.clear();
    if (raw.size() > eds::kMaxFileBytes)
        return eds::tooLarge;
    QByteArray utf16Converted;
    QByteArrayView bytes(raw);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        utf16Converted = QString(d.decode(bytes.sliced(2))).toUtf8();
        bytes = utf16Converted;
    }
    QHash<QByteArray, QString> values;
    QHash<QByteArray, bool> sections;
    QByteArray section;   // lower-case, with the separator appended
    bool keeping = false;
    bool firstOfName = false;
    qsizetype keys = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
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
            const QByteArray name = Lower(TrimBlanks(line.sliced(1, close - 1)));
            keeping = !keep || keep(name);
            firstOfName = !sections.contains(name);
            if (!keeping)
                continue;
            if (firstOfName) {
                if (sections.size() >= eds::kMaxSections)
                    return eds::tooManySections;
                sections.insert(name, true);
            }
            section = name + '\x01';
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
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.sliced(1, value.size() - 2);
        QByteArray key = section + Lower(keyName);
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

int CEdsFile::Read(const QString& path, SectionFilter keep)
{
    m_values.clear();
    m_sections.clear();
    const QFileInfo fi(path);
    if (fi.exists() && fi.size() > eds::kMaxFileBytes)
        return eds::tooLarge;
    QByteArray bytes;
    if (!g_ReadWholeFile(path, bytes, eds::kMaxFileBytes))
        return fi.isFile() && fi.size() > eds::kMaxFileBytes ? eds::tooLarge : eds::unreadable;
    return Parse(bytes, keep);
}

bool CEdsFile::HasSection(QStringView section) const
{
    return m_sections.contains(section.toString().toLower().toUtf8());
}

QString CEdsFile::Text(QStringView section, QStringView key) const
{
    return m_values.value(LowerKey(section, key));
}

std::uint32_t CEdsFile::Int(QStringView section, QStringView key) const
{
    const auto it = m_values.constFind(LowerKey(section, key));
    return it == m_values.cend() ? 0u : eds::ParseInt(*it);
}

tagEdsIdentity g_GetEdsIdentity(const CEdsFile& eds)
{
    const QString key = QStringLiteral("DefaultValue");
    return {eds.Int(u"1018sub1", key), eds.Int(u"1018sub2", key), eds.Int(u"1018sub3", key)};
}

namespace {
struct CachedEds {
    QString path;
    qint64 size = 0;
    qint64 mtime = 0;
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
    const qint64 size = fi.size(), mtime = fi.lastModified().toMSecsSinceEpoch();
    EdsCache& cache = OpenedEdsFiles();
    {
        QMutexLocker lock(&cache.mutex);
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
            if (it->path == abs) {
                if (it->size == size && it->mtime == mtime) {
                    cache.entries.splice(cache.entries.begin(), cache.entries, it);
                    return cache.entries.front().file;
                }
                cache.entries.erase(it);
                break;
            }
    }
    auto file = std::make_shared<CEdsFile>();
    if (file->Read(abs) != eds::ok)
        return nullptr;
    QMutexLocker lock(&cache.mutex);
    cache.entries.push_front({abs, size, mtime, file});
    if (cache.entries.size() > EdsCache::kEntries)
        cache.entries.pop_back();
    return file;
}

QString g_GetEdsText(const QString& section, const QString& key, const QString& path)
{
    const std::shared_ptr<const CEdsFile> f = g_LoadEdsFile(path);
    return f ? f->Text(section, key) : QString();
}
