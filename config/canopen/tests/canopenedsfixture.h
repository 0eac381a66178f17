/*
 * Builds two device descriptions as EDS text in memory, turns them into parsed files, and takes
 * pictures of widgets for the tests that want them. The text functions return raw bytes, so a test
 * can alter a description before handing it to Parsed. The picture half starts with CShots, whose
 * constructor settles the folder and switches the process-wide string language; each call on it
 * then passes one widget to SaveShot. Without a folder it reports Off, and a test has to ask that
 * before taking the first picture.
 */
#pragma once
// What the CANopen sheet tests share: EDS files of two small devices, written from the EDS format's rules: a drive
// with SYNC, restore options, two consumer heartbeats, two receive PDOs (the second without entries,
// up to 8 of them) and one transmit PDO; an I/O node without SYNC and restore options; where the
// pictures go.
#include "extlib/fieldbus/edsfile.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <QDir>
#include <QResource>
#include <gtest/gtest.h>
#include <memory>

namespace canopentest {

// Gives one complete section for an object without subindices. The index is written without 0x
// because it becomes the section name, while type is a CANopen data type code such as 0x0006 for a
// 16-bit unsigned value. A mapping of 1 marks the object as allowed in a PDO.
inline QByteArray Obj(const char* index, const char* name, const char* type, const char* access, const char* def, int mapping = 0)
{
    return QByteArray("[") + index + "]\nParameterName=" + name + "\nObjectType=0x7\nDataType=" + type + "\nAccessType=" + access +
           "\nDefaultValue=" + def + "\nPDOMapping=" + QByteArray::number(mapping) + "\n";
}

// Joins one literal, holding the object lists and the objects with subindices, with the plain
// objects appended below. An object added here also belongs in one of the three lists, with
// SupportedObjects raised to match. Mapping entries pack index, subindex and bit length:
// 0x60400010 is object 6040, subindex 0, 0x10 = 16 bits. COB-IDs are relative to the node, so
// $NODEID+0x200 gives 0x205 for node 5.
inline QByteArray DriveEds()
{
    QByteArray t =
        "[FileInfo]\nDescription=Test servo drive\n"
        "[DeviceInfo]\nVendorName=Test Vendor\nProductName=Drive\nOrderCode=TD-1\nBmpType=J6\n"
        "[MandatoryObjects]\nSupportedObjects=3\n1=0x1000\n2=0x1001\n3=0x1018\n"
        "[OptionalObjects]\nSupportedObjects=10\n1=0x1006\n2=0x1011\n3=0x1016\n4=0x1017\n5=0x1400\n6=0x1401\n7=0x1600\n"
        "8=0x1601\n9=0x1800\n10=0x1A00\n"
        "[ManufacturerObjects]\nSupportedObjects=9\n1=0x2000\n2=0x2001\n3=0x2002\n4=0x6040\n5=0x6041\n6=0x6060\n7=0x6061\n"
        "8=0x6064\n9=0x607A\n"
        "[1018]\nParameterName=Identity\nObjectType=0x9\nSubNumber=4\n"
        "[1018sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=ro\nDefaultValue=3\n"
        "[1018sub1]\nParameterName=Vendor ID\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x10\n"
        "[1018sub2]\nParameterName=Product code\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x20\n"
        "[1018sub3]\nParameterName=Revision number\nDataType=0x0007\nAccessType=ro\nDefaultValue=1\n"
        "[1011]\nParameterName=Restore parameters\nObjectType=0x8\nSubNumber=3\n"
        "[1011sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=ro\nDefaultValue=2\n"
        "[1011sub1]\nParameterName=Restore all\nDataType=0x0007\nAccessType=rw\nDefaultValue=1\n"
        "[1011sub2]\nParameterName=Restore communication\nDataType=0x0007\nAccessType=rw\nDefaultValue=1\n"
        "[1016]\nParameterName=Consumer heartbeat time\nObjectType=0x8\nSubNumber=3\n"
        "[1016sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=ro\nDefaultValue=2\n"
        "[1016sub1]\nParameterName=Consumer 1\nDataType=0x0007\nAccessType=rw\nDefaultValue=0\n"
        "[1016sub2]\nParameterName=Consumer 2\nDataType=0x0007\nAccessType=rw\nDefaultValue=0\n"
        "[1400]\nParameterName=RPDO 1 communication\nObjectType=0x9\nSubNumber=3\n"
        "[1400sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=ro\nDefaultValue=2\n"
        "[1400sub1]\nParameterName=COB-ID\nDataType=0x0007\nAccessType=rw\nDefaultValue=$NODEID+0x200\n"
        "[1400sub2]\nParameterName=Transmission type\nDataType=0x0005\nAccessType=rw\nDefaultValue=255\n"
        "[1401]\nParameterName=RPDO 2 communication\nObjectType=0x9\nSubNumber=3\n"
        "[1401sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=ro\nDefaultValue=2\n"
        "[1401sub1]\nParameterName=COB-ID\nDataType=0x0007\nAccessType=rw\nDefaultValue=$NODEID+0x300\n"
        "[1401sub2]\nParameterName=Transmission type\nDataType=0x0005\nAccessType=rw\nDefaultValue=1\n"
        "[1600]\nParameterName=RPDO 1 mapping\nObjectType=0x9\nSubNumber=2\n"
        "[1600sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=rw\nDefaultValue=1\n"
        "[1600sub1]\nParameterName=Entry 1\nDataType=0x0007\nAccessType=rw\nDefaultValue=0x60400010\n"
        "[1601]\nParameterName=RPDO 2 mapping\nObjectType=0x9\nSubNumber=1\n"
        "[1601sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=rw\nDefaultValue=0\nHighLimit=8\n"
        "[1800]\nParameterName=TPDO 1 communication\nObjectType=0x9\nSubNumber=3\n"
        "[1800sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=ro\nDefaultValue=2\n"
        "[1800sub1]\nParameterName=COB-ID\nDataType=0x0007\nAccessType=rw\nDefaultValue=$NODEID+0x180\n"
        "[1800sub2]\nParameterName=Transmission type\nDataType=0x0005\nAccessType=rw\nDefaultValue=254\n"
        "[1A00]\nParameterName=TPDO 1 mapping\nObjectType=0x9\nSubNumber=2\n"
        "[1A00sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=rw\nDefaultValue=1\n"
        "[1A00sub1]\nParameterName=Entry 1\nDataType=0x0007\nAccessType=rw\nDefaultValue=0x60410010\n"
        "[2000]\nParameterName=Tuning\nObjectType=0x9\nSubNumber=4\n"
        "[2000sub0]\nParameterName=Entries\nDataType=0x0005\nAccessType=ro\nDefaultValue=3\n"
        "[2000sub1]\nParameterName=Gain read back\nDataType=0x0006\nAccessType=ro\nDefaultValue=1\nPDOMapping=1\n"
        "[2000sub2]\nParameterName=Gain\nDataType=0x0006\nAccessType=rw\nDefaultValue=2\nPDOMapping=0\n"
        "[2000sub3]\nParameterName=Offset\nDataType=0x0003\nAccessType=rw\nDefaultValue=3\nPDOMapping=1\n";
    // These sections complete the lists above: 1000 and 1001 are mandatory, 1006 and 1017
    // optional, the rest from the manufacturer list. Objects 2001 and 2002 are both writable with
    // default 5, but only 2002 may be mapped.
    t += Obj("1000", "Device type", "0x0007", "ro", "0x00020192");
    t += Obj("1001", "Error register", "0x0005", "ro", "0");
    t += Obj("1006", "Communication cycle period", "0x0007", "rw", "0");
    t += Obj("1017", "Producer heartbeat time", "0x0006", "rw", "0");
    t += Obj("2001", "Speed factor", "0x0008", "rw", "5");
    t += Obj("2002", "Torque limit", "0x0003", "rw", "5", 1);
    t += Obj("6040", "Controlword", "0x0006", "rww", "0", 1);
    t += Obj("6041", "Statusword", "0x0006", "ro", "0", 1);
    t += Obj("6060", "Modes of operation", "0x0002", "rw", "1", 1);
    t += Obj("6061", "Modes of operation display", "0x0002", "ro", "0", 1);
    t += Obj("6064", "Position actual value", "0x0004", "ro", "0", 1);
    t += Obj("607A", "Target position", "0x0004", "rw", "0", 1);
    return t;
}

// Shares vendor 0x10 with the drive but has product code 0x30 instead of 0x20, so the two differ
// by product alone. Its sections are much sparser: subindices stand without a parent section, and
// several give no name, type or access. The one mapping entry, 0x62000008, is object 6200,
// subindex 0, 8 bits.
inline QByteArray IoEds()
{
    return "[DeviceInfo]\nVendorName=Test Vendor\nProductName=IO\nBmpType=NXIO\n"
           "[1018sub1]\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x10\n[1018sub2]\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x30\n"
           "[OptionalObjects]\nSupportedObjects=2\n1=0x1400\n2=0x1600\n"
           "[1400sub1]\nDefaultValue=$NODEID+0x200\n[1600sub0]\nDataType=0x0005\nDefaultValue=1\n[1600sub1]\nDefaultValue=0x62000008\n"
           "[6200]\nParameterName=Outputs\nDataType=0x0005\nAccessType=rw\nDefaultValue=0\nPDOMapping=1\n";
}

// Each call parses into a new object. It is filled while still mutable and handed out as const, so
// tests sharing the pointer cannot change it.
inline std::shared_ptr<const CEdsFile> Parsed(const QByteArray& text)
{
    auto f = std::make_shared<CEdsFile>();
    f->Parse(text);
    return f;
}

// The pictures go to QUILLET_SCREENSHOT_DIR when it is set, in the language of the parameter; empty
// when they cannot be taken here.
inline QString ScreenshotFolder(int language)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    // Leaving here first means a run without the variable touches neither the string resources nor
    // the language.
    if (folder.isEmpty())
        return {};
    quillet_InitStringResources();
    // Only 1033 needs the extra resource file from the test binary folder; if it cannot be
    // registered, no pictures are taken rather than pictures in the wrong language.
    if (language == 1033 && !QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))))
        return {};
    // The language stays set after the return, so a widget that loads its texts while being built
    // has to be created after this call.
    g_SetStringLanguage(QStringLiteral("quillet"), language);
    QDir().mkpath(folder);
    return folder;
}

// Shows the widget, fitted to its contents, and saves its picture as folder/name + suffix + ".png".
inline bool SaveShot(QWidget& w, const QString& folder, const char* name, const QString& suffix)
{
    w.show();
    // Layouts that grew since the widget was shown settle before it takes their size; a window
    // that chose its own size keeps it (adjusting would bound it by the small test screen).
    QApplication::processEvents();
    // Qt sets this attribute for an explicit size, not for the size it picks itself on show. Such
    // a window only grows: 400x300 with a minimum hint of 450x200 becomes 450x300.
    if (w.testAttribute(Qt::WA_Resized))
        w.resize(w.size().expandedTo(w.minimumSizeHint()));
    else
        w.adjustSize();
    // Lets the layout react to the new size before the widget is grabbed.
    QApplication::processEvents();
    const bool saved = w.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + suffix + QStringLiteral(".png"));
    w.hide();
    return saved;
}

// "-zh" or "-en", and "-200" at double scale.
inline QString ScreenshotSuffix(int language)
{
    // Any language other than 2052 counts as English, and the scale must be exactly the text 2:
    // 1033 at that scale gives "-en-200", while a factor of 2.0 adds nothing.
    return QStringLiteral("-%1%2").arg(language == 2052 ? "zh" : "en", qgetenv("QT_SCALE_FACTOR") == "2" ? "-200" : "");
}

// The pictures of one language, taken one by one: none when they cannot be taken here (Off).
class CShots {
public:
    explicit CShots(int language) : m_folder(ScreenshotFolder(language)), m_suffix(ScreenshotSuffix(language)) {}
    bool Off() const { return m_folder.isEmpty(); }
    // Does not look at Off itself; with an empty folder the path would start at the root. A
    // picture that fails to save is reported under its name and the test goes on to the next.
    void operator()(QWidget& w, const char* name) const { EXPECT_TRUE(SaveShot(w, m_folder, name, m_suffix)) << name; }

private:
    QString m_folder, m_suffix;
};

}  // namespace canopentest
