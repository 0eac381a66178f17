/*
 * Checks the core services one at a time: command routing, numbered texts, the registry, prompts,
 * archives, paths and files. Text tables are shared by the whole process, so the tests that
 * install some leave them empty again. Prompts go to a scripted service that hands out prepared
 * answers and records what was asked. File tests write in temporary folders of their own and only
 * read from system files. Many checks run over tables of cases and print the input that failed.
 */
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include "platform/core/commands.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/heldmessages.h"
#include "platform/core/filefolders.h"
#include "platform/core/registry.h"
#include "platform/core/countstring.h"
#include "platform/core/strings.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Commands, RouterOffersToChainInOrderAndDisablesUnhandled)
{
    CCmdTarget view, frame;
    int hits = 0;
    view.OnCommand(100, [&] { hits += 1; });
    frame.OnCommand(100, [&] { hits += 10; });
    frame.OnCommandRange(200, 210, [&](UINT id) { hits += int(id); });
    frame.OnUpdate(300, [](CCmdUI& ui) { ui.Enable(false); });
    CCommandRouter router;
    router.SetChain([&] { return std::vector<CCmdTarget*>{&view, nullptr, &frame}; });
    // Both targets handle 100, but only the view, which comes first, may run: 1, not 11. The range
    // handler then adds its id, 1 + 205 = 206. The null entry in the chain has to be passed over.
    EXPECT_TRUE(router.Route(100));
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(router.Route(205));
    EXPECT_EQ(hits, 206);
    EXPECT_FALSE(router.Route(999));

    // 100 and 205 are enabled because a target handles them. 300 has just an update handler, which
    // disables it, and 999 has no handler at all.
    struct Case { UINT id; bool enabled; } cases[] = {{100, true}, {205, true}, {300, false}, {999, false}};
    for (auto c : cases) {
        CCmdUI ui;
        ui.m_nID = c.id;
        router.Update(ui);
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
    }
}

TEST(Strings, TableParsesEscapesAndFallsBack)
{
    // Escapes are two characters in a table, hence the doubled backslashes. One line ends in \r\n,
    // whose \r must not reach the text, and "bad line" has no tab, so three entries remain.
    QByteArray data = "# comment\n100\t第一行\\n第二行\n101\ttab\\there\r\nbad line\n102\tback\\\\slash\n";
    QBuffer b(&data);
    b.open(QIODevice::ReadOnly);
    CStringTable zh;
    ASSERT_TRUE(zh.Load(b));
    EXPECT_EQ(zh.Count(), 3);
    EXPECT_EQ(zh.Get(100), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(zh.Get(101), QStringLiteral("tab\there"));
    EXPECT_EQ(zh.Get(102), QStringLiteral("back\\slash"));
    EXPECT_EQ(CStringTable::Unescape(CStringTable::Escape(zh.Get(100))), zh.Get(100));

    CStringTable en;
    en.Set(100, QStringLiteral("first"));
    // 101 is missing in the first table and comes from the second; 4242 is in neither and gives an
    // empty text.
    g_SetStringTables(en, zh);
    EXPECT_EQ(g_LoadString(100), QStringLiteral("first"));
    EXPECT_EQ(g_LoadString(101), QStringLiteral("tab\there"));
    EXPECT_EQ(g_LoadString(4242), QString());
    g_SetStringTables({}, {});
}

// A count of one reads in the singular where the English text has a plural behind the number;
// other counts, and texts without a plural there (Chinese), stay as written.
TEST(Strings, FormatCountTakesTheSingularForOne)
{
    struct Case { const char* text; qint64 count; const char* out; } cases[] = {
        {"Checking %s pasted lines…", 1, "Checking 1 pasted line…"},
        {"Checking %s pasted lines…", 2, "Checking 2 pasted lines…"},
        {"Checking %s elements on the clipboard…", 1, "Checking 1 element on the clipboard…"},
        {"Checking %s lines the undo changed…", 1, "Checking 1 line the undo changed…"},
        {"Placing %s elements in the ladder…", 0, "Placing 0 elements in the ladder…"},
        {"Placing %s bit elements", 1, "Placing 1 bit element"},
        {"正在检查粘贴的 %s 行…", 1, "正在检查粘贴的 1 行…"},
        {"%s items read", 1, "1 item read"},
    };
    // g_FormatCount takes a number, not a text, so each case is first installed as number 900. In
    // "bit elements" the plural is the second word behind the count, and a count of 0 keeps the
    // plural.
    for (const Case& c : cases) {
        CStringTable table;
        table.Set(900, QString::fromUtf8(c.text));
        g_SetStringTables(table, {});
        EXPECT_EQ(g_FormatCount(900, c.count), QString::fromUtf8(c.out)) << c.text << " " << c.count;
    }
    g_SetStringTables({}, {});
}

TEST(Strings, FormatTextReplacesCPlaceholders)
{
    struct Case { const char* fmt; QStringList args; const char* out; } cases[] = {
        {"该文件不可写入，无法保存：\n%s", {"/a/b"}, "该文件不可写入，无法保存：\n/a/b"},
        {"行: %4d, 列: %4d", {"3", "12"}, "行:    3, 列:   12"},
        {"扫描周期:%.2f ms", {"1.5"}, "扫描周期:1.50 ms"},
        {"100%% %d", {"5"}, "100% 5"},
        {"%s and %s", {"one"}, "one and %s"},
        {"0x%04X", {"171"}, "0x00AB"},
    };
    // In the last case 171 is AB in hexadecimal, padded to 00AB, and "0x" is plain text of the
    // format. "%%" uses up no argument, so the 5 goes to %d. One argument for two placeholders
    // leaves the second visible.
    for (auto& c : cases)
        EXPECT_EQ(g_FormatText(QString::fromUtf8(c.fmt), c.args), QString::fromUtf8(c.out)) << c.fmt;
}

TEST(Strings, PlainMenuTextDropsShortcutsMnemonicsAndEllipsis)
{
    const struct {
        const char* menu;
        const char* plain;
    } cases[] = {
        {"打印(&P)...", "打印"},
        {"编译(C)", "编译"},
        {"固件升级(W)", "固件升级"},
        {"&Compile\tCtrl+F7", "Compile"},
        {"Reset (O)", "Reset"},
        {"Export Global Variable Table(X)...", "Export Global Variable Table"},
        {"下载&FPGA", "下载FPGA"},
        {"Save && Close", "Save & Close"},
        {"工程(*.tprj)", "工程(*.tprj)"},
        {"PLC信息(&I)…", "PLC信息"},
        {"Step (S1) ready", "Step (S1) ready"},
        {"", ""},
    };
    // "(*.tprj)" and "(S1)" hold more than one character between the brackets, so neither is a
    // mnemonic and both stay.
    for (const auto& c : cases)
        EXPECT_EQ(g_PlainMenuText(QString::fromUtf8(c.menu)), QString::fromUtf8(c.plain)) << c.menu;
}

TEST(Strings, FieldMessageNamesTheFieldInTheLanguagesForm)
{
    // The language number is shared by the process, so it is kept here and set again at the end.
    // It has to be passed explicitly there, as 0 would leave 1033 in force.
    const int language = g_GetStringLanguage();
    g_SetStringTables({}, {}, 2052);
    EXPECT_EQ(g_FieldMessage(QString::fromUtf8("心跳周期(&H)："), QStringLiteral("1-5")), QString::fromUtf8("心跳周期：1-5"));
    // Blanks between two Chinese characters are padding and go; the blank in "SDO 超时" follows an
    // ASCII letter and stays.
    EXPECT_EQ(g_FieldMessage(QString::fromUtf8("站  号："), QStringLiteral("1-63")), QString::fromUtf8("站号：1-63"));
    EXPECT_EQ(g_FieldMessage(QString::fromUtf8("SDO 超时"), QStringLiteral("x")), QString::fromUtf8("SDO 超时：x"));
    g_SetStringTables({}, {}, 1033);
    EXPECT_EQ(g_FieldMessage(QStringLiteral(" Port 1: "), QStringLiteral("out of range")), QStringLiteral("Port 1: out of range"));
    EXPECT_EQ(g_FieldMessage(QString(), QStringLiteral("out of range")), QStringLiteral("out of range"));
    EXPECT_EQ(g_FieldMessage(QStringLiteral("Address(H)"), QStringLiteral("x")), QStringLiteral("Address(H): x"));
    EXPECT_EQ(g_FieldMessage(QStringLiteral("&Save && Close:"), QStringLiteral("x")), QStringLiteral("Save & Close: x"));
    g_SetStringTables({}, {}, language);
}

TEST(Registry, ValuesKeepTheirTypeAndKeysEnumerate)
{
    const QString k = CRegistry::WorkspaceKey();
    CRegistry::SetDword(CRegistry::SettingsKey(), "Language", 1033);
    CRegistry::SetString(k + "\\BCGToolbarParameters", "x", "1");
    CRegistry::SetString(k + "\\Pane-1", "y", "2");
    // The length is given because the bytes start with a zero, where a QByteArray built from a
    // plain C string would end.
    CRegistry::SetBinary(k, "Blob", QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(CRegistry::GetDword(CRegistry::SettingsKey(), "Language", 0), 1033u);
    EXPECT_EQ(CRegistry::GetString(CRegistry::SettingsKey(), "Language", "def"), "def");  // wrong type
    EXPECT_EQ(CRegistry::Query(CRegistry::SettingsKey(), "Language")->type, RegType::Dword);
    EXPECT_EQ(CRegistry::GetBinary(k, "Blob"), QByteArray("\x00\x01\xff", 3));
    auto subs = CRegistry::SubKeys(k);
    EXPECT_TRUE(subs.contains("BCGToolbarParameters"));
    EXPECT_TRUE(subs.contains("Pane-1"));
    CRegistry::DeleteKeyTree(k + "\\Pane-1");
    EXPECT_FALSE(CRegistry::SubKeys(k).contains("Pane-1"));
    // Both kinds of slash belong to the value's name here and must come back as written.
    CRegistry::SetString(k, "odd/name\\x", "v");
    EXPECT_TRUE(CRegistry::ValueNames(k).contains("odd/name\\x"));
    CRegistry::DeleteKeyTree(CRegistry::AppKey());
}

TEST(Prompt, ScriptedServiceRecordsAndAnswers)
{
    CScopedScriptedPrompt prompt;
    // One answer is prepared for two boxes: the first takes it, the second gets its default
    // button, the third of Yes, No and Cancel. The file prompt works alike: its second call finds
    // no path left and returns an empty one.
    prompt->Answer(IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("question"), MB_YESNOCANCEL, 61699), IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("again"), MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    prompt->AnswerFile("/tmp/x.tprj");
    EXPECT_EQ(g_PromptOpenFile("t", "*.tprj"), "/tmp/x.tprj");
    EXPECT_EQ(g_PromptOpenFile("t", "*.tprj"), QString());
    // A box shown without a number is listed as 0, and the file prompts are not listed here.
    ASSERT_EQ(prompt->Ids(), (std::vector<UINT>{61699, 0}));
    EXPECT_EQ(prompt->Records()[0].flags, UINT(MB_YESNOCANCEL));
}

// A file dialog opens where the user's work is, and then where the user went last; a folder
// that is gone gives way to its nearest parent, never to the folder the program runs in.
TEST(Prompt, FileDialogsStartWhereTheWorkIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("project") && QDir(dir.path()).mkpath("other"));
    const QString project = dir.filePath("project"), other = dir.filePath("other");
    // A bare or empty name starts in this folder, while an initial path with a folder of its own
    // wins. Asking for a start does not move the remembered folder: the save prompt below still
    // starts in project.
    g_RememberFileFolder(project);
    struct Case {
        QString initial, start;
    } cases[] = {
        {"Mon.csv", project + "/Mon.csv"},
        {"", project},
        {other + "/x.csv", other + "/x.csv"},
        {dir.filePath("gone/deeper/x.csv"), dir.filePath("x.csv")},
        {other, other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_FileDialogStart(c.initial), c.start) << c.initial.toStdString();

    CScopedScriptedPrompt prompt;
    // The accepted path makes other the remembered folder, which shows only in the next prompt.
    prompt->AnswerFile(other + "/Modbus.csv");
    EXPECT_EQ(g_PromptSaveFile("t", "*.csv", "csv", "Modbus.csv"), other + "/Modbus.csv");
    EXPECT_EQ(prompt->Records().back().initialPath, project + "/Modbus.csv");
    g_PromptOpenFile("t", "*.csv", "Mon.csv");  // cancelled: nothing new to remember
    EXPECT_EQ(prompt->Records().back().initialPath, other + "/Mon.csv") << "where the user went last";
    ASSERT_TRUE(QDir(other).removeRecursively());
    EXPECT_EQ(g_FileDialogStart("CfgData"), dir.filePath("CfgData")) << "a folder that is gone gives way to its parent";
}

// A box that only tells waits for the end of the held scope; one that asks is answered at once.
TEST(Prompt, HeldMessagesWaitForTheEndOfTheirScope)
{
    CScopedScriptedPrompt prompt;
    prompt->Answer(IDNO);
    {
        // The refusal returns IDOK at once though it is not yet shown, so the prepared IDNO is
        // left for the question. The end of the block shows the held boxes in the order they came,
        // after the question: 61699, 62828, 0.
        CHeldMessages held;
        EXPECT_EQ(AfxMessageBox(QStringLiteral("refused"), MB_OK | MB_ICONEXCLAMATION, 62828), IDOK);
        EXPECT_EQ(AfxMessageBox(QStringLiteral("sure?"), MB_YESNO, 61699), IDNO);
        AfxMessageBox(QStringLiteral("second"), MB_OK, 0);
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{61699});
    }
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{61699, 62828, 0}));
    AfxMessageBox(QStringLiteral("after"), MB_OK, 7);
    EXPECT_EQ(prompt->Ids().back(), 7u) << "the scripted service is back in place";
}

TEST(Prompt, DefaultButtons)
{
    // The MB_DEFBUTTON flags count a box's buttons in order; without one the first button is the
    // default.
    struct Case { UINT flags; int button; } cases[] = {
        {MB_OK, IDOK}, {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, {MB_YESNO, IDYES}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, {MB_RETRYCANCEL, IDRETRY}, {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    };
    for (auto c : cases)
        EXPECT_EQ(g_DefaultButton(c.flags), c.button) << c.flags;
}

TEST(Archive, RoundTripOfPrimitivesStringsAndCounts)
{
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        // The fixed sizes add up to 4 + 2 + 8 = 14 bytes, where the check below looks for the
        // short string. 300 characters do not fit a length of one byte, nor 70000 a count of 16
        // bits, so larger lengths and counts are covered too.
        ar << std::int32_t(-5) << std::uint16_t(0xBEEF) << 2.5 << QString("短") << QString(300, u'x');
        ar.WriteCount(7);
        ar.WriteCount(70000);
    }
    // The short string is FF FE FF, a length byte, then UTF-16LE.
    EXPECT_EQ(bytes.mid(14, 6), QByteArray("\xFF\xFE\xFF\x01\xED\x77", 6));
    CArchive in(bytes);
    std::int32_t i;
    std::uint16_t w;
    double d;
    QString s1, s2;
    in >> i >> w >> d >> s1 >> s2;
    EXPECT_EQ(i, -5);
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(s1, QString("短"));
    EXPECT_EQ(s2, QString(300, u'x'));
    EXPECT_EQ(in.ReadCount(), 7u);
    EXPECT_EQ(in.ReadCount(), 70000u);
    // Everything written has been read, so one more count has to throw instead of returning a
    // value.
    EXPECT_THROW(in.ReadCount(), CArchiveException);
}

TEST(Archive, ImpossibleLengthsThrowWithoutAllocating)
{
    // Sizes are passed explicitly, since the second array ends in a zero byte that a plain C
    // string would lose.
    const QByteArray cases[] = {
        QByteArray("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 9),  // 2 GiB characters announced
        QByteArray("\xFF\xFE\xFF\x05\x41\x00", 6),              // 5 characters, 1 present
        QByteArray("\xFF\xFE", 2),                              // cut inside the marker
    };
    for (const auto& c : cases) {
        CArchive in(c);
        QString s;
        EXPECT_THROW(in >> s, CArchiveException);
    }
}

TEST(Paths, BareNamesAndContainment)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("POUS");
    struct Case { const char* name; bool bare; } cases[] = {
        {"MAIN.LD", true}, {"../x", false}, {"a/b", false}, {"a\\b", false}, {"..", false}, {"", false}, {"c:x", false},
    };
    for (auto c : cases)
        EXPECT_EQ(g_IsBareName(c.name), c.bare) << c.name;
    const QString pous = g_JoinPath(dir.path(), "\\POUS");
    EXPECT_TRUE(QDir(pous).exists());
    // MAIN.LD does not exist yet: a name is resolved without its file being there.
    EXPECT_EQ(g_ResolveInside(pous, "MAIN.LD"), pous + "/MAIN.LD");
    EXPECT_TRUE(g_ResolveInside(pous, "..").isEmpty());
    // By its text escape/x lies inside the folder, but the link leads out of it, so the check has
    // to follow links.
    QFile::link(QDir::tempPath(), pous + "/escape");
    EXPECT_FALSE(g_IsPathInside(pous + "/escape/x", pous));
    QFile f(pous + "/Main.Ld");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The name comes back as it is spelled on disk, not as it was asked for.
    EXPECT_EQ(g_FindFileNoCase(pous, "MAIN.LD"), pous + "/Main.Ld");
}

TEST(FileIO, AtomicWriteKeepsTheOldFileWhenTheDiskFills)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.bin");
    ASSERT_TRUE(g_WriteFileAtomic(path, QByteArray("old contents")));
    QByteArray back;
    ASSERT_TRUE(g_ReadWholeFile(path, back, 1024));
    EXPECT_EQ(back, QByteArray("old contents"));
    EXPECT_FALSE(g_ReadWholeFile(path, back, 4));  // over the cap
    tagFileStamp seen;
    // The file has 12 bytes and the cap is 4: the read fails, yet the stamp is filled in. For a
    // missing file the stamp is back at its default, so a caller can tell the two failures apart.
    EXPECT_FALSE(g_ReadWholeFile(path, back, 4, &seen));
    EXPECT_EQ(seen.size, 12) << "the caller learns the file was too large, not unreadable";
    ASSERT_TRUE(g_ReadWholeFile(path, back, 1024, &seen));
    EXPECT_EQ(seen.mtimeNs / 1000000, QFileInfo(path).lastModified().toMSecsSinceEpoch());
    EXPECT_FALSE(g_ReadWholeFile(dir.filePath("missing"), back, 1024, &seen));
    EXPECT_EQ(seen, tagFileStamp{});
    EXPECT_FALSE(g_ReadWholeFile(dir.path(), back, 1024, &seen));
    EXPECT_EQ(seen.size, -1) << "a folder is no regular file";
    EXPECT_FALSE(g_WriteFileAtomic(dir.filePath("no/such/folder/x"), QByteArray("x")));

    // A file-size limit makes writes beyond a few bytes fail, as a full disk does.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // Passing the limit raises SIGXFSZ, which by default ends the process; when it is ignored, the
    // write returns an error instead. Only the soft limit is lowered, since an ordinary process
    // cannot raise a lowered hard limit again. Limit and handler are restored before the checks,
    // so that the test's own output is not limited.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = {16, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &tiny);
    const bool written = g_WriteFileAtomic(path, QByteArray(64 * 1024, 'n'));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    ASSERT_TRUE(g_ReadWholeFile(path, back, 1024));
    EXPECT_EQ(back, QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";
}

TEST(FileIO, AtomicWriteStaysInTheFolderOfThePath)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), out = dir.filePath("out");
    QDir().mkpath(in);
    QDir().mkpath(out);
    QFile victim(out + "/victim");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("precious");
    victim.close();
    QByteArray back;

    // A link out of the folder, one to nothing outside yet, one that loops: refused.
    QFile::link(out + "/victim", in + "/linked");
    QFile::link(out + "/created", in + "/dangling");
    QFile::link(in + "/loop2", in + "/loop1");
    QFile::link(in + "/loop1", in + "/loop2");
    for (const char* name : {"linked", "dangling", "loop1"})
        EXPECT_FALSE(g_WriteFileAtomic(in + "/" + name, "x")) << name;
    ASSERT_TRUE(g_ReadWholeFile(out + "/victim", back, 64));
    EXPECT_EQ(back, QByteArray("precious"));
    // A refused write must not create the target of the dangling link either.
    EXPECT_FALSE(QFileInfo::exists(out + "/created"));
    EXPECT_FALSE(g_IsPathInside(in + "/dangling", in));

    // A link to a file of the same folder is written through and stays a link.
    ASSERT_TRUE(g_WriteFileAtomic(in + "/real", "old"));
    QFile::link(in + "/real", in + "/alias");
    // The data has to land in real: renaming a temporary file over alias itself would replace the
    // link and leave real with its old content.
    ASSERT_TRUE(g_WriteFileAtomic(in + "/alias", "new"));
    ASSERT_TRUE(g_ReadWholeFile(in + "/real", back, 64));
    EXPECT_EQ(back, QByteArray("new"));
    EXPECT_TRUE(QFileInfo(in + "/alias").isSymLink());

    // Not a regular file: a FIFO is not replaced, a folder not touched.
    ASSERT_EQ(::mkfifo(QFile::encodeName(in + "/fifo").constData(), 0600), 0);
    EXPECT_FALSE(g_WriteFileAtomic(in + "/fifo", "x"));
    EXPECT_FALSE(QFileInfo(in + "/fifo").isFile());
    EXPECT_FALSE(g_WriteFileAtomic(in, "x"));
}

TEST(FileIO, ReadingCountsTheBytesNotTheReportedSize)
{
    QByteArray out;
    EXPECT_FALSE(g_ReadWholeFile("/dev/zero", out, 1024));  // a device, endless
    // A regular file that reports size 0 and has content.
    EXPECT_FALSE(g_ReadWholeFile("/proc/self/maps", out, 16));
    // The content is longer than 16 bytes while the reported size is 0, so a cap compared with the
    // reported size would let it pass. After the failure no partial content is handed out.
    EXPECT_TRUE(out.isEmpty());
    ASSERT_TRUE(g_ReadWholeFile("/proc/self/maps", out, 16 * 1024 * 1024));
    EXPECT_GT(out.size(), 16);
}
