// The pulse-output guide as installed: command 33019 lists it for an NX40 project, its wizard
// (driven through its widgets, as the plug-in's own classes are not this program's) writes the
// two subprograms, the main program calls them, the project compiles and nxsim runs the pulse
// output over the table to its end. A table over registers a program already writes is named
// with the program's line before it is taken; nothing is saved before the wizard is finished.
#include "editors/ld/instrguidedlg.h"
#include "editors/ld/tests/guidetestutil.h"
#include "platform/core/fileio.h"
#include "quillet/tests/projectfixture.h"
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

struct PulseGuide : quillettest::ProjectFixture, ::testing::WithParamInterface<int> {
    guidetest::CGuideInstallation install;
    void SetUp() override
    {
        language = DWORD(GetParam());
        ASSERT_TRUE(QFile::copy(g_TestBinPath(QStringLiteral("plugins/libferrik.so")),
                                install.Plugins() + QStringLiteral("/libferrik.so")));
        ProjectFixture::SetUp();
        g_SetProgramFolder(install.Folder());
    }
};

bool PressButton(QWidget& w, const char* name)
{
    auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
    if (!b || !b->isEnabled() || !b->isVisible())
        return false;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    return true;
}

// Types the value over the field's text, as the user does.
void TypeInto(QSpinBox* box, int value)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Tab);
}

// Every file of the folder and what it holds.
QMap<QString, QByteArray> FolderBytes(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray bytes;
        g_ReadWholeFile(path, bytes, 1 << 24);
        out.insert(path, bytes);
    }
    return out;
}

QString ReadText(const QString& path)
{
    QByteArray bytes;
    return g_ReadWholeFile(path, bytes, 1 << 20) ? QString::fromUtf8(bytes) : QString();
}

}  // namespace

TEST_P(PulseGuide, WritesTwoSubprogramsThatCompileAndRunInNxsim)
{
    const QString name = language == 1033 ? QStringLiteral("Envelope Output Wizard") : QStringLiteral("包络线输出向导");
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX40")));
    QStringList listed, dialogs;
    CScopedModalRunner runner([&](QDialog& d) {
        dialogs << QString::fromLatin1(d.metaObject()->className());
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        if (auto* select = qobject_cast<CInstructionDlg*>(&d)) {
            for (int i = 0; i < select->List()->count(); ++i)
                listed << select->List()->item(i)->text();
            select->List()->setCurrentRow(0);
            select->OnNext();
            return d.result();
        }
        if (dialogs.last() == QLatin1String("CPTOOutLineDefDlg")) {
            auto* speed = d.findChild<QSpinBox*>(QStringLiteral("9024"));
            auto* pulses = d.findChild<QSpinBox*>(QStringLiteral("9013"));
            EXPECT_TRUE(speed && pulses);
            if (!speed || !pulses)
                return int(QDialog::Rejected);
            for (auto [v, p] : {std::pair{10000, 5000}, std::pair{20000, 8000}}) {
                TypeInto(speed, v);
                TypeInto(pulses, p);
                EXPECT_TRUE(PressButton(d, "9009"));
            }
            EXPECT_TRUE(PressButton(d, "ok"));
            return d.result();
        }
        // The wizard: every page as proposed.
        for (int page = 0; page < 4; ++page)
            EXPECT_TRUE(PressButton(d, "next")) << page;
        return d.result();
    });
    (*prompt)->Answer(IDYES);  // generate, saving the project first
    frame->Router().Route(ID_TOOLS_INSTRUCTION_WIZARD);
    EXPECT_EQ(listed, QStringList{name});
    EXPECT_EQ(dialogs, QStringList({"CInstructionDlg", "CPTOWizardDlg", "CPTOOutLineDefDlg"}));
    EXPECT_EQ((*prompt)->Ids(), std::vector<UINT>{IDS_GENERATE_WIZARD_INSTRUCTION});
    EXPECT_FALSE(install.AnyLoaded());
    QApplication::processEvents();

    tagFileProp set, exe;
    ASSERT_TRUE(app->GetProjCenter()->FindFileByName(QStringLiteral("PLS_SET"), set));
    ASSERT_TRUE(app->GetProjCenter()->FindFileByName(QStringLiteral("PLS_EXE"), exe));
    const QString setText = ReadText(set.strPath);
    EXPECT_TRUE(setText.contains(QLatin1String("DMOV 20000 D3004")));
    EXPECT_TRUE(setText.contains(QLatin1String("MOV 1000 D3012")));
    EXPECT_TRUE(ReadText(exe.strPath).contains(QLatin1String("PLS 3000 2 Y0")));

    // The project was saved with its new programs: closed without saving, it opens with both.
    const QString project = app->GetProjCenter()->GetProjectPath();
    (*prompt)->Clear();
    (*prompt)->Answer(IDNO);  // if asked, the project is not saved
    ASSERT_TRUE(app->OnCloseProject());
    (*prompt)->Clear();
    ASSERT_TRUE(app->OpenProject(project));
    ASSERT_TRUE(app->GetProjCenter()->FindFileByName(QStringLiteral("PLS_SET"), set));
    ASSERT_TRUE(app->GetProjCenter()->FindFileByName(QStringLiteral("PLS_EXE"), exe));
    EXPECT_TRUE(ReadText(exe.strPath).contains(QLatin1String("PLS 3000 2 Y0")));
    frame->CloseAllDocuments();

    Write(Record(emFileIL, emPOUMain), {"LD SM0", "CALL \"PLS_SET\"", "LD SM0", "CALL \"PLS_EXE\"", "END"});
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.strName == QStringLiteral("SBR_1"))
            Write(f, {"LD SM0", "MOV K1 D200", "SRET"});
    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    for (const tagErrorMessage& m : Page())
        EXPECT_FALSE(m.strCode.startsWith(u'E')) << m.strText.toStdString();

    // 5000 pulses at 10 kHz and 8000 at 20 kHz: 0.9 s, 90 scans of 10 ms.
    QProcess sim;
    sim.start(g_TestBinDir() + QStringLiteral("/nxsim"), {"--model", "NX40", "--load", Release(""), "--run", "--sim-time",
                                                          "--scans", "150", "--print", "D3000:DINT,D3008:DINT,D3010,SM300"});
    ASSERT_TRUE(sim.waitForFinished(60000));
    const QStringList out = QString::fromLocal8Bit(sim.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(sim.exitCode(), 0) << out.join(u'|').toStdString();
    EXPECT_EQ(out, QStringList({"D3000:DINT=10000", "D3008:DINT=200000", "D3010=500", "SM300=1"}));
}

// SBR_1 writes D100. The table typed at D100 (one step: D100 to D108) is named with that line;
// No keeps the element page. Cancel then leaves every file of the project as it was: nothing was
// asked or saved before the wizard. Again, Yes takes D100 and the generation question comes
// after the last page.
TEST_P(PulseGuide, ATableOverRegistersTheProgramWritesIsNamedAndNothingIsSavedBeforeTheWizardEnds)
{
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX40")));
    bool written = false;
    for (const tagFileProp& f : app->GetProjCenter()->GetFileList())
        if (f.strName == QStringLiteral("SBR_1")) {
            Write(f, {"LD SM0", "MOV\t\tK1 D100", "SRET"});  // aligned as the editor saves it
            written = true;
        }
    ASSERT_TRUE(written);
    app->GetProjCenter()->SetModified(TRUE);  // a save now would write the project file
    const QString folder = app->GetProjCenter()->GetProjectFolder();
    const QMap<QString, QByteArray> before = FolderBytes(folder);

    bool finish = false;
    int pageAfterNo = -1;
    std::vector<UINT> askedBeforeWizard;
    bool filesBeforeWizard = false;
    CScopedModalRunner runner([&](QDialog& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        if (auto* select = qobject_cast<CInstructionDlg*>(&d)) {
            select->List()->setCurrentRow(0);
            select->OnNext();
            return d.result();
        }
        if (QLatin1String(d.metaObject()->className()) == QLatin1String("CPTOOutLineDefDlg")) {
            auto* speed = d.findChild<QSpinBox*>(QStringLiteral("9024"));
            auto* pulses = d.findChild<QSpinBox*>(QStringLiteral("9013"));
            EXPECT_TRUE(speed && pulses);
            if (!speed || !pulses)
                return int(QDialog::Rejected);
            TypeInto(speed, 10000);
            TypeInto(pulses, 5000);
            EXPECT_TRUE(PressButton(d, "9009"));
            EXPECT_TRUE(PressButton(d, "ok"));
            return d.result();
        }
        askedBeforeWizard = (*prompt)->Ids();
        filesBeforeWizard = FolderBytes(folder) == before;
        EXPECT_TRUE(PressButton(d, "next"));  // the speeds, then the outline editor
        auto* start = d.findChild<QLineEdit*>(QStringLiteral("9003"));
        EXPECT_TRUE(start);
        if (!start)
            return int(QDialog::Rejected);
        start->setFocus();
        start->selectAll();
        QTest::keyClicks(start, QStringLiteral("D100"));
        EXPECT_TRUE(PressButton(d, "next"));
        if (!finish) {
            pageAfterNo = d.findChild<QLineEdit*>(QStringLiteral("9003"))->isVisible() ? 1 : 0;
            EXPECT_TRUE(PressButton(d, "cancel"));
            return d.result();
        }
        for (int page = 2; page < 4; ++page)
            EXPECT_TRUE(PressButton(d, "next")) << page;
        return d.result();
    });
    (*prompt)->Answer(IDNO);   // the registers are written: not these
    (*prompt)->Answer(IDYES);  // leave the wizard
    frame->Router().Route(ID_TOOLS_INSTRUCTION_WIZARD);
    EXPECT_TRUE(askedBeforeWizard.empty()) << askedBeforeWizard.size() << " questions before the wizard";
    EXPECT_TRUE(filesBeforeWizard) << "the project was written before the wizard";
    const std::vector<CScriptedPrompt::Record> told = (*prompt)->Records();
    ASSERT_EQ(told.size(), 2u);
    const QString warning = told[0].text;
    for (const char* part : {"D100", "D108", "SBR_1(2): MOV K1 D100"})
        EXPECT_TRUE(warning.contains(QString::fromLatin1(part))) << part << " in " << warning.toStdString();
    EXPECT_TRUE(told[0].flags & MB_DEFBUTTON2) << "Enter at the warning would take the registers";
    EXPECT_EQ(pageAfterNo, 1) << "No keeps the element page";
    EXPECT_TRUE(FolderBytes(folder) == before) << "Cancel left the project as it was";
    tagFileProp set;
    EXPECT_FALSE(app->GetProjCenter()->FindFileByName(QStringLiteral("PLS_SET"), set));

    finish = true;
    (*prompt)->Clear();
    (*prompt)->Answer(IDYES);  // use D100 all the same
    (*prompt)->Answer(IDYES);  // generate, saving the project
    frame->Router().Route(ID_TOOLS_INSTRUCTION_WIZARD);
    const std::vector<UINT> ids = (*prompt)->Ids();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1], UINT(IDS_GENERATE_WIZARD_INSTRUCTION)) << "asked after the last page";
    ASSERT_TRUE(app->GetProjCenter()->FindFileByName(QStringLiteral("PLS_SET"), set));
    EXPECT_TRUE(ReadText(set.strPath).contains(QLatin1String(" D100"))) << ReadText(set.strPath).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, PulseGuide, ::testing::Values(2052, 1033));
