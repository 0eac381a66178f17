/*
 * Builds device XML in memory and writes it to files in a temporary folder. The first call of
 * Folder() runs Description() for n from 0 to 999, and later calls return the same directory. A
 * benchmark therefore calls Folder() before its timed loop, to keep the writing out of the
 * measurement.
 */
#pragma once
// A folder of 1 000 generated slave descriptions (a drive with its dictionary, PDOs and clock
// mode each), made once per benchmark program: the device library's benchmarks share it.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace esibench {

// A drive description with its dictionary and PDOs, product code n.
inline QByteArray Description(int n)
{
    // The 64-slave load benchmark searches by this vendor id and by product codes i * 15, at most
    // 945, so both must stay in step with it.
    QByteArray x = "<?xml version=\"1.0\"?><EtherCATInfo><Vendor><Id>#x00000AB1</Id><Name>Bench</Name></Vendor>"
                   "<Descriptions><Devices><Device><Type ProductCode=\"" + QByteArray::number(n) +
                   "\" RevisionNo=\"1\">D" + QByteArray::number(n) + "</Type><Name>Drive " + QByteArray::number(n) +
                   "</Name><Profile><ProfileNo>402</ProfileNo><Dictionary><DataTypes>"
                   "<DataType><Name>UINT</Name><BitSize>16</BitSize></DataType></DataTypes><Objects>";
    for (int i = 0; i < 60; ++i)
        x += "<Object><Index>#x" + QByteArray::number(0x6000 + i, 16) + "</Index><Name>Object " + QByteArray::number(i) +
             "</Name><Type>UINT</Type><BitSize>16</BitSize><Flags><Access>rw</Access><PdoMapping>RT</PdoMapping></Flags></Object>";
    x += "</Objects></Dictionary></Profile>";
    for (const char* dir : {"RxPdo", "TxPdo"})
        for (int p = 0; p < 4; ++p) {
            // The QByteArray makes this a string concatenation, as two plain char pointers cannot
            // be added. The index counts up from its direction's base: p = 3 gives 1603 or 1a03.
            x += QByteArray("<") + dir + (p == 0 ? " Sm=\"2\"" : "") + "><Index>#x" +
                 QByteArray::number((dir[0] == 'R' ? 0x1600 : 0x1A00) + p, 16) + "</Index><Name>PDO</Name>";
            // Entries map 0x6000 to 0x6007, all among the 60 dictionary objects above.
            for (int e = 0; e < 8; ++e)
                x += "<Entry><Index>#x" + QByteArray::number(0x6000 + e, 16) +
                     "</Index><SubIndex>0</SubIndex><BitLen>16</BitLen><Name>E</Name><DataType>UINT</DataType></Entry>";
            x += QByteArray("</") + dir + ">";
        }
    x += "<Dc><OpMode><Name>DC</Name><Desc>DC</Desc><AssignActivate>#x0300</AssignActivate></OpMode></Dc>"
         "</Device></Devices></Descriptions></EtherCATInfo>";
    return x;
}

inline const QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    // The lambda needs no capture because dir is static; dir must be declared first.
    static bool made = [] {
        for (int n = 0; n < 1000; ++n) {
            // Zero-padded to four digits: n = 7 gives d0007.xml.
            QFile f(dir.filePath(QStringLiteral("d%1.xml").arg(n, 4, 10, QLatin1Char('0'))));
            if (!f.open(QIODevice::WriteOnly) || f.write(Description(n)) < 0)
                return false;
        }
        return true;
    }();
    (void)made;
    return dir;
}

}  // namespace esibench
