#include "extlib/fieldbus/ethercatcfg.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(EtherCATRecord, RoundTripAndMalformedForms)
{
    tagEtherCATCfg cfg;
    cfg.master = QByteArray("master");
    cfg.slaves = {{"S1", QByteArray(3, 'x')}};
    tagEtherCATAxis a;
    a.nNumber = 7;
    a.strName = "Z";
    cfg.axes = {a};
    cfg.groups = {tagEtherCATAxisGroup()};
    const QByteArray stored = cfg.Write();
    tagEtherCATCfg back;
    ASSERT_TRUE(back.Read(stored));
    EXPECT_EQ(back, cfg);
    EXPECT_EQ(back.groups[0].fMaxJerk, 500.0f);
    EXPECT_FALSE(back.Read(stored.left(stored.size() - 3)));
    EXPECT_TRUE(back.slaves.empty());
    QByteArray many = stored;
    many[4 + 2 + 4 + 6] = char(65);   // slave count above 64
    EXPECT_FALSE(back.Read(many));
    EXPECT_TRUE(back.Read(QByteArray()));
}

}  // namespace

namespace {

// Slaves A-D; axes 0-3 bound to slaves 0-3, axis 4 unbound, axis 5 of another kind on slave 2.
tagEtherCATCfg FourSlaves()
{
    tagEtherCATCfg cfg;
    for (const char* name : {"A", "B", "C", "D"})
        cfg.slaves.push_back({QString::fromLatin1(name), {}});
    for (int i = 0; i < 6; ++i) {
        tagEtherCATAxis a;
        a.nNumber = std::uint16_t(i);
        if (i < 4 || i == 5)
            a.nSlave = std::uint16_t(i < 4 ? i : 2);
        a.nKind = i == 5 ? 2 : 0;
        a.objects.fill(i);
        cfg.axes.push_back(a);
    }
    return cfg;
}

QString Names(const tagEtherCATCfg& cfg)
{
    QString s;
    for (const auto& slave : cfg.slaves)
        s += slave.strName;
    return s;
}

// The axes' slave indices, '-' for an unbound axis.
QString Bindings(const tagEtherCATCfg& cfg)
{
    QString s;
    for (const auto& a : cfg.axes)
        s += a.nSlave == tagEtherCATAxis::nNoSlave ? QChar(u'-') : QChar(u'0' + a.nSlave);
    return s;
}

TEST(EtherCATRecord, SlaveOperationsKeepTheAxesOnTheirSlaves)
{
    const struct {
        const char* what;
        std::function<bool(tagEtherCATCfg&)> op;
        bool applies;
        const char* names;
        const char* bindings;
    } rows[] = {
        {"delete 1", [](auto& c) { return c.DeleteSlave(1); }, true, "ACD", "0-12-2"},
        {"delete last", [](auto& c) { return c.DeleteSlave(3); }, true, "ABC", "012--2"},
        {"delete missing", [](auto& c) { return c.DeleteSlave(4); }, false, "ABCD", "0123-2"},
        {"move 0 down", [](auto& c) { return c.MoveSlave(0, 1); }, true, "BACD", "1023-2"},
        {"move 3 up", [](auto& c) { return c.MoveSlave(3, 2); }, true, "ABDC", "0132-2"},
        {"move 0 to 3", [](auto& c) { return c.MoveSlave(0, 3); }, true, "BCDA", "3012-2"},
        {"move 3 to 0", [](auto& c) { return c.MoveSlave(3, 0); }, true, "DABC", "1230-2"},
        {"move past the end", [](auto& c) { return c.MoveSlave(3, 4); }, false, "ABCD", "0123-2"},
        {"paste 2", [](auto& c) { return c.PasteSlave(2); }, true, "ABCDC", "0123-2"},
        {"delete all", [](auto& c) { c.DeleteAllSlaves(); return true; }, true, "", "-----2"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        tagEtherCATCfg cfg = FourSlaves();
        EXPECT_EQ(r.op(cfg), r.applies);
        EXPECT_EQ(Names(cfg), QString::fromLatin1(r.names));
        EXPECT_EQ(Bindings(cfg), QString::fromLatin1(r.bindings));
    }
    // An unbound axis loses its objects; the others keep theirs.
    tagEtherCATCfg cfg = FourSlaves();
    cfg.DeleteSlave(1);
    EXPECT_EQ(cfg.axes[1].objects[0], -1);
    EXPECT_EQ(cfg.axes[2].objects[0], 2);
    // A full list takes no paste.
    cfg.slaves.resize(tagEtherCATCfg::nMaxSlaves);
    EXPECT_FALSE(cfg.PasteSlave(0));
}

TEST(EtherCATRecord, AxisAndGroupOperations)
{
    tagEtherCATCfg cfg;
    for (int n : {0, 1, 3})
        ASSERT_EQ(cfg.AddAxis(), n == 3 ? 2 : n) << "lowest free number";
    cfg.axes.erase(cfg.axes.begin() + 2);   // axes 0, 1
    tagEtherCATAxis& feed = *cfg.FindAxis(1);
    feed.strName = QStringLiteral("Feed");
    feed.nSlave = 4;
    feed.nBinding = 7;
    feed.objects.fill(9);
    const int copy = cfg.PasteAxis(1);
    ASSERT_EQ(copy, 2);
    const tagEtherCATAxis& pasted = *cfg.FindAxis(copy);
    EXPECT_TRUE(pasted.strName.isEmpty());
    EXPECT_EQ(pasted.nSlave, tagEtherCATAxis::nNoSlave);
    EXPECT_EQ(pasted.objects[0], -1);
    EXPECT_EQ(pasted.nBinding, 7) << "the binding byte is copied as it is";
    EXPECT_EQ(cfg.PasteAxis(9), -1) << "no such axis";

    // Groups: members by number + 65536; a pasted group keeps them.
    ASSERT_EQ(cfg.AddGroup(), 0);
    cfg.groups[0].members = {65536 + 1, 65536 + 2};
    ASSERT_EQ(cfg.PasteGroup(0), 1);
    EXPECT_EQ(cfg.FindGroup(1)->members, cfg.groups[0].members);
    // A groupable axis leaves every group; another kind's number stays.
    cfg.FindAxis(2)->nKind = 2;
    EXPECT_TRUE(cfg.DeleteAxis(2));
    EXPECT_EQ(cfg.groups[1].members[1], 65536u + 2);
    EXPECT_TRUE(cfg.DeleteAxis(1));
    EXPECT_EQ(cfg.groups[0].members[0], 0u);
    EXPECT_EQ(cfg.groups[1].members[0], 0u);
    EXPECT_FALSE(cfg.DeleteAxis(1));
    cfg.groups[0].members[3] = 65536;
    cfg.DeleteAllAxes();
    EXPECT_TRUE(cfg.axes.empty());
    for (const auto& g : cfg.groups)
        for (auto m : g.members)
            EXPECT_EQ(m, 0u);
    // Full lists.
    while (cfg.AddGroup() >= 0) {
    }
    EXPECT_EQ(cfg.groups.size(), size_t(tagEtherCATCfg::nMaxGroups));
    EXPECT_EQ(cfg.PasteGroup(0), -1);
    EXPECT_TRUE(cfg.DeleteGroup(3));
    EXPECT_FALSE(cfg.DeleteGroup(3));
    EXPECT_EQ(cfg.AddGroup(), 3);
    while (cfg.AddAxis() >= 0) {
    }
    EXPECT_EQ(cfg.axes.size(), size_t(tagEtherCATCfg::nMaxAxes));
}

}  // namespace
