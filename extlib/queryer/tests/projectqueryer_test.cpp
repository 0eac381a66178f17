// The project queryer: building, writing and reading back a project description.
#include "queryertestutil.h"

#include <QTemporaryDir>

namespace {

// Goes round once: a document is built in memory, saved as UTF-8, then opened by a second queryer,
// so the reads rely on the serialized text and not on the first object's state.
TEST(ProjectQueryer, BuildsAndReadsBackADescription)
{
    IQueryerCreater creater;
    IProjectQueryer* q = creater.CreateProjectQueryer(QString(), 0);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->AddDeclaration());
    EXPECT_TRUE(q->AddTextElement(QStringLiteral("project"), QString(), QString()));
    // The empty parent path already made the root. XML allows just one, so a second element
    // without a parent is refused.
    EXPECT_FALSE(q->AddTextElement(QStringLiteral("second"), QString(), QString()));
    EXPECT_TRUE(q->AddTextElement(QStringLiteral("PLCModel"), QStringLiteral("NX41"), QStringLiteral("//project")));
    EXPECT_TRUE(q->AddIntElement(QStringLiteral("Version"), 3, QStringLiteral("//project")));
    // Chinese characters and angle brackets check both the encoding and the escaping; the same
    // string must come back below.
    EXPECT_TRUE(q->SetAttribute(QStringLiteral("//project"), QStringLiteral("name"), QString::fromUtf8("工程<1>")));
    QList<tagXmlRecord> files{{{"name", "MAIN"}, {"type", "1"}}, {{"name", "SBR_1"}, {"type", "2"}}};
    EXPECT_TRUE(q->SetFileList(files, QStringLiteral("//project")));
    // A parent path that matches nothing must fail rather than drop the records silently.
    EXPECT_FALSE(q->SetFileList(files, QStringLiteral("//nowhere")));
    QString xml;
    ASSERT_TRUE(q->GetXmlText(xml));
    q->Release();
    EXPECT_TRUE(xml.startsWith(QLatin1String("<?xml")));

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/p.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
    // Closing flushes the buffered bytes; the next queryer opens the file by its path.
    f.close();
    // With 1 the string is a file path; with 0, as above, it is the XML itself.
    IProjectQueryer* r = creater.CreateProjectQueryer(path, 1);
    ASSERT_NE(r, nullptr);
    QString text;
    int version = 0;
    EXPECT_TRUE(r->GetTextValue(QStringLiteral("//project/PLCModel"), text));
    EXPECT_EQ(text, QLatin1String("NX41"));
    EXPECT_TRUE(r->GetIntValue(QStringLiteral("//project/Version"), version));
    EXPECT_EQ(version, 3);
    // The element exists, but NX41 is no integer.
    EXPECT_FALSE(r->GetIntValue(QStringLiteral("//project/PLCModel"), version));
    EXPECT_TRUE(r->GetAttribute(QStringLiteral("//project"), QStringLiteral("name"), text));
    EXPECT_EQ(text, QString::fromUtf8("工程<1>"));
    QList<tagXmlRecord> back;
    // Reading names the record elements themselves, while SetFileList took their parent.
    EXPECT_TRUE(r->GetFileList(QStringLiteral("//project/file"), back));
    EXPECT_EQ(back, files);
    EXPECT_FALSE(r->GetTextValue(QStringLiteral("//project/missing"), text));
    // An unclosed bracket is invalid XPath and must give false, not an exception.
    EXPECT_FALSE(r->GetTextValue(QStringLiteral("//[bad"), text));
    r->Release();
}

TEST(ProjectQueryer, RefusesWhatIsNoXml)
{
    IQueryerCreater creater;
    EXPECT_EQ(creater.CreateProjectQueryer(QStringLiteral("<project><a></project>"), 0), nullptr);
    EXPECT_EQ(creater.CreateProjectQueryer(QStringLiteral("plain text"), 0), nullptr);
    EXPECT_EQ(creater.CreateProjectQueryer(QStringLiteral("/no/such/file.xml"), 1), nullptr);
    QTemporaryDir dir;
    QFile empty(dir.path() + QStringLiteral("/empty.xml"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file is refused, unlike the empty string with 0, which starts a new document.
    EXPECT_EQ(creater.CreateProjectQueryer(empty.fileName(), 1), nullptr);
}

} // namespace
