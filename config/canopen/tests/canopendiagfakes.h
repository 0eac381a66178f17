#pragma once
// The diagnostic link as the register client sees it, for the tests of the bus monitor and of
// the SDO debugging dialog.
#include "config/canopen/diag/canopendiagclient.h"

#include <QString>
#include <QStringList>

namespace {

// The link as the client sees it: every call recorded, answers given by the test.
struct FakeDiagLink : ICanDiagLink {
    void QueryReachable() override { calls << QStringLiteral("reachable?"); }
    void WriteWatchList(const QStringList& names) override
    {
        calls << QStringLiteral("watch");
        watch = names;
    }
    void RequestValues() override { calls << QStringLiteral("read"); }
    void WriteRegister(const QString& name, std::uint16_t word) override { calls << name + u'=' + QString::number(word); }
    void ClearWatch() override { calls << QStringLiteral("clear"); }
    QStringList calls;
    QStringList watch;
};

}  // namespace
