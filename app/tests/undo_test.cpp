#include "app/project/undo.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Appends / removes one character of a shared text; can be told to fail.
struct Edit : UNDO::Command {
    Edit(std::string& doc, char c, bool failDo = false, bool failUndo = false, int* live = nullptr)
        : doc(doc), c(c), failDo(failDo), failUndo(failUndo), live(live)
    {
        if (live)
            ++*live;
    }
    ~Edit() override
    {
        if (live)
            --*live;
    }
    bool Execute() override
    {
        if (failDo)
            return false;
        doc.push_back(c);
        return true;
    }
    bool Unexecute() override
    {
        if (failUndo || doc.empty() || doc.back() != c)
            return false;
        doc.pop_back();
        return true;
    }
    std::string& doc;
    char c;
    bool failDo, failUndo;
    int* live;
};
}

TEST(Undo, LimitKeepsNewestThousand)
{
    std::string doc;
    int live = 0;
    {
        UNDO::CommandManager m(1000);
        for (int i = 0; i < 1001; ++i)
            ASSERT_TRUE(m.Do(new Edit(doc, char('a' + i % 26), false, false, &live)));
        EXPECT_EQ(m.UndoCount(), 1000);
        EXPECT_EQ(live, 1000);  // the oldest was deleted
        for (int i = 0; i < 1000; ++i)
            m.Undo();
        EXPECT_EQ(doc, "a");  // the first command can no longer be undone
        EXPECT_FALSE(m.CanUndo());
    }
    EXPECT_EQ(live, 0);
}

TEST(Undo, SavePointTable)
{
    struct Step { char op; };  // d: do, u: undo, r: redo, s: save
    struct Case { const char* ops; bool modified; int steps; bool reachable; } cases[] = {
        {"", false, 0, true},
        {"d", true, 1, true},
        {"ddu", true, 1, true},
        {"ddsu", true, -1, true},
        {"ddsur", false, 0, true},
        {"dsud", true, 0, false},   // undo past the save point, then a new command
        {"dsudu", true, -1, false}, // undoing back to the saved depth does not make it saved
        {"ddsuudd", true, 0, false},
        {"dduur", true, 1, true},
        {"ddsuurd", true, 0, false}, // past the save point, a redo short of it, a new command
        {"dsurd", true, 1, true},    // redone up to the save point: still reachable by undo
    };
    for (const Case& c : cases) {
        std::string doc;
        UNDO::CommandManager m;
        for (const char* p = c.ops; *p; ++p) {
            switch (*p) {
            case 'd': m.Do(new Edit(doc, 'x')); break;
            case 'u': m.Undo(); break;
            case 'r': m.Redo(); break;
            case 's': m.MarkSavePoint(); break;
            }
        }
        EXPECT_EQ(m.IsAwayFromSavePoint(), c.modified) << c.ops;
        EXPECT_EQ(m.m_nStepsFromSavePoint, c.steps) << c.ops;
        EXPECT_EQ(m.m_bSavePointReachable, c.reachable) << c.ops;
    }
}

TEST(Undo, FailingCommandsKeepHistoryConsistent)
{
    std::string doc;
    UNDO::CommandManager m;
    // A failing Do leaves the command with the caller and records nothing.
    Edit failing(doc, 'z', true);
    EXPECT_FALSE(m.Do(&failing));
    EXPECT_EQ(m.UndoCount(), 0);

    ASSERT_TRUE(m.Do(new Edit(doc, 'a')));
    m.MarkSavePoint();
    ASSERT_TRUE(m.Do(new Edit(doc, 'b', false, /*failUndo*/ true)));
    m.Undo();  // fails
    EXPECT_EQ(doc, "ab");
    EXPECT_EQ(m.UndoCount(), 2);  // no command lost
    EXPECT_EQ(m.RedoCount(), 0);
    EXPECT_TRUE(m.IsAwayFromSavePoint());  // still reported modified
}

TEST(Undo, MultiCommandOrderAndPartialFailure)
{
    std::string doc;
    auto* group = new UNDO::MultiCommand;
    group->Add(new Edit(doc, 'a'));
    group->Add(new Edit(doc, 'b'));
    group->Add(new Edit(doc, 'c'));
    UNDO::CommandManager m;
    ASSERT_TRUE(m.Do(group));
    EXPECT_EQ(doc, "abc");
    m.Undo();  // reverse order: each Unexecute checks it removes its own character
    EXPECT_EQ(doc, "");
    m.Redo();
    EXPECT_EQ(doc, "abc");

    UNDO::MultiCommand empty;
    EXPECT_FALSE(m.Do(&empty));

    std::string d2;
    UNDO::MultiCommand partial;
    partial.Add(new Edit(d2, 'x'));
    partial.Add(new Edit(d2, 'y', true));
    partial.Add(new Edit(d2, 'z'));
    EXPECT_FALSE(partial.Execute());
    EXPECT_EQ(d2, "x");  // the first stays applied
}
