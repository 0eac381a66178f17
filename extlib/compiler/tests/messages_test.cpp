// The compiler and the IL verifier report by message code: every code they give has its texts in
// both languages in the message catalogue.
#include "extlib/gorlen/msgcatalogue.h"
#include "platform/testing/testpaths.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(CompilerMessages, EveryCodeOfTheCompilerAndTheVerifierHasItsEnglishText)
{
    static const QRegularExpression code(QStringLiteral("\"([EW]\\d{4})\""));
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const QDir sources(g_SourcePath(QStringLiteral("extlib/compiler")));
    QSet<QString> codes;
    for (const QString& name : sources.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
        QFile f(sources.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        for (auto it = code.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
            codes.insert(it.next().captured(1));
    }
    // Guards against a wrong source root, which would pass on nothing.
    ASSERT_GT(codes.size(), 40);
    const auto& c = CMsgCatalogue::Instance();
    for (const QString& k : codes) {
        SCOPED_TRACE(k.toStdString());
        const tagMsgCatalogueEntry* e = c.Find(k, 0);
        ASSERT_NE(e, nullptr) << "not in the catalogue";
        EXPECT_FALSE(e->strTextEn.isEmpty());
        const QString english = c.Format(k, 0, {QStringLiteral("MAIN(3)"), QStringLiteral("2")}, 1033);
        EXPECT_FALSE(han.match(english).hasMatch()) << english.toStdString();
    }
}
