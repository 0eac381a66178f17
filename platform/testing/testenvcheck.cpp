// Checks that every test ctest runs carries the suite's test environment (the offscreen platform
// and the sanitizer options and suppressions). A test without them could pass a leak or a finding
// the suite is set to catch, or fail at its end for a reason the suite meant to suppress.
//   ctest --show-only=json-v1 | testenvcheck <expected-environment-file>
// The file holds one VAR=value a line (written by the build); the listing comes on stdin.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ctest --show-only=json-v1 | testenvcheck <environment-file>\n");
        return 2;
    }
    QFile envFile(QString::fromLocal8Bit(argv[1]));
    if (!envFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "testenvcheck: cannot read %s\n", argv[1]);
        return 2;
    }
    QStringList expected;
    for (const QByteArray& line : envFile.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            expected << QString::fromUtf8(line.trimmed());
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 2;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &err);
    if (doc.isNull()) {
        std::fprintf(stderr, "testenvcheck: the test listing is not JSON: %s\n", qPrintable(err.errorString()));
        return 2;
    }
    const QJsonArray tests = doc.object().value(QStringLiteral("tests")).toArray();
    if (tests.isEmpty()) {
        std::fprintf(stderr, "testenvcheck: the listing names no test\n");
        return 2;
    }
    int lacking = 0;
    for (const QJsonValue& t : tests) {
        const QJsonObject test = t.toObject();
        QStringList env;
        for (const QJsonValue& p : test.value(QStringLiteral("properties")).toArray()) {
            const QJsonObject prop = p.toObject();
            if (prop.value(QStringLiteral("name")).toString() == QLatin1String("ENVIRONMENT"))
                for (const QJsonValue& v : prop.value(QStringLiteral("value")).toArray())
                    env << v.toString();
        }
        QStringList missing;
        for (const QString& e : expected)
            if (!env.contains(e))
                missing << e;
        if (!missing.isEmpty()) {
            if (++lacking <= 20)
                std::fprintf(stderr, "%s lacks %s\n", qPrintable(test.value(QStringLiteral("name")).toString()),
                             qPrintable(missing.join(QStringLiteral(", "))));
        }
    }
    if (lacking) {
        std::fprintf(stderr, "testenvcheck: %d of %d tests lack the suite's test environment\n", lacking, int(tests.size()));
        return 1;
    }
    std::printf("testenvcheck: all %d tests carry the suite's test environment\n", int(tests.size()));
    return 0;
}
