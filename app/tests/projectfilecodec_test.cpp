// The project file codec alone: bytes in, record or error code out, no files and no windows.
#include "app/project/projectfilecodec.h"
#include "app/tests/projtestutil.h"
#include "extlib/gorlen/pwdverifier.h"
#include <QtEndian>

using namespace projtest;

namespace {
using E = EProjFileError;

// Joins the declaration, root tag, header and records into one text and closes it with </project>,
// so a root passed in has to be an opening project tag. Passing {} for files gives a text without
// records, not the default record 1.
QString Text(const QString& header,
             const QString& files =
                 QStringLiteral("<file ID=\"1\" Type=\"1\" Kind=\"0\" FileName=\"MAIN.LD\" Name=\"MAIN\" Number=\"0\"/>"),
             const QString& root = QStringLiteral("<project>"))
{
    return QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>") + root + header + files + QStringLiteral("</project>");
}

// The arguments are the parts the tests spoil one at a time. The default maxFile of 2 is one above
// the default record's id 1. An empty version still writes the element, as <Version></Version>, so
// the "no version" case tests an empty element, not an absent one.
QString Header(const QString& version = QStringLiteral("300"), const QString& hardware = QStringLiteral("NX20.so"),
               const QString& maxFile = QStringLiteral("2"), const QString& model = QStringLiteral("NX20"))
{
    // The four values go in with one arg call, so a percent sign inside a value is not taken for a
    // placeholder. The model is %4 although it stands before %2 and %3 in the text.
    return QStringLiteral("<Version>%1</Version><ProjectDesc>d</ProjectDesc><DefaultEditor>0</DefaultEditor>"
                          "<GCMModal>%4</GCMModal><CPUVersion>V1.82</CPUVersion><Capbility>0</Capbility>"
                          "<MaxFileID>%3</MaxFileID><MaxSubID>0</MaxSubID><MaxIntID>0</MaxIntID>"
                          "<HardwareFile>%2</HardwareFile>")
        .arg(version, hardware, maxFile, model);
}

// Replaces the length word in the first four bytes and leaves the packed stream as it was. The
// array comes by value, so the caller's copy keeps its own word; it must hold at least four bytes.
QByteArray WithWord(QByteArray file, quint32 word)
{
    qToLittleEndian(word, file.data());
    return file;
}
}  // namespace

// Encodes a filled record and decodes it again. The two sides differ on purpose only in the paths,
// which lose their folders on the way, so these are compared apart from the rest.
TEST(ProjFileCodec, RoundTripKeepsEveryField)
{
    tagProjFileData d;
    d.strPassword = g_MakePasswordVerifier(QStringLiteral("pw"));
    // Markup characters and a quote have to be escaped in the XML, and the Chinese characters need
    // the text's 16-bit units.
    d.strDesc = QStringLiteral("冲压线 <&>\"");
    d.nDefaultEditor = 2;
    d.strModel = QStringLiteral("NX40");
    d.strCPUVersion = QStringLiteral("V2.01");
    d.nCapability = 7;
    d.nNextFileID = 41;
    d.nSubCreated = 3;
    d.nIntCreated = 1;
    d.strHardwareFile = QStringLiteral("/opt/config/NX40.so");  // written as its file name
    for (int i = 1; i <= 40; ++i) {
        tagFileProp f;
        f.nID = i;
        // Types run 1, 2, 0 and round again, so the type 0 has to survive as well as the others.
        f.nType = i % 3;
        f.nKind = i == 1 ? emPOUMain : emPOUSubroutine;
        f.nNumber = i - 1;
        f.strName = QStringLiteral("P%1").arg(i);
        f.strPath = QStringLiteral("/proj/POUS/P%1.LD").arg(i);  // written as its file name
        f.strAuthor = QStringLiteral("作者");
        f.strDesc = QStringLiteral("line\tbreak");
        d.files << f;
    }
    QByteArray bytes;
    ASSERT_EQ(CProjFileCodec::Encode(d, bytes), E::emOK);
    // The word is the constant plus the text's length in bytes, and a QString unit takes two
    // bytes: a text of 1000 units gives the constant plus 2000.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData()) - CProjFileCodec::nLengthConstant,
              quint32(CProjFileCodec::BuildText(d).size() * 2));
    tagProjFileData back;
    ASSERT_EQ(CProjFileCodec::Decode(bytes, back), E::emOK);
    EXPECT_EQ(back.nVersion, CProjFileCodec::nFileVersion);
    EXPECT_EQ(back.strPassword, d.strPassword);
    EXPECT_EQ(back.strDesc, d.strDesc);
    EXPECT_EQ(back.strHardwareFile, QStringLiteral("NX40.so"));
    EXPECT_EQ(back.nNextFileID, 41);
    // This one is an ASSERT because the lines below index into the list, which a short result
    // would not allow.
    ASSERT_EQ(back.files.size(), 40);
    EXPECT_EQ(back.files[5].strPath, QStringLiteral("P6.LD"));
    // The decoded path is only P6.LD, so the full path is put back first; the comparison of the
    // whole record then covers its other fields. Index 5 is the record with id 6.
    back.files[5].strPath = d.files[5].strPath;
    EXPECT_EQ(back.files[5], d.files[5]);
}

TEST(ProjFileCodec, RefusalsOfTheCurrentForm)
{
    // Most cases are this file with one thing changed, so the expected code can be put down to
    // that change.
    const QByteArray good = PackProject(Text(Header()));
    const QString verifier = g_MakePasswordVerifier(QStringLiteral("x"));
    // The length word may promise more than the stream holds (64 more is accepted) but not less (8
    // less is a damaged stream). An odd length is refused with the same code as one beyond the
    // cap. The last two cases meet at one limit: a record with id 1073741824 would need 1073741825
    // as the next id, which is the counter refused just before.
    struct Case {
        const char* what;
        QByteArray bytes;
        E error;
    } cases[] = {
        {"good", good, E::emOK},
        {"length word without its constant", PackProject(Text(Header()), 0), E::emOK},
        {"text shorter than its length word", WithWord(good, qFromLittleEndian<quint32>(good.constData()) + 64), E::emOK},
        {"empty", QByteArray(), E::emTruncated},
        {"three bytes", good.left(3), E::emTruncated},
        {"odd text length", WithWord(good, CProjFileCodec::nLengthConstant + 7), E::emTooLarge},
        {"text beyond the cap", WithWord(good, quint32(CProjFileCodec::nMaxTextBytes) + CProjFileCodec::nLengthConstant + 2),
         E::emTooLarge},
        {"stream cut short", good.left(good.size() - 10), E::emTruncated},
        {"stream longer than its length word", WithWord(good, qFromLittleEndian<quint32>(good.constData()) - 8),
         E::emDamagedStream},
        {"stream of noise", QByteArray(4, '\0') + QByteArray(64, '\xA5'), E::emDamagedStream},
        {"not XML", PackProject(QStringLiteral("garbage")), E::emNotProject},
        {"other root", PackProject(QStringLiteral("<other/>")), E::emNotProject},
        {"no version", PackProject(Text(Header(QString()))), E::emNoVersion},
        {"version without a number", PackProject(Text(Header(QStringLiteral("v3")))), E::emNoVersion},
        {"version zero", PackProject(Text(Header(QStringLiteral("0")))), E::emNoVersion},
        {"newer version", PackProject(Text(Header(QStringLiteral("301")))), E::emNewerVersion},
        {"damaged verifier", PackProject(Text(Header(), {}, QStringLiteral("<project id=\"pbkdf2-sha256$1$x$y\">"))),
         E::emBadPassword},
        {"good verifier", PackProject(Text(Header(), {}, QStringLiteral("<project id=\"%1\">").arg(verifier))), E::emOK},
        {"header element missing", PackProject(Text(Header().remove(QStringLiteral("<Capbility>0</Capbility>")))),
         E::emBadHeader},
        {"header number unreadable",
         PackProject(Text(Header(QStringLiteral("300"), QStringLiteral("NX20.so"), QStringLiteral("two")))), E::emBadHeader},
        {"library with a path", PackProject(Text(Header(QStringLiteral("300"), QStringLiteral("../evil.so")))),
         E::emBadLibraryName},
        {"record type out of range", PackProject(Text(Header(), QStringLiteral("<file ID=\"1\" Type=\"15\" Kind=\"0\"/>"))),
         E::emBadRecord},
        {"record id unreadable", PackProject(Text(Header(), QStringLiteral("<file ID=\"a\" Type=\"1\" Kind=\"0\"/>"))),
         E::emBadRecord},
        {"record id negative", PackProject(Text(Header(), QStringLiteral("<file ID=\"-3\" Type=\"1\" Kind=\"0\"/>"))),
         E::emBadRecord},
        {"two records with one id",
         PackProject(
             Text(Header(), QStringLiteral("<file ID=\"1\" Type=\"1\" Kind=\"0\"/><file ID=\"1\" Type=\"6\" Kind=\"3\"/>"))),
         E::emBadRecord},
        {"counter without room",
         PackProject(Text(Header(QStringLiteral("300"), QStringLiteral("NX20.so"), QStringLiteral("1073741825")))),
         E::emNoRoomToCount},
        {"record id without room", PackProject(Text(Header(), QStringLiteral("<file ID=\"1073741824\" Type=\"1\" Kind=\"0\"/>"))),
         E::emNoRoomToCount},
    };
    for (const Case& c : cases) {
        // A new record for each case, so nothing decoded by an earlier one carries over.
        tagProjFileData d;
        EXPECT_EQ(CProjFileCodec::Decode(c.bytes, d), c.error) << c.what;
    }
}

// The text is unpacked a slice at a time: a character of two units that straddles a slice's end,
// a NUL that ends the text early, an odd last byte and a text of 8-bit characters are read as
// they are in a whole text.
TEST(ProjFileCodec, TextsReadWholeWhateverTheirSlices)
{
    tagProjFileData d;
    d.strModel = QStringLiteral("NX20");
    d.strCPUVersion = QStringLiteral("V1.82");
    // One above the highest id, 3000.
    d.nNextFileID = 3001;
    for (int i = 1; i <= 3000; ++i) {
        tagFileProp f;
        f.nID = i;
        f.nType = emFileLD;
        f.nKind = emPOUSubroutine;
        f.strPath = QStringLiteral("P%1.LD").arg(i);
        f.strName = QStringLiteral("程序%1").arg(i);
        // Adds i % 9 + 1 copies, from one to nine: record 8 gets nine and record 9 gets one. Each
        // copy is a surrogate pair of two units, so the varying lengths move the pairs about
        // against the slice ends.
        for (int k = 0; k <= i % 9; ++k)
            f.strName += QStringLiteral("\U0001F527");
        d.files << f;
    }
    // A description long enough puts a high surrogate last in the first slice (32 768 units);
    // the text is read the same with it and without.
    const QString plain = CProjFileCodec::BuildText(d);
    int pad = -1;
    // Walks back from unit 32767, the last of the first slice, to the nearest high surrogate. Its
    // distance is the padding needed: found at 32764, it takes three characters of description,
    // which stand before the records in the text, to push it to 32767.
    for (int back = 0; back < 256 && pad < 0; ++back)
        if (plain.at(32767 - back).isHighSurrogate())
            pad = back;
    // Without a surrogate found, pad would still be -1 and the test below would not reach the case
    // it is meant for.
    ASSERT_GE(pad, 0);
    for (int p : {0, pad}) {
        d.strDesc = QString(p, u'x');
        // Checks the setup itself: the padded text must have the high surrogate at the slice's end
        // and the unpadded one must not. If the layout of the text changes, this fails before the
        // decoding is judged.
        ASSERT_EQ(CProjFileCodec::BuildText(d).at(32767).isHighSurrogate(), p == pad);
        QByteArray bytes;
        ASSERT_EQ(CProjFileCodec::Encode(d, bytes), E::emOK);
        tagProjFileData back;
        ASSERT_EQ(CProjFileCodec::Decode(bytes, back), E::emOK) << p;
        ASSERT_EQ(back.files.size(), d.files.size());
        for (qsizetype i = 0; i < d.files.size(); ++i)
            ASSERT_EQ(back.files[i].strName, d.files[i].strName) << p << ' ' << i;
        EXPECT_EQ(back.strDesc, d.strDesc);
    }

    // What follows a NUL is not read; an odd last byte is a character of its own (here the
    // text's last '>').
    const QString good = Text(Header());
    // The tail would break the XML if it were read, so success shows that reading stopped at the
    // NUL.
    EXPECT_EQ(CProjFileCodec::Decode(PackProject(good + QChar(0) + QStringLiteral("<<garbage")), d), E::emOK);
    // Drops the two bytes of the last '>' and puts back one. A text of 10 units becomes 18 + 1 =
    // 19 bytes.
    const QByteArray cut = QByteArray(reinterpret_cast<const char*>(good.utf16()), good.size() * 2 - 2) + '>';
    const QByteArray odd = PackTextBytes(cut);
    // An odd length is refused outright, so the word is raised by one to an even number. The
    // stream is then one byte shorter than its word, which is allowed, and its last byte stands
    // alone.
    EXPECT_EQ(CProjFileCodec::Decode(WithWord(odd, qFromLittleEndian<quint32>(odd.constData()) + 1), d), E::emOK);
    // The counterpart: with the last '>' gone entirely the text is no project, so the success
    // above depends on the lone byte being read.
    EXPECT_EQ(CProjFileCodec::Decode(PackProject(good.chopped(1)), d), E::emNotProject);

    // A text of 8-bit characters.
    tagProjFileData eight;
    // The declaration inside still says UTF-16 while the bytes are UTF-8, so the reader cannot go
    // by the declaration here.
    QByteArray utf8 =
        Text(Header(), QStringLiteral("<file ID=\"1\" Type=\"1\" Kind=\"0\" FileName=\"M.LD\" Name=\"主程序\"/>")).toUtf8();
    // Pads to an even length and leaves at least one NUL at the end: 301 bytes get one, 300 get
    // two, and both become 302.
    utf8.append(utf8.size() % 2 ? 1 : 2, '\0');
    ASSERT_EQ(CProjFileCodec::Decode(PackTextBytes(utf8), eight), E::emOK);
    ASSERT_EQ(eight.files.size(), 1);
    EXPECT_EQ(eight.files[0].strName, QStringLiteral("主程序"));
}

// The header's counter of 0 is too low for a record with id 9, so decoding raises it to 9 + 1 =
// 10; a new file could otherwise be given an id already in use.
TEST(ProjFileCodec, NextIdStaysAboveEveryRecord)
{
    tagProjFileData d;
    ASSERT_EQ(
        CProjFileCodec::Decode(PackProject(Text(Header(QStringLiteral("300"), QStringLiteral("NX20.so"), QStringLiteral("0")),
                                                QStringLiteral("<file ID=\"9\" Type=\"1\" Kind=\"0\"/>"))),
                               d),
        E::emOK);
    EXPECT_EQ(d.nNextFileID, 10);
    EXPECT_EQ(d.files.value(0).nNumber, -1);  // no "Number": none
}

TEST(ProjFileCodec, EarlierPlainForm)
{
    const QByteArray latin = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").toUtf8();
    // Builds the usual text, cuts off its UTF-16 declaration by length and puts the UTF-8 one in
    // its place. The literal in mid must stay the same as the one in Text, or the cut lands in the
    // wrong place. The default root carries a damaged verifier, so a version that reads the
    // password is refused and an earlier one is not.
    auto old = [&](const QString& header, const QString& root = QStringLiteral("<project id=\"pbkdf2-sha256$1$x$y\">")) {
        return latin +
               Text(header, QStringLiteral("<file ID=\"1\" Type=\"1\" Kind=\"0\" FileName=\"MAIN.LD\" Name=\"MAIN\"/>"), root)
                   .mid(QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>").size())
                   .toUtf8();
    };
    // The model is expected after refusals too: a bad library name comes after the model is read
    // and leaves KX9, while a bad password comes before and leaves it empty. The oversized case is
    // nothing but spaces, yet gives the size code, so the size is judged before the content.
    struct Case {
        const char* what;
        QByteArray bytes;
        E error;
        const char* model;  // what the importer names
    } cases[] = {
        // An earlier version keeps no password: the attribute is not read.
        {"version 23", old(Header(QStringLiteral("23"), QStringLiteral("KR52.so"), QStringLiteral("2"), QStringLiteral("KR52"))),
         E::emOK, "KR52"},
        {"current version reads its password", old(Header(QStringLiteral("300"))), E::emBadPassword, ""},
        {"not XML", QByteArray("<project"), E::emNotProject, ""},
        {"newer", old(Header(QStringLiteral("400"))), E::emNewerVersion, ""},
        {"model named before a later refusal",
         old(Header(QStringLiteral("20"), QStringLiteral("../x.so"), QStringLiteral("2"), QStringLiteral("KX9"))),
         E::emBadLibraryName, "KX9"},
        {"no model", old(Header(QStringLiteral("20")).remove(QStringLiteral("<GCMModal>NX20</GCMModal>"))), E::emBadHeader, ""},
        {"too large", QByteArray(CProjFileCodec::nMaxOldProjectBytes + 1, ' '), E::emTooLarge, ""},
    };
    for (const Case& c : cases) {
        // It has to be new for each case, since a model left from the one before would spoil the
        // check for an empty name.
        tagProjFileData d;
        EXPECT_EQ(CProjFileCodec::DecodeOld(c.bytes, d), c.error) << c.what;
        EXPECT_EQ(d.strModel, QString::fromLatin1(c.model)) << c.what;
    }
}
