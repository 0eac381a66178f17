// The instruction-guide host: which installed libraries it offers (read from their metadata,
// never loaded), a run of the test guide into program files and records, the refusals that
// leave the project as it was, the regeneration of a protected positioning-guide program, the
// reader of such programs and the selection dialog.
#include "app/project/projcenter.h"
#include "app/tests/projtestutil.h"
#include "editors/ld/guidereader.h"
#include "editors/ld/instrguide.h"
#include "editors/ld/instrguidedlg.h"
#include "editors/ld/tests/guidetestutil.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/ildata.h"
#include "platform/core/archive.h"
#include "platform/testing/pluginlife.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QResource>
#include <QTest>
#include <climits>

using guidetest::CGuideInstallation;

namespace {

struct Guides : projtest::Fixture {
    CGuideInstallation install;
    std::unique_ptr<projtest::TestApp> app;

    void SetUp() override
    {
        projtest::Fixture::SetUp();
        g_SetProgramFolder(install.Folder());
        nextModel = QStringLiteral("NX40");
        nextEditor = 1;
    }
    void TearDown() override
    {
        app.reset();
        g_SetProgramFolder(QString());
        projtest::Fixture::TearDown();
    }
    // A new IL project on the model (each in a folder of its own).
    void Open(const QString& model)
    {
        app.reset();
        app = std::make_unique<projtest::TestApp>(this);
        nextModel = model;
        nextName = model + QString::number(++projects);
        ASSERT_TRUE(app->NewProject(0, QString(), 0));
        prompt->Clear();
    }
    static void UseLanguage(int language)
    {
        CStringTable zh;
        zh.Load(QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/2052.tsv"))));
        g_SetStringTables(zh, zh, language);
    }
    int projects = 0;
    CBuildInstruction Host() const
    {
        CBuildInstruction host(*app);
        host.m_strFolder = install.Plugins();
        return host;
    }
    QStringList Names()
    {
        QStringList names;
        Host().FindDllFiles(names);
        names.sort();
        return names;
    }
    CProjCenter& Proj() { return *app->GetProjCenter(); }
    QString Pous() { return Proj().GetProjectFolder() + QStringLiteral("/POUS"); }
    QStringList PousFiles() { return QDir(Pous()).entryList(QDir::Files, QDir::Name); }
    tagFileProp Record(const QString& name)
    {
        tagFileProp f;
        Proj().FindFileByName(name, f);
        return f;
    }
    static QStringList Lines(const QString& path)
    {
        QByteArray plain;
        QString verifier;
        if (!CCrypter::DecryptProg(path, plain, verifier))
            return {};
        CILData data;
        CArchive ar(plain);
        data.Serialize(ar);
        return data.GetLines();
    }
};

// Answers the test guide's dialog: the script edited by the function (null: as the guide has
// it), the dialog's text kept in received.
struct CGuideAnswer {
    std::function<void(QString& script)> edit;
    bool accept = true;
    QString received;
    CScopedModalRunner runner{[this](QDialog& dlg) {
        received = guidetest::Received(dlg);
        QPlainTextEdit* script = guidetest::Script(dlg);
        if (!script)
            return int(QDialog::Rejected);
        QString text = script->toPlainText();
        if (edit)
            edit(text);
        script->setPlainText(text);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    }};
};

}  // namespace

TEST_F(Guides, OfferedAreTheGuidesWhoseMetadataFitsTheModelAndNoLibraryIsLoadedToFindThem)
{
    ASSERT_TRUE(install.Install(QStringLiteral("testguide"), QStringLiteral("libTestGuide.SO")));  // letter case of the file
    for (const char* name : {"wexol", "lettercase", "newapi", "misnamed", "pulseonly", "plain"})
        ASSERT_TRUE(install.Install(QString::fromLatin1(name))) << name;
    const struct {
        const char* model;
        int language;
        QStringList names;
    } rows[] = {
        // The pulse-only guide (kind 4) serves the models whose SupportedGuide has that bit.
        // A guide whose internal name is not its file's name is listed by its internal name.
        {"NX40", 2052, {"OtherName", "Wexol", "测试向导", "脉冲向导"}},
        {"NX46", 2052, {"OtherName", "Wexol", "测试向导", "脉冲向导"}},
        {"NX20", 2052, {"OtherName", "Wexol", "测试向导"}},
        // English names where the metadata has them, the internal name otherwise.
        {"NX40", 1033, {"OtherName", "PulseOnly", "Test Wizard", "Wexol"}},
        {"NX24", 1033, {"OtherName", "Test Wizard", "Wexol"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.model);
        UseLanguage(r.language);
        Open(QString::fromLatin1(r.model));
        EXPECT_EQ(Names(), r.names);
    }
    // Lower-case "instruction guide", a later interface version (3) and a library without metadata are no
    // guides; nothing was loaded to find out. The misnamed guide runs from the file it was found in.
    EXPECT_FALSE(install.AnyLoaded());
    QString misnamed;
    for (const tagGuideEntry& e : Host().FindGuides())
        if (e.strInternalName == QLatin1String("OtherName"))
            misnamed = e.strPath;
    EXPECT_TRUE(misnamed.endsWith(QStringLiteral("libmisnamed.so"))) << misnamed.toStdString();
    // One file examined alone.
    QStringList one;
    EXPECT_EQ(Host().CheckGuideDll(QStringLiteral("libwexol.so"), one), 1);
    EXPECT_EQ(Host().CheckGuideDll(QStringLiteral("liblettercase.so"), one), 1);
    EXPECT_EQ(Host().CheckGuideDll(QStringLiteral("../libwexol.so"), one), 1);
    EXPECT_EQ(one, QStringList{"Wexol"});
}

TEST_F(Guides, TheTestGuideWritesTwoSubroutinesAndAnInterruptRoutineWithTheirRecords)
{
    ASSERT_TRUE(install.Install(QStringLiteral("testguide")));
    Open(QStringLiteral("NX40"));
    const int records = Proj().GetFileList().size();
    CGuideAnswer answer;
    ASSERT_TRUE(Host().RunGuide(QStringLiteral("测试向导")));
    // What the guide was handed: the project's model, ranges, files and language.
    EXPECT_TRUE(answer.received.startsWith(QStringLiteral("model=NX40 id=80 language=2052 D=0-7999 M=0-")))
        << answer.received.toStdString();
    EXPECT_TRUE(answer.received.contains(QStringLiteral("files=MAIN,"))) << answer.received.toStdString();
    EXPECT_EQ(Proj().GetFileList().size(), records + 3);
    const struct {
        const char* name;
        int kind;
        QStringList lines;
    } programs[] = {
        {"GUIDE_SET", emPOUSubroutine, {"// step table", "LD SM0", "MOV K100 D100", "SRET"}},
        {"GUIDE_RUN", emPOUSubroutine, {"LD M0", "MOV K5 D102", "SRET"}},
        {"GUIDE_INT", emPOUInterrupt, {"LD SM0", "MOV K1 D101", "IRET"}},
    };
    QSet<int> numbers;
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const tagFileProp f = Record(QString::fromLatin1(p.name));
        EXPECT_EQ(f.nType, emFileIL);
        EXPECT_EQ(f.nKind, p.kind);
        EXPECT_EQ(f.strPath, Pous() + u'/' + QString::fromLatin1(p.name) + QStringLiteral(".IL"));
        EXPECT_EQ(Lines(f.strPath), p.lines);
        if (p.kind == emPOUSubroutine)
            numbers.insert(f.nNumber);
    }
    // New subroutines take free numbers of the low range (the project has SBR_1 at 0).
    EXPECT_EQ(numbers, (QSet<int>{1, 2}));
    EXPECT_FALSE(install.AnyLoaded()) << "the guide is unloaded after its run";
}

TEST_F(Guides, AGuideThatLeavesATypeRegisteredStaysLoaded)
{
    // A guide that registered a meta type of its own image: unloading it would leave the
    // registry pointing into unmapped code, so the host keeps it; the registry stays usable.
    ASSERT_TRUE(install.Install(QStringLiteral("testguide")));
    Open(QStringLiteral("NX40"));
    CGuideAnswer answer;
    answer.edit = [](QString& script) { script.prepend(QStringLiteral("REGISTER\n")); };
    ASSERT_TRUE(Host().RunGuide(QStringLiteral("测试向导")));
    EXPECT_TRUE(Record(QStringLiteral("GUIDE_SET")).strPath.endsWith(QLatin1String("GUIDE_SET.IL")));
    EXPECT_TRUE(install.IsLoaded(QStringLiteral("libtestguide.so")));
    EXPECT_GT(pluginlife::UseEveryMetaType(), 0);
    EXPECT_TRUE(QMetaType::fromName("tagScriptGuideOwnType").isValid());
}

TEST_F(Guides, RefusedResultsAndFailedSavesLeaveTheProjectAsItWas)
{
    ASSERT_TRUE(install.Install(QStringLiteral("testguide")));
    Open(QStringLiteral("NX40"));
    const struct {
        const char* what;
        std::function<void(QString&)> edit;
        bool accept;
        int answer;  // to the guide's question, 0: none
        std::function<void(const QString& pous)> prepare;
        UINT id;  // message shown (0: none, 1: a text of its own)
    } rows[] = {
        {"cancelled wizard", nullptr, false, 0, nullptr, 0},
        {"guide's own question answered No", [](QString& s) { s.prepend(QStringLiteral("?Go on\n")); }, true, IDNO, nullptr, 0},
        {"name with a parent folder",
         [](QString& s) { s.replace(QStringLiteral("SUB GUIDE_RUN"), QStringLiteral("SUB ../GUIDE_RUN")); }, true, 0, nullptr, 1},
        {"name with a separator", [](QString& s) { s.replace(QStringLiteral("INT GUIDE_INT"), QStringLiteral("INT A/B")); }, true,
         0, nullptr, 1},
        {"name of an existing program",
         [](QString& s) { s.replace(QStringLiteral("SUB GUIDE_RUN"), QStringLiteral("SUB main")); }, true, 0, nullptr, 1},
        {"one name twice", [](QString& s) { s.replace(QStringLiteral("INT GUIDE_INT"), QStringLiteral("INT guide_set")); }, true,
         0, nullptr, 1},
        {"empty program", [](QString& s) { s.append(QStringLiteral("\nSUB EMPTY")); }, true, 0, nullptr, 1},
        {"line the verifier refuses", [](QString& s) { s.replace(QStringLiteral("MOV K5 D102"), QStringLiteral("MOV K5")); },
         true, 0, nullptr, 1},
        {"instruction out of place", [](QString& s) { s.replace(QStringLiteral("MOV K5 D102"), QStringLiteral("IRET")); }, true,
         0, nullptr, 1},
        // The second file cannot be written: the first one written goes again.
        {"save failure", nullptr, true, 0, [](const QString& pous) { QDir(pous).mkdir(QStringLiteral("GUIDE_SET.IL")); },
         IDS_SAVE_PROGRAM_FAILED},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.prepare)
            r.prepare(Pous());
        const QList<tagFileProp> before = Proj().GetFileList();
        const QStringList files = PousFiles();
        prompt->Clear();
        if (r.answer)
            prompt->Answer(r.answer);
        CGuideAnswer answer;
        answer.edit = r.edit;
        answer.accept = r.accept;
        EXPECT_FALSE(Host().RunGuide(QStringLiteral("TestGuide")));
        EXPECT_EQ(Proj().GetFileList(), before);
        EXPECT_EQ(PousFiles(), files);
        std::vector<UINT> ids;
        for (const auto& rec : prompt->Records())
            if (rec.text != QStringLiteral("Go on"))
                ids.push_back(rec.id);
        const std::vector<UINT> expected = r.id == 0 ? std::vector<UINT>{} : std::vector<UINT>{r.id == 1 ? 0u : r.id};
        EXPECT_EQ(ids, expected);
        QDir(Pous()).rmdir(QStringLiteral("GUIDE_SET.IL"));
    }
    EXPECT_FALSE(install.AnyLoaded());
}

TEST_F(Guides, ThePositioningGuideNumbersFrom257AndRegeneratesItsProtectedProgramOnlyWithThePassword)
{
    ASSERT_TRUE(install.Install(QStringLiteral("wexol")));
    Open(QStringLiteral("NX40"));
    {
        CGuideAnswer answer;
        ASSERT_TRUE(Host().RunGuide(QStringLiteral("Wexol")));
    }
    tagFileProp f = Record(QStringLiteral("POSITION"));
    ASSERT_EQ(f.nNumber, 257);
    ASSERT_TRUE(CCrypter::EncryptFileW(f.strPath, QStringLiteral("k7-secret")));
    f.bProtected = TRUE;
    Proj().UpdateFile(&f, FALSE);
    const QByteArray protectedBytes = projtest::ReadAll(f.strPath);

    // Cancelled, then a wrong password: nothing read, nothing written.
    passwords = {QStringLiteral("\x01"), QStringLiteral("wrong")};
    for (UINT expected : {0u, UINT(IDS_PASSWORD_INCORRECT)}) {
        CGuideAnswer answer;
        prompt->Clear();
        EXPECT_FALSE(Host().ModifyGuide(f.strName, f.strPath, f.nID));
        EXPECT_TRUE(answer.received.isEmpty());
        EXPECT_EQ(prompt->Ids(), expected ? std::vector<UINT>{expected} : std::vector<UINT>{});
        EXPECT_EQ(projtest::ReadAll(f.strPath), protectedBytes);
    }
    // A path that is not the record's is refused.
    EXPECT_FALSE(Host().ModifyGuide(f.strName, Proj().GetProjectPath(), f.nID));

    passwords = {QStringLiteral("k7-secret")};
    CGuideAnswer answer;
    const int records = Proj().GetFileList().size();
    ASSERT_TRUE(Host().ModifyGuide(f.strName, f.strPath, f.nID));
    // The guide was handed its program as read back: MOV 35 D102 → register 100, 3 and 5; the
    // step's pairs (35, 0), (1, 2) before LIN; LD M20; the LIN line's outputs.
    EXPECT_EQ(answer.received.toStdString(),
              "name=POSITION register=100 relay=20 source=3,5 motion=0,1,2,3 steps=1:1 0 65538 0 0 0 0 0 0;");
    EXPECT_EQ(Proj().GetFileList().size(), records);
    EXPECT_EQ(Record(QStringLiteral("POSITION")), f) << "record kept: name, number, path";
    int flag = 0, match = 0;
    ASSERT_TRUE(CCrypter::IsCrypted(f.strPath, CCrypter::nFieldOffset, flag));
    EXPECT_TRUE(flag) << "written back protected";
    ASSERT_TRUE(CCrypter::VerifyPSW(f.strPath, QStringLiteral("k7-secret"), CCrypter::nHeaderLen, match));
    EXPECT_TRUE(match);
    EXPECT_EQ(Lines(f.strPath), (QStringList{"LD M30", "MOV 47 D202", "MOV 0 D203", "LIN D202 Y0 Y1 Y2 Y3", "SRET"}));
    EXPECT_FALSE(install.AnyLoaded());
}

TEST_F(Guides, TheCommandAsksSavesAndRunsTheChosenGuideWithinTheSubroutineLimit)
{
    ASSERT_TRUE(install.Install(QStringLiteral("testguide")));
    ASSERT_TRUE(install.Install(QStringLiteral("wexol")));
    Open(QStringLiteral("NX40"));
    QString choice;
    QStringList listed;
    // The selection dialog answers through the same runner: pick the entry, then "下一步".
    CScopedModalRunner runner([&](QDialog& dlg) {
        if (auto* select = qobject_cast<CInstructionDlg*>(&dlg)) {
            listed.clear();
            for (int i = 0; i < select->List()->count(); ++i)
                listed << select->List()->item(i)->text();
            const auto items = select->List()->findItems(choice, Qt::MatchExactly);
            select->List()->setCurrentItem(items.isEmpty() ? nullptr : items.front());
            select->OnNext();
            return dlg.result();
        }
        return int(QDialog::Accepted);  // the guide's own dialog, as it is
    });
    // "下一步" without a choice keeps the dialog (62722); the runner then ends it unchosen.
    EXPECT_EQ(Host().OnInstructionGuide(), 1);
    EXPECT_EQ(listed, (QStringList{"Wexol", "测试向导"}));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_SELECT_WIZARD});

    // No to 62721: nothing happens.
    choice = QStringLiteral("测试向导");
    prompt->Clear();
    prompt->Answer(IDNO);
    const int records = Proj().GetFileList().size();
    EXPECT_EQ(Host().OnInstructionGuide(), 1);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_GENERATE_WIZARD_INSTRUCTION});
    EXPECT_EQ(Proj().GetFileList().size(), records);

    // One subroutine short of the limit: the test guide (needs 2) is refused, the positioning
    // guide (needs 1) runs.
    int subs = 0, ints = 0, maxSubs = 0, maxInts = 0;
    app->GetProgramCounts(subs, ints, maxSubs, maxInts);
    ASSERT_EQ(maxSubs, 64);
    for (; subs < maxSubs - 1; ++subs)
        Proj().CreateFileRecord(emFileIL, emPOUSubroutine);
    Proj().SetModified(FALSE);
    prompt->Clear();
    EXPECT_EQ(Host().OnInstructionGuide(), 0);
    ASSERT_EQ(prompt->Ids(), std::vector<UINT>{IDS_WIZARD_NEEDS_SUBROUTINES});
    EXPECT_EQ(prompt->Records().front().text, g_FormatString(IDS_WIZARD_NEEDS_SUBROUTINES, {"2", "64"}));
    choice = QStringLiteral("Wexol");
    prompt->Clear();
    prompt->Answer(IDYES);
    EXPECT_EQ(Host().OnInstructionGuide(), 1);
    EXPECT_EQ(Record(QStringLiteral("POSITION")).nNumber, 257);
    EXPECT_FALSE(Proj().IsOwnModified()) << "saved before the run, and after it with the new program listed";
}

// ---- The reader of positioning-guide programs

TEST(GuideReader, ParseTable)
{
    struct Row {
        const char* what;
        QStringList lines;
        std::function<void(const tagWexolGuideData&)> check;
    };
    const Row rows[] = {
        {"first MOV",
         {"LD M7", "MOV 35 D102 // speed", "MOV 0 D103", "LIN D102 Y0 Y1 Y2 Y3"},
         [](const tagWexolGuideData& d) {
             EXPECT_EQ(d.nFirstRegister, 100);
             EXPECT_EQ(d.nSourceTens, 3);
             EXPECT_EQ(d.nSourceUnits, 5);
             EXPECT_EQ(d.nRelay, 7);
             ASSERT_EQ(d.mapSteps.size(), 1);
             EXPECT_EQ(d.mapSteps[1].nValue[0], 0) << "index 0 takes the low half only";
         }},
        {"pairs of a step",
         {"MOV 1 D10", "MOV 2 D11", "MOV 0 D12", "MOV 300 D13", "MOV 1 D14", "MOV 5 D15", "CW Y4 Y5 Y6 Y7"},
         [](const tagWexolGuideData& d) {
             ASSERT_EQ(d.mapSteps.size(), 1);
             const tagWexolStepData& s = d.mapSteps[1];
             EXPECT_EQ(s.nKind, 2);
             EXPECT_EQ(s.nValue[0], 2);
             EXPECT_EQ(s.nValue[1], 300);
             EXPECT_EQ(s.nValue[2], 65541);
             EXPECT_EQ(d.nMotion[0], 4);
             EXPECT_EQ(d.nMotion[3], 7);
         }},
        {"nine pairs",
         {"MOV 0 D0", "MOV 10 D0", "MOV 0 D0", "MOV 11 D0", "MOV 0 D0", "MOV 12 D0", "MOV 0 D0", "MOV 13 D0", "MOV 0 D0",
          "MOV 14 D0", "MOV 0 D0", "MOV 15 D0", "MOV 0 D0", "MOV 16 D0", "MOV 0 D0", "MOV 17 D0", "MOV 0 D0", "MOV 18 D0",
          "CCW Y0"},
         [](const tagWexolGuideData& d) {
             const tagWexolStepData& s = d.mapSteps[1];
             EXPECT_EQ(s.nKind, 3);
             for (int i = 0; i < 8; ++i)
                 EXPECT_EQ(s.nValue[i], 10 + i);
         }},
        {"motion numbers",
         {"MOV 1 D0", "LIN Y0 Y1 Y2 Y3 Y4 // five outputs", "MOV 1 D0", "LIN D100"},
         [](const tagWexolGuideData& d) {
             // The last motion line sets only the numbers it has pieces for: "LIN", "D100" → 0, 0.
             EXPECT_EQ((std::vector<int>{d.nMotion[0], d.nMotion[1], d.nMotion[2], d.nMotion[3]}),
                       (std::vector<int>{0, 0, 2, 3}));
             EXPECT_EQ(d.mapSteps.size(), 2);
         }},
        {"LD of an M relay", {"LD X0", "LD M20", "LD M30"}, [](const tagWexolGuideData& d) { EXPECT_EQ(d.nRelay, 20); }},
        {"DMOV counts as MOV",
         {"DMOV 10 D200"},
         [](const tagWexolGuideData& d) {
             EXPECT_EQ(d.nSourceTens, 0);
             EXPECT_EQ(d.nFirstRegister, -2);
         }},
        // Motion lines without an open step close nothing: every step is stored once.
        {"motion without a step",
         {"LIN Y0", "MOV 1 D0", "MOV 2 D0", "LIN Y1", "CW Y2", "MOV 3 D0", "LIN Y3"},
         [](const tagWexolGuideData& d) {
             ASSERT_EQ(d.mapSteps.keys(), (QList<int>{1, 2}));
             EXPECT_EQ(d.mapSteps[1].nKind, 1);
             EXPECT_EQ(d.mapSteps[2].nKind, 1);
             EXPECT_EQ(d.nMotion[0], 3);
         }},
        {"no guide lines", {"LD X0", "OUT Y0"}, [](const tagWexolGuideData& d) { EXPECT_TRUE(d.mapSteps.isEmpty()); }},
        {"huge numbers stay in range",
         {"MOV 99999999999 D99999999999"},
         [](const tagWexolGuideData& d) { EXPECT_EQ(d.nFirstRegister, INT_MAX - 2); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CILData program;
        for (const QString& l : r.lines)
            program.AddNewLine(l);
        const tagWexolGuideData d = CReadIL::ParseGuideProgram(program, QStringLiteral("P"));
        EXPECT_EQ(d.strName, QStringLiteral("P"));
        r.check(d);
    }
}

TEST(GuideReader, FilesThatCannotBeReadAndAnEmptyProgram)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("G.IL")), empty = dir.filePath(QStringLiteral("E.IL"));
    projtest::WriteAll(garbage, QByteArray("\x06\x00PGPROJ junk", 14));
    projtest::WriteAll(empty, {});
    CReadIL reader;
    EXPECT_FALSE(reader.ReadILFile(dir.filePath(QStringLiteral("missing.IL")), QStringLiteral("M")));
    EXPECT_FALSE(reader.ReadILFile(garbage, QStringLiteral("G")));
    EXPECT_TRUE(reader.ReadILFile(empty, QStringLiteral("E")));
    EXPECT_EQ(reader.TakeGuideData(), nullptr);
}

// ---- The selection dialog

TEST(InstructionDlg, ListsSortedNamesTheChoiceAndRefusesNextWithoutOne)
{
    projtest::LoadStrings();
    CScopedScriptedPrompt prompt;
    CInstructionDlgModel m;
    m.SetWizardList({QStringLiteral("Wexol"), QStringLiteral("Alpha"), QStringLiteral("测试向导")});
    EXPECT_EQ(m.Names(), (QStringList{"Alpha", "Wexol", "测试向导"}));
    EXPECT_EQ(m.SelectionText(1), QStringLiteral("选中的是Wexol指令向导"));
    EXPECT_TRUE(m.SelectionText(-1).isEmpty());
    EXPECT_FALSE(m.OnNext(-1));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_SELECT_WIZARD});
    EXPECT_TRUE(m.GetSelectedWizard().isEmpty());
    EXPECT_TRUE(m.OnNext(2));
    EXPECT_EQ(m.GetSelectedWizard(), QStringLiteral("测试向导"));
    g_SetStringTables({}, {});
}

// The dialog shown with the keyboard in its list, as it opens: no guide is chosen, so Enter says
// 62722 and the dialog stays; Down chooses the first guide, which Enter then runs.
TEST(InstructionDlg, OpensWithNoGuideChosenAndEnterAsksForOne)
{
    projtest::LoadStrings();
    CScopedScriptedPrompt prompt;
    CInstructionDlg dlg;
    dlg.SetWizardList({QStringLiteral("Wexol"), QStringLiteral("测试向导")});
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    ASSERT_EQ(QApplication::focusWidget(), dlg.List()) << "the keys start in the list";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{IDS_SELECT_WIZARD});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.GetSelectedWizard().isEmpty());
    QTest::keyClick(dlg.List(), Qt::Key_Down);
    QTest::keyClick(dlg.List(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.GetSelectedWizard(), QStringLiteral("Wexol"));
    g_SetStringTables({}, {});
}

// Pictures of the selection dialog (written when QUILLET_SCREENSHOT_DIR is set; run once more
// with QT_SCALE_FACTOR=2 for the pictures at 200 %).
class GuidePictures : public ::testing::TestWithParam<int> {};

TEST_P(GuidePictures, SelectionDialog)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("QUILLET_SCREENSHOT_DIR"));
    if (folder.isEmpty()) {
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    }
    const int language = GetParam();
    if (language == 1033) {
        ASSERT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
        g_SetStringLanguage(QStringLiteral("quillet"), language);
    } else {
        projtest::LoadStrings();
    }
    CInstructionDlg dlg;
    dlg.SetWizardList(language == 1033 ? QStringList{"Pulse Output Wizard", "Wexol"} : QStringList{"脉冲输出向导", "Wexol"});
    dlg.List()->setCurrentRow(0);
    dlg.show();
    QApplication::processEvents();
    const QString suffix = (language == 1033 ? QStringLiteral("-en") : QStringLiteral("-zh")) +
                           (qgetenv("QT_SCALE_FACTOR") == "2" ? QStringLiteral("-200") : QString());
    EXPECT_TRUE(dlg.grab().save(folder + QStringLiteral("/guide-host") + suffix + QStringLiteral(".png")));
    g_SetStringTables({}, {});
}

INSTANTIATE_TEST_SUITE_P(Languages, GuidePictures, ::testing::Values(2052, 1033));
