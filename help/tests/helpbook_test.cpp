// The help the build writes: every instruction has its page in both languages, words find their
// pages however they are written, and the window shows a page or the index.
#include "help/helpbook.h"
#include "help/helpwindow.h"
#include "platform/testing/testpaths.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {
QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

TEST(HelpBook, KeywordsFindTheirPagesInBothLanguages)
{
    for (const char* lang : {"2052", "1033"}) {
        CHelpBook book;
        ASSERT_TRUE(book.Load(g_TestBinPath(QStringLiteral("help/") + QLatin1String(lang)))) << lang;
        const QString mov = book.Folder() + QStringLiteral("/ins/MOV.html");
        const struct {
            const char* word;
            QString page;
        } cases[] = {
            {"MOV", mov},
            {"  mov ", mov},
            {"MOV K10 D0", mov},                      // a line of an instruction list
            {"MOV (16-bit move)", mov},              // a member of the instruction pane
            {"LD>=", book.Folder() + QStringLiteral("/ins/LD20.html")},
            {"ld20", book.Folder() + QStringLiteral("/ins/LD20.html")},  // the element name
            {"NOSUCHWORD", {}},
            {"", {}},
            {"../index", {}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(book.FindPage(QString::fromUtf8(c.word)), c.page) << lang << " " << c.word;
        // Every listed keyword's page exists; the element names are found but not listed.
        int listed = 0;
        for (const tagHelpKeyword& k : book.Keywords()) {
            EXPECT_TRUE(QFile::exists(book.Folder() + QLatin1Char('/') + k.page)) << k.page.toStdString();
            listed += k.alias ? 0 : 1;
        }
        EXPECT_GT(listed, 250);
        for (int i : book.Match(QStringLiteral("ld")))
            EXPECT_NE(book.Keywords()[i].keyword, QStringLiteral("LD20"));
    }
}

TEST(HelpBook, AnInstructionPageTellsOperandsElementsAndAnExample)
{
    const QString en = ReadText(g_TestBinPath(QStringLiteral("help/1033/ins/MOV.html")));
    for (const char* part : {"16-bit move", "Source", "Destination", "IN", "OUT", "INT", "KnX", "MOV D0 D100",
                             "NX20", "NX60", "main program"})
        EXPECT_TRUE(en.contains(QString::fromUtf8(part))) << part;
    const QString zh = ReadText(g_TestBinPath(QStringLiteral("help/2052/ins/MOV.html")));
    for (const char* part : {"16位传送", "源数据", "目标", "MOV D0 D100"})
        EXPECT_TRUE(zh.contains(QString::fromUtf8(part))) << part;
    EXPECT_FALSE(zh.contains(QStringLiteral("Source")));
    // A model-limited instruction names only its models.
    const QString can = ReadText(g_TestBinPath(QStringLiteral("help/1033/ins/CANXMT.html")));
    EXPECT_TRUE(can.contains(QStringLiteral("NX46")));
    EXPECT_FALSE(can.contains(QStringLiteral("NX20")));
    // A timer's page tells its time bases and where it stands, under the group of the
    // instruction tree; TRANS says where it may stand.
    const QString tmr = ReadText(g_TestBinPath(QStringLiteral("help/1033/ins/TMR.html")));
    for (const char* part : {"Timers and counters", "How it works", "T200-T245", "10 ms", "1 ms", "retentive", "SFC step"})
        EXPECT_TRUE(tmr.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(ReadText(g_TestBinPath(QStringLiteral("help/2052/ins/TMR.html"))).contains(QStringLiteral("时基")));
    // A counter's page tells how it counts and what clears it.
    const QString cnt = ReadText(g_TestBinPath(QStringLiteral("help/1033/ins/CNT.html")));
    for (const char* part : {"How it works", "rising edge", "C0-C199", "RST", "retentive", "SFC step"})
        EXPECT_TRUE(cnt.contains(QString::fromUtf8(part))) << part;
    EXPECT_TRUE(ReadText(g_TestBinPath(QStringLiteral("help/2052/ins/CNT.html"))).contains(QStringLiteral("执行说明")));
    const QString trans = ReadText(g_TestBinPath(QStringLiteral("help/1033/ins/TRANS.html")));
    for (const char* part : {"only in the ladder of a transition", "LD X0", "main program"})
        EXPECT_TRUE(trans.contains(QString::fromUtf8(part))) << part;
    // The contents link the topics and every group of the reference.
    const QString contents = ReadText(g_TestBinPath(QStringLiteral("help/1033/index.html")));
    for (const char* part : {"01-start.html", "02-online.html", "keywords.html", "ins/MOV.html", "Timers and counters"})
        EXPECT_TRUE(contents.contains(QString::fromUtf8(part))) << part;
}

// The page the data block's messages send the user to: found by its id in both languages, listed
// in the contents, showing the form of a line and the setting that makes the block take effect.
TEST(HelpBook, TheDataBlockPageShowsTheLinesAndTheSetting)
{
    const struct {
        const char* lang;
        const char* title;
        const char* setting;
    } cases[] = {{"2052", "<title>数据块</title>", "数据块有效"}, {"1033", "<title>Data block</title>", "Data block valid"}};
    for (const auto& c : cases) {
        CHelpBook book;
        ASSERT_TRUE(book.Load(g_TestBinPath(QStringLiteral("help/") + QLatin1String(c.lang)))) << c.lang;
        const QString page = book.FindPage(QStringLiteral("DataBlock"));
        ASSERT_EQ(page, book.Folder() + QStringLiteral("/05-datablock.html")) << c.lang;
        const QString text = ReadText(page);
        for (const char* part : {c.title, "D200    120, 35, 12", "//", "D200=120", c.setting})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << c.lang << " " << part;
        EXPECT_TRUE(ReadText(book.Folder() + QStringLiteral("/index.html")).contains(QStringLiteral("05-datablock.html")));
    }
}

TEST(HelpBook, AForeignOrDamagedTableIsRefusedOrTrimmed)
{
    QTemporaryDir dir;
    EXPECT_FALSE(CHelpBook().Load(dir.path())) << "no table";
    QFile table(dir.filePath(QStringLiteral("keywords.tsv")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("UP\t../../etc/passwd\tx\t0\nABS\t/etc/passwd\tx\t0\n\tno.html\nONLY\n OK\tok.html\tfine\t0\n");
    table.close();
    EXPECT_FALSE(CHelpBook().Load(dir.path())) << "no contents page";
    QFile index(dir.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    CHelpBook book;
    ASSERT_TRUE(book.Load(dir.path()));
    ASSERT_EQ(book.Keywords().size(), 1);
    EXPECT_EQ(book.FindPage(QStringLiteral("up")), QString());
    EXPECT_EQ(book.FindPage(QStringLiteral("ok")), book.Folder() + QStringLiteral("/ok.html"));
}

// The search of a word: the keywords that start with it first, then the pages whose title and
// then whose text hold it; nothing for a word no topic has (no shorter word's keywords).
TEST(HelpBook, SearchFindsKeywordsThenPagesThatHoldTheWord)
{
    struct Case {
        const char* lang;
        const char* word;
        const char* first;     // the page of the first hit; empty: no hit at all
        const char* includes;  // a page among the hits
        const char* excludes;  // a page not among them
    };
    const Case cases[] = {
        {"1033", "MOV", "ins/MOV.html", "ins/MOV.html", "ins/CNT.html"},
        {"1033", "counter", "", "ins/CNT.html", "ins/COS.html"},
        {"1033", "Counter", "", "ins/DCNT.html", "ins/COS.html"},
        {"1033", "timer", "", "ins/TMR.html", "ins/TADD.html"},
        {"2052", "计数器", "", "ins/CNT.html", "ins/COS.html"},
        {"1033", "xyzzyq", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.word);
        CHelpBook book;
        ASSERT_TRUE(book.Load(g_TestBinPath(QStringLiteral("help/") + QLatin1String(c.lang))));
        const QList<CHelpBook::tagHit> hits = book.Search(QString::fromUtf8(c.word));
        QStringList pages;
        for (const CHelpBook::tagHit& h : hits)
            pages << h.page;
        if (!*c.includes) {
            EXPECT_TRUE(hits.isEmpty()) << pages.join(u' ').toStdString();
            continue;
        }
        if (*c.first) {
            EXPECT_EQ(pages.value(0), QLatin1String(c.first));
        }
        EXPECT_TRUE(pages.contains(QLatin1String(c.includes))) << pages.join(u' ').toStdString();
        EXPECT_FALSE(pages.contains(QLatin1String(c.excludes))) << pages.join(u' ').toStdString();
        EXPECT_EQ(pages.removeDuplicates(), 0) << "each page once";
        EXPECT_FALSE(pages.contains(QStringLiteral("keywords.html")));
    }
    CHelpBook book;
    ASSERT_TRUE(book.Load(g_TestBinPath(QStringLiteral("help/1033"))));
    EXPECT_EQ(book.Search(QString()).size(), book.Match(QString()).size()) << "an empty word lists the index";
}

TEST(HelpWindow, ShowsTheKeywordsPageOrTheIndexWithTheWord)
{
    CHelpWindow w;
    ASSERT_TRUE(w.SetBook(g_TestBinPath(QStringLiteral("help/1033"))));
    EXPECT_FALSE(w.SetBook(QStringLiteral("/nonexistent"))) << "keeps the book it has";
    EXPECT_TRUE(w.ShowKeyword(QStringLiteral("TMR")));
    EXPECT_TRUE(w.CurrentPage().endsWith(QStringLiteral("/ins/TMR.html")));
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("TMR - Timer")));
    EXPECT_FALSE(w.ShowKeyword(QStringLiteral("CNTX")));
    EXPECT_TRUE(w.CurrentPage().endsWith(QStringLiteral("/keywords.html")));
    EXPECT_EQ(w.SearchText(), QStringLiteral("CNTX"));
    ASSERT_EQ(w.IndexList()->count(), 1) << "no topic has the word: the list says so";
    EXPECT_EQ(w.IndexList()->item(0)->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(w.IndexList()->item(0)->text().contains(QStringLiteral("CNTX")));
    // Typing narrows the list; Enter opens the first match.
    w.findChild<QLineEdit*>()->setText(QStringLiteral("CN"));
    ASSERT_GT(w.IndexList()->count(), 0);
    EXPECT_TRUE(w.IndexList()->item(0)->text().startsWith(QStringLiteral("CN")));
    emit w.findChild<QLineEdit*>()->returnPressed();
    EXPECT_TRUE(w.CurrentPage().contains(QStringLiteral("/ins/CN")));
    // A link of the contents stays in the help.
    w.ShowContents();
    EXPECT_TRUE(w.CurrentPage().endsWith(QStringLiteral("/index.html")));
    emit w.Browser()->anchorClicked(QUrl(QStringLiteral("ins/MOV.html")));
    EXPECT_TRUE(w.CurrentPage().endsWith(QStringLiteral("/ins/MOV.html")));
}

// The operand table of a page shown in the window at its usual size: no column header is broken
// inside a word; CALL's page tells what its parameters are.
TEST(HelpWindow, HeadersStayWholeAndCallTellsItsParameters)
{
    CHelpWindow w;
    ASSERT_TRUE(w.SetBook(g_TestBinPath(QStringLiteral("help/1033"))));
    w.resize(760, 560);
    w.show();
    for (const char* page : {"MOV", "DMOV", "CALL", "PID"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(w.ShowKeyword(QString::fromLatin1(page)));
        QTextDocument* doc = w.Browser()->document();
        doc->setTextWidth(w.Browser()->viewport()->width());
        for (const char* header : {"Operand", "Description", "Direction", "Data type", "Elements"}) {
            const QTextCursor at = doc->find(QString::fromLatin1(header), 0, QTextDocument::FindWholeWords);
            ASSERT_FALSE(at.isNull()) << header;
            const QTextBlock block = at.block();
            ASSERT_TRUE(block.layout());
            EXPECT_EQ(block.layout()->lineCount(), 1) << header << " breaks";
        }
    }
    const QString call = ReadText(g_TestBinPath(QStringLiteral("help/1033/ins/CALL.html")));
    for (const char* part : {"How it works", "IN_OUT", "CALL \"SBR_1\" X3 X4 Y5", "SRET"})
        EXPECT_TRUE(call.contains(QString::fromLatin1(part))) << part;
    EXPECT_TRUE(ReadText(g_TestBinPath(QStringLiteral("help/2052/ins/CALL.html"))).contains(QStringLiteral("IN_OUT")));
}

TEST(HelpWindow, IsPlacedWholeOnTheScreenOverItsOwner)
{
    const QRect screen(0, 0, 1280, 800);
    const struct {
        QSize wanted;
        QRect owner;
        QRect expected;
    } cases[] = {
        {{800, 600}, {0, 0, 1280, 800}, {240, 100, 800, 600}},       // centred on the owner
        {{1000, 900}, {0, 0, 1280, 800}, {140, 0, 1000, 800}},       // taller than the screen: shrunk
        {{800, 600}, {900, 500, 600, 400}, {480, 200, 800, 600}},    // owner near the corner: moved in
        {{800, 600}, {-300, -200, 400, 300}, {0, 0, 800, 600}},      // owner partly off the screen
        {{800, 600}, {}, {240, 100, 800, 600}},                      // no owner: the screen's middle
    };
    for (const auto& c : cases) {
        const QRect r = CHelpWindow::PlaceWithin(c.wanted, c.owner, screen);
        EXPECT_EQ(r, c.expected) << c.wanted.width() << "x" << c.wanted.height();
        EXPECT_TRUE(screen.contains(r));
    }
}
