// The serial link's hold on its port: one link at a time, in this program or another; the
// cause of a failed opening as the refusal names it.
#include "extlib/tavrin/link.h"
#include <QTemporaryFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {
struct Pty {
    int master = -1, slave = -1;
    QString path;
    Pty()
    {
        char name[128] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        for (int fd : {slave, master})
            if (fd >= 0)
                ::close(fd);
    }
};
}  // namespace

TEST(SerialLink, APortIsHeldByOneLinkAtATimeAndFreeOnceClosed)
{
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    CSerialLink first(pty.path, 19200, 8, 1, 0), second(pty.path, 9600, 8, 1, 2);
    ASSERT_TRUE(first.Open(100));
    EXPECT_FALSE(second.Open(100));
    EXPECT_EQ(second.OpenError(), EBUSY);
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    ASSERT_TRUE(second.Open(100)) << "the closed link left the port free";
    EXPECT_EQ(second.OpenError(), 0);
    {
        // A link that goes away gives the port up as well.
        CSerialLink third(pty.path, 19200, 8, 1, 0);
        second.Close();
        ASSERT_TRUE(third.Open(100));
    }
    EXPECT_TRUE(first.Open(100));
}

TEST(SerialLink, AFailedOpeningKeepsItsCause)
{
    QTemporaryFile plain;
    ASSERT_TRUE(plain.open());
    struct Case {
        QString device;
        int error;
    } cases[] = {{QStringLiteral("/dev/pts/no-such-terminal"), ENOENT}, {plain.fileName(), ENOTTY}};
    for (const Case& c : cases) {
        CSerialLink link(c.device, 19200, 8, 1, 0);
        EXPECT_FALSE(link.Open(100)) << c.device.toStdString();
        EXPECT_EQ(link.OpenError(), c.error) << c.device.toStdString();
    }
}
