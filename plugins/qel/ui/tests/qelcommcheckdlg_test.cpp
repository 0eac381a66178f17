// The communication check dialog: the layouts of the modes, a check shown in the window, and its
// pictures (with QUILLET_SCREENSHOT_DIR set they are written there, for docs/screenshots; run
// once more with QT_SCALE_FACTOR=2).
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/core/strings.h"
#include "plugins/qel/core/qelpack.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/ui/qelcommcheckdlg.h"
#include <QFile>
#include <QCursor>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <thread>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace qel;

namespace {

// A running controller on a MODBUS master port (address 1) with Qel modules at stations 2 and 3.
class StubLink : public IQelCheckLink {
public:
    // What the upload returns. With anything but 1 no file is written, so a fresh stub fails this
    // step until a test sets 1.
    long upload = 3;
    // Remembers the station of the last request, because the reply in ExtendReceive depends on it.
    int station = 0;
    std::atomic<bool> gate{true};  // the check waits here until it opens
    long GetModelCode(std::uint16_t* code) override
    {
        // Polls instead of blocking. The gate is atomic because a test opens it from another
        // thread than the one waiting here.
        while (!gate)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        *code = 90;
        return 1;
    }
    long GetRunState(int* s) override
    {
        *s = 1;
        return 1;
    }
    long UploadSystemBlock(const QString& path) override
    {
        if (upload != 1)
            return upload;
        // Builds a real system block image, so that the check has to decode the port settings
        // itself: port 1 is a MODBUS master with address 1.
        tagSysBlockInfo info;
        sysblockports::SetProtocol(info, 1, emPortModbus);
        tagPortParam p;
        p.SetFormat(0x02);
        p.SetFlags(tagPortParam::nModbusMark | tagPortParam::emModbusMaster);
        p.SetWord(tagPortParam::nStation, 1);
        sysblockports::SetBlock(info, 1, emPortModbus, p);
        CRawImage raw(ucode::emSSC);
        raw.m_nModel = 90;
        raw.m_body = info.GetDownloadImage();
        QFile f(path);
        // Reports success only if the file could be opened and bytes were written to it.
        return f.open(QIODevice::WriteOnly) && f.write(raw.Encode()) > 0 ? 1 : 3;
    }
    bool ReadSpecialBits(int, int, QVector<bool>&) override { return false; }
    long ExtendSend(std::uint8_t* frame, int, int) override
    {
        // The third byte of the request is taken as the station number.
        station = frame[2];
        return 1;
    }
    long ExtendReceive(std::uint8_t* buf, int) override
    {
        // Every other station fails, which stands for an address where nothing is connected.
        if (station != 2 && station != 3)
            return 3;
        const std::uint16_t id = station == 2 ? kQel04Id : kQel08Id;
        // A MODBUS reply to function 3: station, function, a count of 2 data bytes, then the id
        // with its high byte first. No checksum is added.
        const std::uint8_t a[5] = {std::uint8_t(station), 3, 2, std::uint8_t(id >> 8), std::uint8_t(id)};
        std::copy(a, a + 5, buf);
        return 1;
    }
    bool WriteWords(int, const QVector<std::int16_t>&) override { return false; }
    bool WriteBits(int, const QVector<bool>&) override { return false; }
    bool ReadWords(int, int, QVector<std::int16_t>&) override { return false; }
    bool ReadBits(int, int, QVector<bool>&) override { return false; }
};

void UseLanguage(int language)
{
    g_SetStringTables(CStringTable(), CStringTable(), language);
}

// Grabs the window in every run, so the painting is tested even when no directory is set and
// nothing is saved. In English at double scale, "qel-commcheck" becomes
// "qel-commcheck-en-200.png".
void Shoot(QWidget& w, const QString& name, int language)
{
    w.show();
    // Lets the pending show and layout events run before the picture is taken.
    QApplication::processEvents();
    const QPixmap pm = w.grab();
    EXPECT_FALSE(pm.isNull());
    const QString out = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (out.isEmpty())
        return;
    const QString suffix = QString(language == 1033 ? "-en" : "-zh") + (pm.devicePixelRatio() > 1.5 ? "-200" : "");
    pm.save(out + "/" + name + suffix + ".png");
}

}  // namespace

TEST(QelCommCheckDlg, LayoutsOfTheModes)
{
    UseLanguage(1033);
    StubLink link;
    CQelCommCheckDlg dlg(
        link, [](std::uint16_t) { return QStringLiteral("NX46"); }, QelMode::Modbus);
    auto* list = dlg.findChild<QTreeWidget*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->topLevelItemCount(), 9);
    EXPECT_EQ(list->headerItem()->text(1), "Module type");
    EXPECT_EQ(list->topLevelItem(8)->text(0), "Station9");
    const auto radios = dlg.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    // isHidden tells an explicitly hidden button from one that is invisible merely because the
    // dialog was never shown.
    EXPECT_TRUE(radios[2]->isHidden());
    // A real click is needed, since setChecked would not emit the idClicked signal that changes
    // the mode.
    radios[1]->click();
    EXPECT_EQ(dlg.Mode(), QelMode::NN);
    EXPECT_EQ(list->topLevelItemCount(), 7);
    EXPECT_EQ(list->headerItem()->text(1), "Status");

    CQelCommCheckDlg ext(
        link, [](std::uint16_t) { return QStringLiteral("NX46"); }, QelMode::Extension);
    EXPECT_EQ(ext.findChild<QTreeWidget*>()->columnCount(), 1);
    // The stub's upload still fails here, yet the expected text reports normal communication: this
    // mode's result does not depend on the upload.
    ext.RunCheck();
    EXPECT_EQ(ext.findChild<QPlainTextEdit*>()->toPlainText(), "PLC communication: normal\nPLC type:NX46\n\n");
}

TEST(QelCommCheckDlg, CheckShownInBothLanguages)
{
    for (int language : {2052, 1033}) {
        UseLanguage(language);
        StubLink link;
        CQelCommCheckDlg dlg(
            link, [](std::uint16_t) { return QStringLiteral("NX46"); }, QelMode::Modbus);
        dlg.RunCheck();
        const QString text = dlg.findChild<QPlainTextEdit*>()->toPlainText();
        // The string table holds CR LF line ends, so the expected text is converted just as the
        // dialog converts its own.
        EXPECT_EQ(text, QString(g_QelString(57700) + g_QelString(57702)).replace("\r\n", "\n")) << language;
        EXPECT_FALSE(text.contains('\r'));
        Shoot(dlg, "qel-commcheck-failed", language);
        // A check that got through: the settings and the stations.
        link.upload = 1;
        CQelCommCheckDlg ok(
            link, [](std::uint16_t) { return QStringLiteral("NX46"); }, QelMode::Modbus);
        ok.RunCheck();
        const auto* list = ok.findChild<QTreeWidget*>();
        // Station 1 is the controller's own address from the uploaded block. Stations 2 and 3
        // answer with their module ids, and station 4 gives no answer.
        EXPECT_EQ(list->topLevelItem(0)->text(1), "PLC");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "Qel04");
        EXPECT_EQ(list->topLevelItem(2)->text(1), "Qel08");
        EXPECT_EQ(list->topLevelItem(3)->text(1), g_QelString(57694));
        EXPECT_TRUE(ok.findChild<QPlainTextEdit*>()->toPlainText().contains("9600"));
        Shoot(ok, "qel-commcheck", language);
    }
}

TEST(QelCommCheckDlg, TheWindowShowsItIsBusyWhileTheCheckRuns)
{
    UseLanguage(1033);
    StubLink link;
    // Closed before the run, so the check stays in GetModelCode until the timer below has looked
    // at the window.
    link.gate = false;
    CQelCommCheckDlg dlg(
        link, [](std::uint16_t) { return QStringLiteral("NX46"); }, QelMode::Modbus);
    dlg.show();
    // Seen from the window's own thread while the check waits on the link.
    bool seen = false;
    // The timer fires only when events are handled, which first happens inside RunCheck. If the
    // window were blocked there, the gate would never open and the test would hang.
    QTimer::singleShot(0, &dlg, [&] {
        seen = dlg.IsChecking() && !dlg.CheckButton()->isEnabled() && dlg.PlcText() == g_QelString(57900) &&
               QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        dlg.reject();  // refused while the link is in use
        // Opened last, so that the check cannot finish before the busy state is sampled and reject
        // is tried.
        link.gate = true;
    });
    dlg.RunCheck();
    EXPECT_TRUE(seen);
    // Still visible, so the reject during the check had no effect.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsChecking());
    EXPECT_TRUE(dlg.CheckButton()->isEnabled());
    // A null override cursor shows that the set and restore calls were balanced.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dlg.PlcText(), g_QelString(57672));
}
