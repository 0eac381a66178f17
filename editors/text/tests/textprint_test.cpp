// Printing the program texts: the layout's rules (lines, tabs, wrapping, pages, headers) drawn
// into images, and the instruction list and the data block printed to PDF through their views'
// commands, the print dialog's page range and the preview agreeing with the counted pages. With
// QUILLET_SCREENSHOT_DIR set the previews are written there.
#include "editors/text/dbview.h"
#include "editors/text/ilview.h"
#include "editors/text/tests/texttestutil.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "editors/text/textprint.h"
#include "platform/core/strings.h"
#include "platform/testing/paintrecorder.h"
#include "platform/widgets/modalrunner.h"
#include "platform/widgets/printjob.h"
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QResource>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests measure page widths and line heights from this font instead of fixed pixel numbers, so
// their expectations follow the metrics it yields.
QFont PrintTestFont()
{
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPointSize(10);
    return f;
}

// Line i is the register 100 + i, a tab, then i and 2i: i = 3 gives "D103", tab, "3, 6". No
// newline follows the last line, so count is also the number of text lines, and a count of 0 gives
// an empty text. The tests look for the first line as "D100    0, 0" once its tab is expanded.
QString RegisterLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("D%1\t%2, %3").arg(100 + i).arg(i).arg(i * 2);
    return lines.join(u'\n');
}

}  // namespace

TEST(TextPrintLayout, LinesTabsAndWrapping)
{
    // A line end closes a line and does not open another: empty text has no lines, "a\n" has one.
    // An empty line in between is kept, and the CR of a CRLF is dropped.
    EXPECT_EQ(CTextPrintLayout::SplitLines(QString()), QStringList());
    EXPECT_EQ(CTextPrintLayout::SplitLines(QStringLiteral("a\n")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(CTextPrintLayout::SplitLines(QStringLiteral("a\n\nb\r\n")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    // With 0 each tab becomes four blanks wherever it stands. Stops every 8 columns would put six
    // blanks behind "1,", which ends at column 10.
    EXPECT_EQ(CTextPrintLayout::ExpandTabs(QStringLiteral("D100\t1,\t2"), 0), QStringLiteral("D100    1,    2"));
    // With 8 a tab runs to the next multiple of 8: LD ends at column 2, the tabs lead to 8 and 16,
    // and the typed blank to 17. That makes 6 + 8 + 1 = 15 blanks.
    EXPECT_EQ(CTextPrintLayout::ExpandTabs(QStringLiteral("LD\t\t X0"), 8),
              QStringLiteral("LD") + QString(15, u' ') + QStringLiteral("X0"));

    const QFont font = PrintTestFont();
    const QFontMetricsF fm(font);
    const qreal width = fm.horizontalAdvance(QStringLiteral("0123456789"));
    // The limit is inclusive: a line exactly as wide as the page stays in one piece.
    EXPECT_EQ(CTextPrintLayout::WrapLine(QStringLiteral("0123456789"), fm, width), QStringList{QStringLiteral("0123456789")});
    // Each piece as long as fits: joined they give the line, and no piece could take the next character.
    const QString longLine = QStringLiteral("0123456789abcdefghij0123 MOV K100 D200");
    // The line has 38 characters, so pieces of ten would give four; the check asks for three at
    // least. Joining the pieces also shows that wrapping drops no blank at a break.
    const QStringList pieces = CTextPrintLayout::WrapLine(longLine, fm, width);
    EXPECT_GE(pieces.size(), 3);
    EXPECT_EQ(pieces.join(QString()), longLine);
    qsizetype at = 0;
    for (const QString& piece : pieces) {
        at += piece.size();
        EXPECT_LE(fm.horizontalAdvance(piece), width);
        // After the addition, at is the index of the first character behind this piece. The last
        // piece has no such character, so it is exempt and may be shorter.
        if (at < longLine.size()) {
            EXPECT_GT(fm.horizontalAdvance(piece + longLine.at(at)), width);
        }
    }
    // Wide characters are cut where they fit: no piece is wider than the page, none is empty.
    const QString wide = QString::fromUtf8("配方参数配方参数配方参数配方参数");
    // This text has no blanks, so the breaks must fall between characters.
    for (const QString& piece : CTextPrintLayout::WrapLine(wide, fm, width)) {
        EXPECT_FALSE(piece.isEmpty());
        EXPECT_LE(fm.horizontalAdvance(piece), width);
    }
    // A page narrower than one character still makes progress, one character a piece.
    EXPECT_EQ(CTextPrintLayout::WrapLine(QStringLiteral("abc"), fm, 1).size(), 3);
}

TEST(TextPrintLayout, PagesHoldTheHeaderThenTheTextAndCountAsTheyPrint)
{
    struct Case {
        const char* name;
        CTextPrintLayout::EnumStyle style;
        int headerLines, textLines, pageHeight;
    } cases[] = {
        {"empty data block", CTextPrintLayout::emDataBlock, 4, 0, 1000},
        {"exact multiple", CTextPrintLayout::emDataBlock, 4, 0, 1000},
        {"header longer than a page", CTextPrintLayout::emProgram, 90, 30, 1000},
        {"no header", CTextPrintLayout::emProgram, 0, 200, 1000},
        {"page shorter than a line", CTextPrintLayout::emProgram, 2, 5, 3},
    };
    // Each case is copied, because the exact multiple works out its own textLines below.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        QStringList header;
        for (int i = 0; i < c.headerLines; ++i)
            header << QStringLiteral("H%1").arg(i);
        if (QByteArray(c.name) == "exact multiple") {
            // Fill the pages exactly: the count takes no empty page more.
            CTextPrintLayout probe(c.style, PrintTestFont(), header, QString());
            // The probe is paginated first, as the lines per page depend on the page area. With 50
            // lines a page the case would get 3 * 50 - 4 = 146 text lines, which with the header
            // fill three pages.
            probe.Paginate(QRect(0, 0, 800, c.pageHeight), 1);
            c.textLines = 3 * probe.LinesPerPage() - c.headerLines;
        }
        CTextPrintLayout layout(c.style, PrintTestFont(), header, RegisterLines(c.textLines));
        const int pages = layout.Paginate(QRect(0, 0, 800, c.pageHeight), 1);
        const int total = c.headerLines + c.textLines;
        // Division rounded up, with one page as the minimum: 120 lines at 50 a page give (120 +
        // 49) / 50 = 3.
        EXPECT_EQ(pages, std::max(1, (total + layout.LinesPerPage() - 1) / layout.LinesPerPage()));
        EXPECT_GE(layout.LinesPerPage(), 1);
        // Equality shows that no line wrapped at this width and that nothing was put between
        // header and text. It is an ASSERT because the list is indexed next.
        ASSERT_EQ(layout.PrintLines().size(), total);
        // The text follows right below the header, on the page where the header ends.
        if (c.headerLines && c.textLines) {
            EXPECT_EQ(layout.PrintLines().at(c.headerLines), QStringLiteral("D100    0, 0"));
        }
        // Every page draws; a page outside the count draws nothing.
        QImage image(800, std::max(c.pageHeight, 10), QImage::Format_RGB32);
        // A new QImage holds uninitialised pixels, so it is filled before painting.
        image.fill(Qt::white);
        QPainter p(&image);
        for (int page = 0; page <= pages + 1; ++page)
            layout.DrawPage(p, page);
    }
}

// For each view a separate layout counts the pages first. That count is then compared with the
// print dialog's upper limit, the pages of the written PDF and the pages of the preview.
TEST(TextPrint, InstructionListAndDataBlockPrintToPdfWithTheCountedPages)
{
    QTemporaryDir dir;
    QStringList il;
    // Every 50th of the 500 lines is a comment, ten in all, each doubled by repeated(2) so that it
    // is wider than the paper.
    for (int i = 0; i < 500; ++i)
        il << (i % 50 == 0
                   ? QStringLiteral(
                         "// 第 %1 段：传送带控制和计数，这一行注释很长很长，长到超过纸张的宽度，所以要折行打印出来才能看全。")
                         .arg(i / 50)
                         .repeated(2)
                   : QStringLiteral("LD\t\t X%1").arg(i % 8));
    texttest::Model model;
    ASSERT_TRUE(model.Ok());
    CILDoc ilDoc;
    ilDoc.SetTitle(QStringLiteral("CONVEYOR"));
    auto* ilView = new CILView;
    // Both views are set up in the same order: document, then model or verifier, then
    // OnInitialUpdate, and only then the text through the control.
    ilView->SetDocument(&ilDoc);
    ilView->SetModel(model.il, model.keywords);
    ilView->OnInitialUpdate();
    ilView->GetCtrl()->SetTextQuiet(il.join(u'\n').toUtf8());
    CDBDoc dbDoc;
    dbDoc.SetTitle(QStringLiteral("DATA"));
    auto* dbView = new CDBView;
    dbView->SetDocument(&dbDoc);
    dbView->SetVerifier(model.db);
    dbView->OnInitialUpdate();
    dbView->GetCtrl()->SetTextQuiet(RegisterLines(1000).toUtf8());

    // The list type is spelled out because the two pointers have different types, from which no
    // common element type could be deduced.
    for (CGCMTextView* view : std::initializer_list<CGCMTextView*>{ilView, dbView}) {
        const bool isIL = view == ilView;
        SCOPED_TRACE(isIL ? "instruction list" : "data block");
        const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
        // Format and file name are set before the page area is read, so that counting and printing
        // use the same printer settings. PDF output also needs no real printer.
        g_SharedPrinter().setOutputFormat(QPrinter::PdfFormat);
        g_SharedPrinter().setOutputFileName(pdf);
        std::unique_ptr<CTextPrintLayout> layout = view->MakePrintLayout();
        const int pages = layout->Paginate(g_PrintPageArea(g_SharedPrinter()), 1);
        EXPECT_GT(pages, 5);
        if (!isIL) {
            // Four header lines, then one line per register.
            EXPECT_EQ(pages, (1004 + layout->LinesPerPage() - 1) / layout->LinesPerPage());
            EXPECT_EQ(layout->PrintLines().at(4), QStringLiteral("D100    0, 0"));
        } else {
            // The 10 stands for the wrapped comments, each of which adds at least one line to the
            // 500 typed ones.
            EXPECT_GE(layout->PrintLines().size(), 500 + 6 + 10) << "the long comments wrap";
        }
        {
            // The runner must exist before the command is sent, since it answers the modal dialog
            // that the command opens. The block ends its scope before the preview gets a runner of
            // its own.
            CScopedModalRunner runner([&](QDialog& d) {
                auto* print = qobject_cast<QPrintDialog*>(&d);
                if (!print)
                    return int(QDialog::Rejected);
                EXPECT_EQ(print->maxPage(), pages);
                return int(QDialog::Accepted);
            });
            EXPECT_TRUE(view->OnCmdMsg(CGCMTextView::ID_FILE_PRINT));
            // Shows that the print dialog was the one dialog opened, so the page check inside the
            // runner did take place.
            EXPECT_EQ(runner.Dialogs(), QStringList{"QPrintDialog"});
        }
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(testutil::PdfPageCount(file.readAll()), pages);
        file.close();
        // Both views write to the same name; removing the file keeps the first view's PDF from
        // being counted for the second.
        file.remove();
        CScopedModalRunner runner([&](QDialog& d) {
            auto* preview = d.findChild<QPrintPreviewWidget*>();
            if (!preview)
                return int(QDialog::Rejected);
            d.resize(820, 1160);
            // The preview widget lays out its pages when shown, so the events are processed before
            // pageCount is read.
            d.show();
            preview->setZoomMode(QPrintPreviewWidget::FitInView);
            QApplication::processEvents();
            EXPECT_EQ(preview->pageCount(), pages);
            d.hide();
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(view->OnCmdMsg(CGCMTextView::ID_FILE_PRINT_PREVIEW));
    }
    // The documents are locals that outlive the views, so each view is detached from its document
    // before it is deleted.
    ilDoc.RemoveView(ilView);
    delete ilView;
    dbDoc.RemoveView(dbView);
    delete dbView;
}

// Saves four pictures, one for each view in each language, for looking at; the test itself checks
// only that the previews open and the files are written.
TEST(TextPrint, PreviewPictures)
{
    const QString folder = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    // The suffix keeps pictures taken at double scale from overwriting the others, as in
    // "il-printpreview-zh-200.png".
    const QString scale = qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString();
    texttest::Model model;
    ASSERT_TRUE(model.Ok());
    for (int language : {2052, 1033}) {
        if (language == 2052) {
            texttest::UseLanguage(2052);
        } else {
            ASSERT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
            g_SetStringLanguage(QStringLiteral("quillet"), language);
        }
        const bool zh = language == 2052;
        QStringList il;
        // Each round adds three lines, 180 in all; every tenth round has a long comment in place
        // of the MOV line.
        for (int i = 0; i < 60; ++i)
            il << QStringLiteral("LD\t\t X%1").arg(i % 8) << QStringLiteral("OUT\t\t Y%1").arg(i % 8)
               << (i % 10 == 0
                       ? (zh ? QString::fromUtf8("// 第 %1 "
                                                 "段：传送带的启动、停止和计数，光电开关每检测到一件产品计数一次，满一百件后报警"
                                                 "并停止传送带，等待操作员确认")
                                   .arg(i / 10)
                             : QStringLiteral(
                                   "// Section %1: start, stop and count the belt; the light barrier counts each product, after "
                                   "a hundred the alarm sounds and the belt stops until the operator confirms")
                                   .arg(i / 10))
                       : QStringLiteral("MOV\t\t K%1 D%2").arg(i).arg(100 + i));
        // Documents and views are made anew in each round, after the language is set, so that they
        // are built under it.
        CILDoc ilDoc;
        ilDoc.SetTitle(QStringLiteral("CONVEYOR"));
        auto* ilView = new CILView;
        ilView->SetDocument(&ilDoc);
        ilView->SetModel(model.il, model.keywords);
        ilView->OnInitialUpdate();
        ilView->GetCtrl()->SetTextQuiet(il.join(u'\n').toUtf8());
        CDBDoc dbDoc;
        dbDoc.SetTitle(zh ? QString::fromUtf8("数据块") : QStringLiteral("DATA"));
        auto* dbView = new CDBView;
        dbView->SetDocument(&dbDoc);
        dbView->SetVerifier(model.db);
        dbView->OnInitialUpdate();
        QString db = RegisterLines(200);
        // Only the first register line matches. Its 30 values make it over 110 characters long,
        // beside the short lines that follow.
        db.replace(QStringLiteral("D100\t0, 0"), QStringLiteral("D100\t1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, "
                                                                "17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30"));
        dbView->GetCtrl()->SetTextQuiet(db.toUtf8());
        for (CGCMTextView* view : std::initializer_list<CGCMTextView*>{ilView, dbView}) {
            CScopedModalRunner runner([&](QDialog& d) {
                auto* preview = d.findChild<QPrintPreviewWidget*>();
                if (!preview)
                    return int(QDialog::Rejected);
                d.resize(820, 1160);
                d.show();
                preview->setZoomMode(QPrintPreviewWidget::FitInView);
                QApplication::processEvents();
                EXPECT_TRUE(d.grab().save(QDir(folder).filePath(
                    QStringLiteral("%1-printpreview-%2%3.png").arg(view == ilView ? "il" : "db", zh ? "zh" : "en", scale))));
                d.hide();
                return int(QDialog::Rejected);
            });
            EXPECT_TRUE(view->OnCmdMsg(CGCMTextView::ID_FILE_PRINT_PREVIEW));
        }
        ilDoc.RemoveView(ilView);
        delete ilView;
        dbDoc.RemoveView(dbView);
        delete dbView;
    }
    // The language is shared by the whole process and the loop ends with 1033, so 2052 is put back
    // for the tests that run later.
    texttest::UseLanguage(2052);
}
