// The order of use that Ctrl+Tab walks: holding Ctrl reaches every window, the order stands still
// until Ctrl is let go (activations on the way change nothing), and letting go puts the window
// landed on first.
#include "mainframe/useorder.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Windows named by letters, opened (and activated) in the order given.
struct Windows {
    std::map<char, std::unique_ptr<QObject>> byName;
    QList<QObject*> open;
    CUseOrder order;

    explicit Windows(const char* names)
    {
        for (const char* c = names; *c; ++c)
            Open(*c);
    }
    void Open(char name)
    {
        auto& w = byName[name];
        w = std::make_unique<QObject>();
        w->setObjectName(QString(QChar(name)));
        open << w.get();
        order.Used(w.get());
    }
    QString Names(const QList<QObject*>& list) const
    {
        QString out;
        for (QObject* w : list)
            out += w ? w->objectName() : QStringLiteral("?");
        return out;
    }
};

}  // namespace

// A script of what the user and the windows do: "t" Ctrl+Tab with Ctrl held, "T" Ctrl+Shift+Tab,
// "|" Ctrl let go (the window in front lands), "@X" window X activated (late, or by a click),
// "-X" X closed, "+X" X opened.
TEST(UseOrder, CtrlTabWalksEveryWindowAndOnlyLettingGoReorders)
{
    const struct {
        const char* opened;
        const char* script;
        const char* shown;  // the window in front after each step
        const char* order;  // the order of use at the end
    } cases[] = {
        {"ABC", "t|", "B", "BCA"},          // one Ctrl+Tab: the one used before
        {"ABC", "t|t|", "BC", "CBA"},       // again: back to where it began
        {"ABC", "tt|", "BA", "ACB"},        // held: the third is reached
        {"ABC", "ttt|", "BAC", "CBA"},      // and round again
        {"ABC", "T|", "A", "ACB"},          // Ctrl+Shift+Tab: the one used longest ago
        {"ABC", "ttT|", "BAB", "BCA"},      // Shift+Tab steps back while Ctrl is held
        {"ABCD", "ttt|", "CBA", "ADCB"},    // four: every one reached
        {"ABC", "t@Bt@A|", "BA", "ACB"},    // the walk's own activations change nothing
        {"ABC", "t@Ct|", "BA", "ACB"},      // nor a late activation of another window
        {"ABC", "t-At|", "BC", "CB"},       // a window closed on the way is stepped over
        {"ABC", "t+Dtt|", "BAD", "DCBA"},   // one opened on the way joins at the end
        {"A", "t|t|", "AA", "A"},           // one window: the step stays on it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " " + c.script);
        Windows w(c.opened);
        QObject* front = w.open.last();
        QString shown;
        for (const char* s = c.script; *s; ++s) {
            switch (*s) {
            case 't':
            case 'T':
                front = w.order.Step(w.open, front, *s == 't');
                shown += front ? front->objectName() : QStringLiteral("-");
                if (front)
                    w.order.Used(front);  // the window answers its activation
                break;
            case '|': w.order.End(front); break;
            case '@':
                ++s;
                w.order.Used(w.byName[*s].get());
                break;
            case '-':
                ++s;
                w.open.removeAll(w.byName[*s].get());
                break;
            case '+':
                ++s;
                w.Open(*s);
                break;
            }
        }
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(w.Names(w.order.Order(w.open)), QString::fromLatin1(c.order));
        EXPECT_FALSE(w.order.Walking());
    }
}

// The window in front leads the walk even where no activation told of it (the one left after
// another closed); with none open the step shows nothing.
TEST(UseOrder, TheWindowInFrontLeadsTheWalk)
{
    Windows w("ABC");
    w.open.removeAll(w.byName['C'].get());
    // A came to the front without an activation: Ctrl+Tab goes to B, the one used before it.
    EXPECT_EQ(w.order.Step(w.open, w.byName['A'].get(), true), w.byName['B'].get());
    w.order.End(w.byName['B'].get());
    EXPECT_EQ(w.Names(w.order.Order(w.open)), QStringLiteral("BA"));

    CUseOrder none;
    EXPECT_EQ(none.Step({}, nullptr, true), nullptr);
    none.End(nullptr);
    EXPECT_FALSE(none.Walking());
}
