// Fuzz target: a library file in the plug-in folder, as the hosts read it before they load
// anything: its Qt plug-in metadata (the ELF note the build writes, read by Qt without running
// the library) through CPluginLibrary::SetFile, then the keys the hosts decide on. Nothing is
// ever loaded.
#include "platform/core/library.h"
#include "platform/core/paths.h"
#include "platform/testing/fuzzing.h"
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// An installation of its own, whose plug-in folder holds the file under test.
QString PluginFile()
{
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;  // kept: the exit handlers run after Qt's statics
        QDir(d->path()).mkpath(QStringLiteral("plugins"));
        g_SetProgramFolder(d->path());
        return d;
    }();
    return dir->filePath(QStringLiteral("plugins/libfuzzguide.so"));
}

template <typename T>
void Put(QByteArray& b, qsizetype at, T v)
{
    qToLittleEndian(v, b.data() + at);
}

// The smallest shared object Qt takes as a plug-in: an ELF header, a loadable segment with code
// and a note segment holding the metadata note ("qt-project!", type 0x74510001): the metadata
// header (version 1, Qt 6.minor, the baseline processor) and the CBOR map of interface id, class name
// and the metadata file's object.
QByteArray PluginImage(const QString& iid, const QJsonObject& meta)
{
    QCborMap map;
    map[2] = iid;
    map[3] = QStringLiteral("CFuzzGuide");
    map[4] = QCborMap::fromJsonObject(meta);
    QByteArray desc = QByteArray("\x01\x06", 2) + char(QT_VERSION_MINOR) + '\x01' + map.toCborValue().toCbor();
    const QByteArray name("qt-project!\0", 12);
    const qsizetype descSize = desc.size();
    desc.append(QByteArray((8 - desc.size() % 8) % 8, '\0'));
    constexpr qsizetype kEhdr = 64, kPhdr = 56, kNote = kEhdr + 2 * kPhdr;
    QByteArray b(kNote, '\0');
    QByteArray note(12, '\0');
    Put<quint32>(note, 0, quint32(name.size()));
    Put<quint32>(note, 4, quint32(descSize));
    Put<quint32>(note, 8, 0x74510001u);
    b += note + name + desc;
    b += QByteArray(16, '\xC3');  // the "code": ret
    memcpy(b.data(), "\x7F" "ELF\x02\x01\x01", 7);
    Put<quint16>(b, 16, 3);   // a shared object
    Put<quint16>(b, 18, 62);  // x86-64
    Put<quint32>(b, 20, 1);
    Put<quint64>(b, 32, kEhdr);  // program headers
    Put<quint16>(b, 52, kEhdr);
    Put<quint16>(b, 54, kPhdr);
    Put<quint16>(b, 56, 2);
    Put<quint16>(b, 58, 64);  // section header size; no sections
    // PT_LOAD, readable and executable, the whole file.
    Put<quint32>(b, kEhdr, 1);
    Put<quint32>(b, kEhdr + 4, 5);
    Put<quint64>(b, kEhdr + 32, quint64(b.size()));
    Put<quint64>(b, kEhdr + 40, quint64(b.size()));
    Put<quint64>(b, kEhdr + 48, 0x1000);
    // PT_NOTE over the note, aligned to 8 as the metadata note asks.
    Put<quint32>(b, kEhdr + kPhdr, 4);
    Put<quint32>(b, kEhdr + kPhdr + 4, 4);
    Put<quint64>(b, kEhdr + kPhdr + 8, kNote);
    Put<quint64>(b, kEhdr + kPhdr + 32, quint64(note.size() + name.size() + desc.size()));
    Put<quint64>(b, kEhdr + kPhdr + 40, quint64(note.size() + name.size() + desc.size()));
    Put<quint64>(b, kEhdr + kPhdr + 48, 8);
    return b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = PluginFile();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(reinterpret_cast<const char*>(data), qint64(size)) < 0)
            return 0;
    }
    CPluginLibrary lib;
    if (!lib.SetFile(path))
        return 0;
    // What the hosts read before they decide to load: the kind, the version, the names.
    const QJsonObject meta = lib.MetaData();
    (void)lib.InterfaceId().size();
    (void)meta.value(QLatin1String("ApiVersion")).toInt();
    (void)meta.value(QLatin1String("Comments")).toString().size();
    (void)meta.value(QLatin1String("InternalName")).toString().size();
    (void)meta.value(QLatin1String("GuideID")).toInt();
    const QJsonObject names = meta.value(QLatin1String("Name")).toObject();
    for (auto it = names.begin(); it != names.end(); ++it)
        (void)it.value().toString().size();
    if (lib.IsLoaded())
        __builtin_trap();  // reading the metadata never loads the library
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    const QJsonObject guide{{QStringLiteral("ApiVersion"), 2},
                            {QStringLiteral("Comments"), QStringLiteral("Instruction Guide")},
                            {QStringLiteral("InternalName"), QStringLiteral("FuzzGuide")},
                            {QStringLiteral("GuideID"), 2},
                            {QStringLiteral("Name"), QJsonObject{{QStringLiteral("1033"), QStringLiteral("Fuzz Wizard")},
                                                                 {QStringLiteral("2052"), QStringLiteral("测试向导")}}}};
    const QJsonObject wizard{{QStringLiteral("ApiVersion"), 2},
                             {QStringLiteral("Comments"), QStringLiteral("Temperature Module Wizard")},
                             {QStringLiteral("InternalName"), QStringLiteral("qel")},
                             {QStringLiteral("GuideID"), 4},
                             {QStringLiteral("Extra"), QJsonArray{1, 2.5, QStringLiteral("x"), QJsonValue()}}};
    return {PluginImage(QStringLiteral("org.tessaly.quillet.InstructionGuide/2"), guide),
            PluginImage(QStringLiteral("org.tessaly.quillet.QelWizard/2"), wizard)};
}
