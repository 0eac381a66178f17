// Binding a project to its controller model: queryers, lazily made objects, rebinding.
#include "app/project/modelbinding.h"
#include "extlib/compiler/compiler.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"

#include <gtest/gtest.h>
#include "extlib/queryer/testing/stubhardware.h"
#include "platform/testing/testpaths.h"

namespace {

// The fakes all append to one list, so a test can compare which objects were released and in what
// order. They hold it by reference, so the log has to outlive them.
struct ReleaseLog {
    QStringList released;
};

// A model with D0-D999 and no R that logs its release.
class FakeHardware final : public testutil::CStubHardware {
public:
    // The element table lists only D, with 999 as its last number. Leaving R out is what gives the
    // database verifier factory an empty range in the tests below.
    FakeHardware(ReleaseLog& log, QString name) : CStubHardware({{"D", {999}}}, std::move(name)), m_log(log) { indexValid = false; }
    void Release() override
    {
        // The entry is written before the delete because both the model name and the log reference
        // are reached through this object.
        m_log.released << QStringLiteral("hw:") + GetModelName();
        delete this;
    }

private:
    ReleaseLog& m_log;
};

// Only the operand list has an answer here. The other queries return FALSE or 0, so a binding that
// came to rely on one of them would meet a refusal in these tests.
class FakeInstruction final : public IInstructionQueryer {
public:
    FakeInstruction(ReleaseLog& log, QString name) : m_log(log), m_name(std::move(name)) {}
    BOOL GetAllILOperand(QStringList& words) override
    {
        // The second word is the library path given to Bind, so the words show which model they
        // came from: after binding "A" the list is LD, A.
        words = {QStringLiteral("LD"), m_name};
        return TRUE;
    }
    BOOL QueryNodeList(const QString&, int, QStringList&, int, QList<WORD>&, int) override { return FALSE; }
    BOOL QueryInstructionList(const QString&, QStringList&, QStringList&) override { return FALSE; }
    BOOL GetFunctionCaption(const QString&, int, QString&) override { return FALSE; }
    BOOL GetInstructionInfo(tagInstructionInfo&) override { return FALSE; }
    BOOL GetInstructionComment(const QString&, QString&) override { return FALSE; }
    BOOL CheckInstruction(const QString&, int&) override { return FALSE; }
    BOOL GetOperandTypes(const QString&, QList<DWORD>&, QList<DWORD>&) override { return FALSE; }
    BOOL GetOperandTypesEx(const QString&, QList<DWORD>&, QList<DWORD>&, QList<DWORD>*) override { return FALSE; }
    BOOL GetOperandTexts(const QString&, QStringList&, QStringList&) override { return FALSE; }
    BOOL GetOperandFlags(const QString&, QList<DWORD>&) override { return FALSE; }
    BOOL GetOperandKnLimits(const QString&, int, int&, int&, DWORD&) override { return FALSE; }
    DWORD GetElemTypeCode(const QString&) override { return 0; }
    BOOL GetInstructionNames(QStringList&) override { return FALSE; }
    void Release() override
    {
        m_log.released << QStringLiteral("ins:") + m_name;
        delete this;
    }

private:
    ReleaseLog& m_log;
    QString m_name;
};

// Serves as both kinds of verifier. The name is the whole log entry, such as "il:A" or "db";
// unlike the queryers, Release adds no prefix.
class FakeVerifier final : public ICompileExecuter {
public:
    FakeVerifier(ReleaseLog& log, QString name) : m_log(log), m_name(std::move(name)) {}
    BOOL Verify(const QString&, tagCheckResult&, int, int) override { return TRUE; }
    void Release() override
    {
        m_log.released << m_name;
        delete this;
    }

private:
    ReleaseLog& m_log;
    QString m_name;
};

// A binding whose factories make fakes named after the library path; "bad" paths fail.
struct BindingFixture {
    // Declared before the binding, so it is destroyed after it: a fake released while the binding
    // goes away can still write its entry.
    ReleaseLog log;
    CModelBinding binding;
    // The counters differ on failure: ilMade rises only when a verifier is really made, while
    // keyMade rises on every read, including one that reports failure.
    int ilMade = 0, dbMade = 0, keyMade = 0;
    long dbArgs[4] = {};
    bool ilFails = false;
    QString keyText = QStringLiteral("<KEYWORDS><WORDS>LD MOV</WORDS></KEYWORDS>");
    bool keyUnreadable = false;

    // The factories capture this fixture's address, so it must stay where it was built: a copied
    // or moved fixture would hold callbacks that still point to the first one.
    BindingFixture()
    {
        binding.SetQueryerFactory([this](const QString& path, IHardwareQueryer*& hw, IInstructionQueryer*& ins) {
            // Refuses before anything is allocated, so a failed Bind leaves no half-made queryer
            // behind and adds nothing to the log.
            if (path.startsWith(QLatin1String("bad")))
                return FALSE;
            hw = new FakeHardware(log, path);
            ins = new FakeInstruction(log, path);
            return TRUE;
        });
        // The name is taken from the hardware queryer passed in, not from a captured path, so the
        // log entry also shows which model's queryer the binding handed over.
        binding.SetILVerifierFactory([this](IInstructionQueryer*, IHardwareQueryer* hw) -> ICompileExecuter* {
            if (ilFails)
                return nullptr;
            ++ilMade;
            return new FakeVerifier(log, QStringLiteral("il:") + hw->GetModelName());
        });
        binding.SetDBVerifierFactory([this](long a, long b, long c, long d) -> ICompileExecuter* {
            ++dbMade;
            dbArgs[0] = a, dbArgs[1] = b, dbArgs[2] = c, dbArgs[3] = d;
            return new FakeVerifier(log, QStringLiteral("db"));
        });
        binding.SetKeyWordReader([this](QString& text) {
            ++keyMade;
            // The text is filled in even when the read is reported as failed. A caller that looked
            // at the text and ignored the result would therefore be caught by the unreadable case.
            text = keyText;
            return !keyUnreadable;
        });
    }
};

TEST(ModelBinding, UnboundHandsOutNothing)
{
    BindingFixture f;
    EXPECT_FALSE(f.binding.IsBound());
    EXPECT_EQ(f.binding.GetHardwareQueryer(), nullptr);
    EXPECT_EQ(f.binding.GetInstructionQueryer(), nullptr);
    EXPECT_EQ(f.binding.GetILVerifier(), nullptr);
    EXPECT_EQ(f.binding.GetDBVerifier(), nullptr);
    EXPECT_EQ(f.binding.GetKeyWord(), nullptr);
    EXPECT_EQ(f.binding.GetCommLinkedQueryer(), nullptr);
    EXPECT_FALSE(f.binding.LoadILOperandWords());
    // One sum covers the three counters: an unbound binding must refuse without even calling a
    // factory or the keyword reader.
    EXPECT_EQ(f.ilMade + f.dbMade + f.keyMade, 0);
    f.binding.ReleaseModelQueryers();   // nothing to release
    EXPECT_TRUE(f.log.released.isEmpty());
}

TEST(ModelBinding, BindMakesQueryersAndTheRestOnFirstUse)
{
    BindingFixture f;
    ASSERT_TRUE(f.binding.Bind(QStringLiteral("A")));
    EXPECT_EQ(f.binding.GetHardwareFile(), QLatin1String("A"));
    ASSERT_NE(f.binding.GetHardwareQueryer(), nullptr);
    // Bind itself makes only the queryers. The count is still 0 here and becomes 1 with the first
    // request below, and a second request returns the same pointer.
    EXPECT_EQ(f.ilMade, 0);
    ICompileExecuter* il = f.binding.GetILVerifier();
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(f.binding.GetILVerifier(), il);
    EXPECT_EQ(f.ilMade, 1);
    ASSERT_NE(f.binding.GetDBVerifier(), nullptr);
    // D from the model; the model has no R: an empty range.
    EXPECT_EQ(f.dbArgs[1], 999);
    // The range runs from 0 to -1, which holds -1 - 0 + 1 = 0 elements. Passing 0 as the last
    // number instead would claim that R0 exists.
    EXPECT_EQ(f.dbArgs[2], 0);
    EXPECT_EQ(f.dbArgs[3], -1);
    ASSERT_NE(f.binding.GetKeyWord(), nullptr);
    // The list holds "MOV" and the question is "mov", so the lookup has to ignore case.
    EXPECT_TRUE(f.binding.GetKeyWord()->VeryfyKeyword(QStringLiteral("mov")));
    EXPECT_EQ(f.keyMade, 1);
    f.binding.GetKeyWord();
    EXPECT_EQ(f.keyMade, 1);
    ASSERT_TRUE(f.binding.LoadILOperandWords());
    EXPECT_EQ(f.binding.GetILOperandWords(), (QStringList{"LD", "A"}));
}

// A new model replaces the old one only after its queryers were obtained. Pointers handed out
// earlier therefore stay valid when Bind returns FALSE.
TEST(ModelBinding, FailedBindKeepsTheOldBinding)
{
    BindingFixture f;
    ASSERT_TRUE(f.binding.Bind(QStringLiteral("A")));
    IHardwareQueryer* hw = f.binding.GetHardwareQueryer();
    ICompileExecuter* il = f.binding.GetILVerifier();
    EXPECT_FALSE(f.binding.Bind(QStringLiteral("bad")));
    EXPECT_EQ(f.binding.GetHardwareQueryer(), hw);
    EXPECT_EQ(f.binding.GetILVerifier(), il);
    EXPECT_EQ(f.binding.GetHardwareFile(), QLatin1String("A"));
    // Equal pointers alone would not prove this, since a new object can land at a freed address.
    // The empty log shows that nothing was released.
    EXPECT_TRUE(f.log.released.isEmpty());
}

// Uses all the lazily made objects before rebinding, so that each has something to give up. The
// keyword list is no fake and leaves no log entry; its renewal shows only in keyMade.
TEST(ModelBinding, RebindReleasesWhatItReplaces)
{
    BindingFixture f;
    ASSERT_TRUE(f.binding.Bind(QStringLiteral("A")));
    f.binding.GetILVerifier();
    f.binding.GetDBVerifier();
    f.binding.GetKeyWord();
    ASSERT_TRUE(f.binding.Bind(QStringLiteral("B")));
    // The verifiers borrow the queryers, so they go first.
    EXPECT_EQ(f.log.released, (QStringList{"il:A", "db", "hw:A", "ins:A"}));
    EXPECT_EQ(f.binding.GetHardwareQueryer()->GetModelName(), QLatin1String("B"));
    // Made anew for the new model on next use.
    f.binding.GetILVerifier();
    f.binding.GetKeyWord();
    EXPECT_EQ(f.ilMade, 2);
    EXPECT_EQ(f.keyMade, 2);
    f.log.released.clear();
    f.binding.ReleaseModelQueryers();
    // There is no "db" entry this time: after the rebind nobody asked for the database verifier,
    // so none was made for B.
    EXPECT_EQ(f.log.released, (QStringList{"il:B", "hw:B", "ins:B"}));
    EXPECT_FALSE(f.binding.IsBound());
    EXPECT_EQ(f.binding.GetILVerifier(), nullptr);
}

// Three ways to fail must look alike to the caller: a null list, one message, and no further
// attempt until the next Bind.
TEST(ModelBinding, AKeywordListThatCannotBeLoadedIsReportedOncePerBinding)
{
    struct Case {
        const char* what;
        bool unreadable;
        const char* text;
    } cases[] = {
        {"resource unreadable", true, "<KEYWORDS><WORDS>LD</WORDS></KEYWORDS>"},
        {"malformed text", false, "<KEYWORDS><WORDS>LD</KEYWORDS>"},
        {"no word", false, "<KEYWORDS/>"},
    };
    for (const Case& c : cases) {
        BindingFixture f;
        // Made afresh for each case, so the record counts below start from zero.
        CScopedScriptedPrompt prompt;
        f.keyUnreadable = c.unreadable;
        f.keyText = QString::fromUtf8(c.text);
        // Binding succeeds although the keyword list is already bound to fail, because the list is
        // read only when first asked for.
        ASSERT_TRUE(f.binding.Bind(QStringLiteral("A")));
        EXPECT_EQ(f.binding.GetKeyWord(), nullptr) << c.what;
        ASSERT_EQ(prompt->Records().size(), 1u) << c.what;
        EXPECT_EQ(prompt->Records()[0].id, 63220u);
        // Every name the user types asks again: no second read, no second message.
        EXPECT_EQ(f.binding.GetKeyWord(), nullptr);
        EXPECT_EQ(f.keyMade, 1) << c.what;
        EXPECT_EQ(prompt->Records().size(), 1u) << c.what;
        // A new binding reads again and, once the text is sound, has its list.
        f.keyUnreadable = false;
        f.keyText = QStringLiteral("<KEYWORDS><WORDS>LD</WORDS></KEYWORDS>");
        // Binding again drops the remembered failure. The reader then runs a second time, which
        // takes keyMade from 1 to 2 while the message count stays at 1.
        ASSERT_TRUE(f.binding.Bind(QStringLiteral("B")));
        ASSERT_NE(f.binding.GetKeyWord(), nullptr) << c.what;
        EXPECT_EQ(f.keyMade, 2);
        EXPECT_EQ(prompt->Records().size(), 1u);
    }
}

// Unlike a failed keyword list, a failed verifier is not remembered: the next request calls the
// factory again, so a passing fault does not last as long as the binding.
TEST(ModelBinding, FailedVerifierCreationIsRetried)
{
    BindingFixture f;
    ASSERT_TRUE(f.binding.Bind(QStringLiteral("A")));
    f.ilFails = true;
    EXPECT_EQ(f.binding.GetILVerifier(), nullptr);
    f.ilFails = false;
    EXPECT_NE(f.binding.GetILVerifier(), nullptr);
    f.binding.ReleaseILVerifier();
    // The second release finds nothing to do. If the binding kept its pointer after the first, the
    // fake would be released after deleting itself.
    f.binding.ReleaseILVerifier();
    EXPECT_EQ(f.log.released.count(QStringLiteral("il:A")), 1);
}

// Runs against the real model libraries instead of fakes, so it also covers loading by path and
// the default factories.
TEST(ModelBinding, BindsTheInstalledModels)
{
    // The program folder is global and the configuration path is derived from it, so it is set
    // before any path is built and put back to empty at the end for later tests.
    g_SetProgramFolder(g_TestBinDir());
    {
        CModelBinding binding;
        const QString nx40 = g_fGetConfigPath() + QStringLiteral("/NX40.so");
        const QString nx20 = g_fGetConfigPath() + QStringLiteral("/NX20.so");
        ASSERT_TRUE(binding.Bind(nx40));
        int first = 0, last = 0, base = 0;
        ASSERT_TRUE(binding.GetHardwareQueryer()->GetElemRange(QStringLiteral("R"), 10, first, last, base));
        ASSERT_TRUE(binding.LoadILOperandWords());
        EXPECT_TRUE(binding.GetILOperandWords().contains(QLatin1String("MOV")));
        // A library that cannot be loaded must leave NX40 bound, as with the fakes; the stored
        // file name is checked to show it.
        EXPECT_FALSE(binding.Bind(g_fGetConfigPath() + QStringLiteral("/missing.so")));
        EXPECT_EQ(binding.GetHardwareFile(), nx40);
        ASSERT_TRUE(binding.Bind(nx20));
        // The same query succeeded for NX40 above, so the refusal comes from the model now bound
        // and not from the arguments.
        EXPECT_FALSE(binding.GetHardwareQueryer()->GetElemRange(QStringLiteral("R"), 10, first, last, base));
        EXPECT_EQ(CModelBinding::GetModelIdentifier(nx20), 50);
        EXPECT_EQ(CModelBinding::GetModelIdentifier(g_fGetConfigPath() + QStringLiteral("/missing.so")), 0);
        // The bare file name gives 0 although the same library answers 50 by its full path: the
        // configuration folder is not searched on the caller's behalf.
        EXPECT_EQ(CModelBinding::GetModelIdentifier(QStringLiteral("NX20.so")), 0);
    }
    g_SetProgramFolder(QString());
}

// The program's keyword list holds every instruction word of every model, so a variable can
// never be named like an instruction, whatever model the project is moved to.
TEST(ModelBinding, TheKeywordListHoldsEveryInstructionWordOfEveryModel)
{
    g_SetProgramFolder(g_TestBinDir());
    CScopedScriptedPrompt prompt;
    for (const char* model : {"NX20", "NX24", "NX40", "NX46", "NX60"}) {
        // A new binding per model makes the keyword list load anew each time. The list pointer
        // below belongs to this binding and must not be used beyond the loop body.
        CModelBinding binding;
        ASSERT_TRUE(binding.Bind(g_fGetConfigPath() + u'/' + QLatin1String(model) + QStringLiteral(".so"))) << model;
        const CKeyWord* list = binding.GetKeyWord();
        ASSERT_NE(list, nullptr) << model;
        ASSERT_TRUE(binding.LoadILOperandWords());
        for (const QString& word : binding.GetILOperandWords())
            EXPECT_TRUE(list->VeryfyKeyword(word)) << model << " " << word.toStdString();
    }
    // A keyword list that failed to load would have left a message here, so an empty record
    // confirms that all the loads were silent.
    EXPECT_TRUE(prompt->Records().empty());
    g_SetProgramFolder(QString());
}

} // namespace
