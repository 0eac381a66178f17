// Program property dialog and interrupt list: the rules of their models and the dialogs' binding.
#include "app/dialogs/fileprop.h"
#include "app/dialogs/filepropdlg.h"
#include "app/tests/projtestutil.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace projtest;

namespace {
// Builds a program record, or a table record when the kind is emPOUNone. The default number -1
// means that no interrupt is set.
tagFileProp Rec(int id, int kind, const char* name, int number = -1)
{
    tagFileProp f;
    f.nID = id;
    f.nKind = kind;
    f.nType = kind == emPOUNone ? emFileGVT : emFileLD;
    f.strName = QString::fromUtf8(name);
    f.nNumber = number;
    return f;
}

struct FileProp : ::testing::Test {
    CScopedScriptedPrompt prompt;
    std::map<int, QString> map = {{0, QStringLiteral("X0上升沿")}, {3, QStringLiteral("定时中断1")}, {5, QStringLiteral("高速计数")}};
    bool hasMap = true;
    // The numbers are chosen to collide. SBR_1 has 5, which is also an interrupt in the map; INT_3
    // has 9, which the map lacks; INT_2 has none.
    QList<tagFileProp> records = {Rec(1, emPOUMain, "MAIN", 0), Rec(2, emPOUSubroutine, "SBR_1", 5),
                                  Rec(3, emPOUInterrupt, "INT_1", 3), Rec(4, emPOUInterrupt, "INT_2"),
                                  Rec(5, emPOUInterrupt, "INT_3", 9), Rec(6, emPOUNone, "GVT")};
    // The lambda reads the fixture's members when it is called, so a test can change map or hasMap
    // under a model that already exists. Without a map it returns false and leaves out untouched.
    InterruptMapSource Map()
    {
        return [this](std::map<int, QString>& out) {
            if (hasMap)
                out = map;
            return hasMap;
        };
    }
    RecordSource Records()
    {
        return [this] { return records; };
    }
    void SetUp() override { LoadStrings(); }
    void TearDown() override { g_SetStringTables({}, {}); }
};

// Reduces the rows to their numbers, in list order, so that one comparison covers both content and
// sorting.
std::vector<int> Data(const QVector<CIntListModel::Row>& rows)
{
    std::vector<int> out;
    for (const auto& r : rows)
        out.push_back(r.data);
    return out;
}
}

TEST_F(FileProp, EventTextOfANumber)
{
    CFilePropModel m(records[2], true, Map(), Records());
    EXPECT_EQ(m.EventText(-1), QStringLiteral("未设置"));
    EXPECT_EQ(m.EventText(3), QStringLiteral("定时中断1（中断号=3）"));
    EXPECT_EQ(m.EventText(7), QStringLiteral("（中断号=7）"));
    EXPECT_EQ(m.m_strEvent, QStringLiteral("定时中断1（中断号=3）"));
    // The model asks its source again on each of these calls, so the change shows at once. A
    // number then has no text, while "not set" needs no map.
    hasMap = false;
    EXPECT_TRUE(m.EventText(3).isEmpty());
    EXPECT_EQ(m.EventText(-1), QStringLiteral("未设置"));
    // A default-constructed source is accepted and acts like one that has no map.
    CFilePropModel noQueryer(records[2], true, {}, Records());
    EXPECT_TRUE(noQueryer.EventText(3).isEmpty());
}

TEST_F(FileProp, OkRules)
{
    struct Case {
        int record;        // index into records
        const char* name;
        bool ok;
        UINT id;           // 0: no message
        const char* stored;
    } cases[] = {
        {1, "   ", false, 62934, ""},
        {1, "1SBR", false, 62935, ""},
        {1, "../evil", false, 62935, ""},
        {1, "a b", false, 62935, ""},
        {1, "int_1", false, 62936, ""},          // another program's name in other letter case
        {1, "Main", false, 62936, ""},
        {1, "GVT", true, 0, "GVT"},              // table records are no programs
        {1, "sbr_1", true, 0, "sbr_1"},          // its own name
        {1, "  主程序_2 ", true, 0, "主程序_2"},
    };
    for (const Case& c : cases) {
        prompt->Clear();
        // A fresh model for each case, so that a refused name does not carry over into the next.
        CFilePropModel m(records[c.record], true, Map(), Records());
        m.m_strName = QString::fromUtf8(c.name);
        EXPECT_EQ(m.OnOK(), c.ok) << c.name;
        EXPECT_EQ(prompt->Ids(), c.id ? std::vector<UINT>{c.id} : std::vector<UINT>{}) << c.name;
        if (c.ok) {
            // Outer blanks are gone from the stored name, as in the last case, whereas the inner
            // blank of "a b" was refused.
            EXPECT_EQ(m.Result().strName, QString::fromUtf8(c.stored)) << c.name;
        }
    }
    // Not editable: OK does nothing.
    prompt->Clear();
    // An empty name would bring up message 62934 if the rules ran; the empty prompt shows that
    // they are not reached.
    CFilePropModel locked(records[1], false, Map(), Records());
    locked.m_strName = QString();
    EXPECT_FALSE(locked.OnOK());
    EXPECT_TRUE(prompt->Records().empty());
}

TEST_F(FileProp, InterruptRowOnlyForInterruptRoutines)
{
    CFilePropModel main(records[0], true, Map(), Records());
    EXPECT_FALSE(main.IsInterruptRoutine());
    // Non-zero only where the interrupt row is left out; the interrupt routine below gives 0.
    EXPECT_EQ(main.ShrinkBy(), 30);
    CFilePropModel routine(records[2], true, Map(), Records());
    EXPECT_TRUE(routine.IsInterruptRoutine());
    EXPECT_EQ(routine.ShrinkBy(), 0);
    routine.SetInterrupt(-1);
    routine.m_strAuthor = QStringLiteral("Li");
    routine.m_strDesc = QStringLiteral("desc");
    ASSERT_TRUE(routine.OnOK());
    const tagFileProp r = routine.Result();
    EXPECT_EQ(r.nNumber, -1);
    EXPECT_EQ(r.strAuthor, QStringLiteral("Li"));
    EXPECT_EQ(r.strDesc, QStringLiteral("desc"));
    // Result carries over what the dialog does not edit, so the caller can still find the record
    // by its id.
    EXPECT_EQ(r.nID, 3);
    // A subroutine's number is not an interrupt: it stays.
    CFilePropModel sub(records[1], true, Map(), Records());
    sub.SetInterrupt(0);
    EXPECT_EQ(sub.Result().nNumber, 5);
}

TEST_F(FileProp, InterruptListFreeAndAssigned)
{
    CIntListModel m(QStringLiteral("INT_1"), Map(), Records());
    m.m_nChosen = 3;
    // Init divides the map's 0, 3 and 5. INT_1 holds 3, so 0 and 5 are free, headed by -1 for "not
    // set". 5 stays free although SBR_1 has that number, because a subroutine's number is no
    // interrupt. INT_3's 9 is not in the map and shows up in neither list.
    m.Init();
    // The routine's own interrupt is assigned, not free; numbers outside the map are left out.
    EXPECT_EQ(Data(m.Rows(CIntListModel::emFree)), (std::vector<int>{-1, 0, 5}));
    ASSERT_EQ(m.Rows(CIntListModel::emAssigned).size(), 1);
    EXPECT_EQ(m.Rows(CIntListModel::emAssigned)[0].texts,
              (QStringList{QStringLiteral("INT_1"), QStringLiteral("3"), QStringLiteral("定时中断1")}));
    EXPECT_EQ(m.Rows(CIntListModel::emFree)[0].texts, (QStringList{QStringLiteral("-1"), QStringLiteral("未设置")}));
    EXPECT_EQ(m.Rows(CIntListModel::emFree)[2].texts, (QStringList{QStringLiteral("5"), QStringLiteral("高速计数")}));
    EXPECT_EQ(CIntListModel::Headers(CIntListModel::emAssigned),
              (QStringList{QStringLiteral("中断程序"), QStringLiteral("中断号"), QStringLiteral("中断事件")}));
    EXPECT_EQ(m.CurrentText(), QStringLiteral("3"));

    // Only the first column sorts, flipping the order each time.
    m.OnColumnClick(CIntListModel::emFree, 1);
    EXPECT_EQ(Data(m.Rows(CIntListModel::emFree)), (std::vector<int>{-1, 0, 5}));
    // Each list keeps its own direction: the free one turns round, the assigned one stays
    // ascending. -1 is sorted like any other number and moves to the end.
    m.OnColumnClick(CIntListModel::emFree, 0);
    EXPECT_FALSE(m.IsAscending(CIntListModel::emFree));
    EXPECT_TRUE(m.IsAscending(CIntListModel::emAssigned));
    EXPECT_EQ(Data(m.Rows(CIntListModel::emFree)), (std::vector<int>{5, 0, -1}));

    // Choosing "-1" un-assigns; no selected row chooses -1 as well.
    m.OnSelectFree(1);
    // The list now reads 5, 0, -1, so row 1 is interrupt 0 and row 2 is "not set".
    EXPECT_EQ(m.m_nChosen, 0);
    m.OnSelectFree(2);
    EXPECT_EQ(m.CurrentText(), QStringLiteral("-1"));
    // Picks 5 first, so that the -1 checked below can only come from the missing selection and not
    // from the choice before it.
    m.OnSelectFree(0);
    m.OnSelectFree(-1);
    EXPECT_EQ(m.m_nChosen, -1);
    // The text handed to OnOK decides, over the selection made before.
    m.OnOK(QStringLiteral("5"));
    EXPECT_EQ(m.m_nChosen, 5);

    // A model without interrupts: only "-1".
    hasMap = false;
    CIntListModel none(QStringLiteral("INT_1"), Map(), Records());
    none.Init();
    EXPECT_EQ(Data(none.Rows(CIntListModel::emFree)), std::vector<int>{-1});
    EXPECT_TRUE(none.Rows(CIntListModel::emAssigned).isEmpty());
}

TEST_F(FileProp, DialogKeepsOpenOnARefusedName)
{
    CFilePropDlg dlg(records[1], true);
    EXPECT_EQ(dlg.GetName(), QStringLiteral("SBR_1"));
    auto edits = dlg.findChildren<QLineEdit*>();
    ASSERT_FALSE(edits.isEmpty());
    // Relies on the name being the first line edit among the dialog's children; a field created
    // ahead of it would break this test.
    QLineEdit* name = edits[0];
    name->setText(QStringLiteral("9x"));
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62935});
    // A name pasted longer than a program name holds is refused as pasted, naming the field, and
    // a long description likewise; nothing is cut.
    prompt->Clear();
    // 4 + 21 = 25 characters, five more than a name may have. It goes through the clipboard
    // because a length limit on the field would cut a paste without a word.
    const QString longName = QStringLiteral("SBR_") + QString(21, u'x');
    QApplication::clipboard()->setText(longName);
    name->selectAll();
    name->paste();
    EXPECT_EQ(name->text(), longName);
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{IDS_NAME_TOO_LONG});
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("程序名称最多 20 个字符，输入的有 25 个，请重新输入"));
    auto* desc = dlg.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(desc);
    desc->setPlainText(QString(130, u'd'));
    EXPECT_EQ(desc->toPlainText().size(), 130);
    // The name is put right first, so the description, two characters over its 128, is the only
    // thing left to refuse.
    name->setText(QStringLiteral("SBR_9"));
    prompt->Clear();
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("程序说明最多 128 个字符，输入的有 130 个，请重新输入"));
    desc->setPlainText(QStringLiteral("d"));
    // Accepting trims the name in the field itself as well as in the result, so both are checked.
    name->setText(QStringLiteral(" SBR_9 "));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetName(), QStringLiteral("SBR_9"));
    EXPECT_EQ(name->text(), QStringLiteral("SBR_9"));
}
