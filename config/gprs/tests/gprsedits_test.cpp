// The GPRS tool's key filters as tables, and the group box painted into an image.
#include "config/gprs/gprsedits.h"
#include "platform/testing/testutil.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <gtest/gtest.h>

// Checks the entry rules of the GPRS edit fields at three levels: the key filter alone on a
// hand-made edit state, CGprsEdit widgets fed with key events or whole texts, and the rule for a
// finished text. The key helpers send their events synchronously, so a test can read the widget's
// text straight after them. Two further tests paint a group box into an image and read single
// pixels back, at places computed from the caption's font metrics, so they hold for whatever font
// the machine has.
TEST(GprsEdits, KeyFilterTable)
{
    using K = GprsEditKind;
    struct Case {
        K kind;
        const char* text;
        int cursor;
        // Tells only that something is selected, not how much. In the number classes the new digit
        // then counts alone: '7' over a selected "99999" is taken as 7, while 999997 would be
        // above the limit of 65535.
        bool selection;
        // False in each row of this table; the held key is tried by the loop after it, on every
        // class used here.
        bool editingKey;
        char ch;
        bool accepted;
    } cases[] = {
        {K::BFM, "14", 2, false, false, '9', true},   // 149
        {K::BFM, "15", 2, false, false, '0', false},  // 150
        {K::BFM, "15", 0, true, false, '9', true},    // replaces the selection
        {K::BFM, "1", 0, false, false, '2', true},    // 12: the digit counts at the end
        {K::BFM, "", 0, false, false, '\b', false},   // no backspace in this class
        {K::BFM, "1", 1, false, false, 'a', false},
        {K::SendNum, "1", 1, false, false, '2', false},  // 12 > 3
        {K::SendNum, "", 0, false, false, '3', true},
        {K::SendNum, "", 0, false, false, '4', false},
        {K::SendNum, "3", 1, false, false, '\b', true},
        {K::TriggerUnit, "6553", 4, false, false, '6', false},
        {K::TriggerUnit, "6553", 4, false, false, '5', true},
        {K::TriggerUnit, "99999", 5, true, false, '7', true},
        {K::Num, "123", 3, false, false, 'x', false},
        {K::Num, "123", 3, false, false, '0', true},
        {K::Num, "", 0, false, false, '+', false},
        {K::ID, "", 0, false, false, 'f', true},
        {K::ID, "", 0, false, false, 'F', true},
        {K::ID, "", 0, false, false, 'g', false},
        {K::CenterNum, "", 0, false, false, '+', true},
        {K::CenterNum, "1", 1, false, false, '+', false},
        {K::CenterNum, "12", 0, true, false, '+', false},  // the whole text selected
        {K::CenterNum, "12", 0, false, false, '+', true},  // caret at 0, nothing selected
        {K::CenterNum, "+1", 2, false, false, '9', true},
    };
    for (const Case& c : cases) {
        const tagEditState s{QString::fromLatin1(c.text), c.cursor, c.selection, c.editingKey};
        EXPECT_EQ(g_GprsEditAccepts(c.kind, s, QLatin1Char(c.ch)), c.accepted)
            << int(c.kind) << " '" << c.text << "' + '" << c.ch << "'";
    }
    // A held editing key lets every character of every class pass the key filter (pasting); the
    // text it makes must still fit the class (below).
    for (K kind : {K::Num, K::ID, K::CenterNum, K::BFM, K::SendNum, K::TriggerUnit})
        for (char ch : {'v', '9', '+', 'Z'})
            EXPECT_TRUE(g_GprsEditAccepts(kind, {QStringLiteral("149"), 3, false, true}, QLatin1Char(ch)));
}

namespace {
// The event can live on the stack because sendEvent handles it before returning. The text argument
// matters for typed characters: a key code alone carries nothing to insert.
void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = {}, const QString& text = {})
{
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &e);
}
void Release(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// Sends a press and a release for each character. Qt's codes for letters are those of the
// capitals, so 'x' goes out as key X with the text "x"; digits and '+' are unchanged by toUpper.
void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        Press(w, c.toUpper().unicode(), {}, QString(c));
        Release(w, c.toUpper().unicode());
    }
}
}  // namespace

TEST(GprsEdits, TypedKeysGoThroughTheFilter)
{
    CGprsEdit bfm(GprsEditKind::BFM);
    Type(&bfm, QStringLiteral("1490x"));
    EXPECT_EQ(bfm.text(), QStringLiteral("149"));  // 0 would make 1490; x is no digit
    CGprsEdit centre(GprsEditKind::CenterNum);
    // The second '+' is refused because the text is no longer empty, and the refusal does not stop
    // the 1 behind it.
    Type(&centre, QStringLiteral("+86+1"));
    EXPECT_EQ(centre.text(), QStringLiteral("+861"));
    // With Ctrl held the key filter steps aside (for the paste shortcut); the text must still fit.
    CGprsEdit send(GprsEditKind::SendNum);
    // Type sends its keys without modifiers, so this separate press is what tells the edit that
    // Ctrl is held.
    Press(&send, Qt::Key_Control, Qt::ControlModifier);
    // The 7 is above the limit of 3 and leaves the field empty, so the 2 that follows stands alone
    // and fits.
    Type(&send, QStringLiteral("72"));
    Release(&send, Qt::Key_Control);
    // With Ctrl up again, an 8 behind the 2 would make 28, so the text stays "2".
    Type(&send, QStringLiteral("8"));
    EXPECT_EQ(send.text(), QStringLiteral("2"));
}

TEST(GprsEdits, GroupBoxFrameIsBrokenByItsCaption)
{
    tagXPGroupBoxLook look;
    look.caption = QStringLiteral(" 模块信息 ");
    look.font = QApplication::font();
    look.border = Qt::red;
    look.captionBackground = Qt::white;
    look.bodyBackground = Qt::white;
    look.captionText = Qt::black;
    QImage img(200, 100, QImage::Format_RGB32);
    // A white ground makes sure that a red pixel found later was painted by the group box.
    img.fill(Qt::white);
    {
        // The inner block ends the painter, so all painting is finished before the pixels are
        // read.
        QPainter p(&img);
        g_PaintXPGroupBox(p, img.rect(), look);
    }
    const int capH = QFontMetrics(look.font).height();
    // The top line runs through the middle of the caption, not along the image's edge: a caption
    // 16 pixels high puts it at y = 1 + 8 = 9.
    const int lineY = 1 + capH / 2;
    // The blanks around the caption count in this width, as they belong to the gap in the line.
    const int capW = QFontMetrics(look.font).horizontalAdvance(look.caption);
    // The frame lies one pixel inside the image: x = 1 and x = 198 of 200 columns, y = 98 of 100
    // rows.
    EXPECT_EQ(img.pixelColor(1, 60), QColor(Qt::red));                 // left border
    EXPECT_EQ(img.pixelColor(198, 60), QColor(Qt::red));               // right border
    EXPECT_EQ(img.pixelColor(100, 98), QColor(Qt::red));               // bottom border
    EXPECT_EQ(img.pixelColor(8, lineY), QColor(Qt::red));              // the line left of the caption
    // Tested as "not red" because the probe may hit a glyph or the background between glyphs. With
    // a caption 60 pixels wide it reads x = 41, and the next probe x = 77.
    EXPECT_NE(img.pixelColor(11 + capW / 2, lineY), QColor(Qt::red));  // the caption interrupts it
    EXPECT_EQ(img.pixelColor(11 + capW + 6, lineY), QColor(Qt::red));  // and it goes on behind
}

TEST(GprsEdits, FilledGroupBoxAlignsItsCaption)
{
    tagXPGroupBoxLook look;
    look.caption = QStringLiteral(" GPRS ");
    look.font = QApplication::font();
    look.border = Qt::blue;
    look.captionBackground = Qt::yellow;
    look.bodyBackground = Qt::green;
    look.captionText = Qt::black;
    // In this style the caption has a strip of its own above the body instead of breaking the
    // line: with a height of 16 the body's top border is expected at y = 21.
    look.style = 1;
    const int capH = QFontMetrics(look.font).height();
    for (int alignment : {0, 1, 2}) {
        look.alignment = alignment;
        QImage img(240, 120, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            g_PaintXPGroupBox(p, img.rect(), look);
        }
        EXPECT_EQ(img.pixelColor(120, 1 + capH + 4), QColor(Qt::blue)) << alignment;  // top of the body
        EXPECT_EQ(img.pixelColor(120, 80), QColor(Qt::green)) << alignment;
        // Where the caption's text stands depends on the alignment: find its dark pixels.
        int minX = 240, maxX = -1;
        // Only the caption strip is searched. Yellow, blue and green at full strength each have a
        // lightness of 127, black has 0, so the limit of 100 picks out the text and leaves out
        // fills and frame.
        for (int y = 1; y < 1 + capH + 2; ++y)
            for (int x = 3; x < 236; ++x)
                if (img.pixelColor(x, y).lightness() < 100) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        // maxX is still -1 if no dark pixel was found; stopping here keeps the position checks
        // from judging the start values.
        ASSERT_GE(maxX, 0) << alignment;
        // 0 is left, 1 centred, 2 right. The centre may be off by 12 pixels, since glyphs do not
        // fill their advance widths evenly.
        if (alignment == 0)
            EXPECT_LT(minX, 40);
        else if (alignment == 1)
            EXPECT_NEAR((minX + maxX) / 2, 120, 12);
        else
            EXPECT_GT(maxX, 200);
    }
}

TEST(GprsEdits, TextThatArrivesWithoutKeysPassesTheSameRules)
{
    using K = GprsEditKind;
    // A text is taken whole or not at all: "12ab" must leave the field empty, not "12".
    const struct {
        K kind;
        const char* text;
        bool taken;
    } cases[] = {
        {K::Num, "12ab", false},       {K::Num, "13912345678", true}, {K::ID, "12GZ", false},
        {K::ID, "00AbCd12", true},     {K::CenterNum, "1+2", false},  {K::CenterNum, "+8613900000000", true},
        {K::BFM, "999", false},        {K::BFM, "149", true},         {K::BFM, "150", false},
        {K::SendNum, "12", false},     {K::SendNum, "3", true},       {K::TriggerUnit, "65536", false},
        {K::TriggerUnit, "65535", true}, {K::TriggerUnit, "-1", false},
    };
    for (const auto& c : cases)
        for (testutil::TextWay way : testutil::kTextWays) {
            SCOPED_TRACE(std::string(c.text) + " by " + testutil::TextWayName(way));
            // A new edit for each way, so that a text taken earlier cannot be mistaken for the
            // result of this one.
            CGprsEdit edit(c.kind);
            testutil::BringText(&edit, QString::fromLatin1(c.text), way);
            EXPECT_EQ(edit.text(), c.taken ? QString::fromLatin1(c.text) : QString());
        }
    // Into text already there: the whole result counts ("14" and a dropped or pasted "9" at the
    // start would be 914).
    CGprsEdit bfm(GprsEditKind::BFM);
    bfm.setText(QStringLiteral("14"));
    // The caret matters for arriving text. The key filter counts a digit at the end wherever the
    // caret stands, which would make this 149.
    bfm.setCursorPosition(0);
    testutil::BringText(&bfm, QStringLiteral("9"), testutil::TextWay::Paste);
    EXPECT_EQ(bfm.text(), QStringLiteral("14"));
}

TEST(GprsEdits, WholeTextRuleOfEachClass)
{
    using K = GprsEditKind;
    // The number classes go by value, so leading zeros do no harm: "0149" is 149. The twenty nines
    // exceed 64 bits and must be refused, not wrapped into range. A lone '+' fits, or a number
    // with a prefix could not be begun.
    const struct {
        K kind;
        const char* text;
        bool fits;
    } cases[] = {
        {K::Num, "", true},         {K::Num, "0123", true},        {K::Num, "1 2", false},
        {K::ID, "abcdef09", true},  {K::ID, "0x12", false},         {K::CenterNum, "+", true},
        {K::CenterNum, "++1", false}, {K::BFM, "0149", true},       {K::BFM, "99999999999999999999", false},
        {K::SendNum, "03", true},   {K::SendNum, "4", false},       {K::TriggerUnit, "065535", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_GprsTextFits(c.kind, QString::fromLatin1(c.text)), c.fits) << int(c.kind) << " '" << c.text << "'";
    // QChar::isDigit is true for these characters as well, so a check built on it would let them
    // in.
    EXPECT_FALSE(g_GprsTextFits(K::Num, QStringLiteral("１２")));  // full-width digits are no digits here
}
