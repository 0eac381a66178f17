#pragma once
// A project whose CAN port is the master of a CANopen network, with nxsim as a process, and the
// device files a user brings in the user's EDS folder (taken away again after the test).
#include "config/canopen/network/canopendocs.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/edslibrary.h"
#include "platform/testing/testpaths.h"
#include "quillet/tests/projectfixture.h"
#include <QFile>
#include <initializer_list>

namespace quillettest {

struct CanopenProjectFixture : SimProjectFixture {
    // A new project of the model, its main program counting in D0, whose CAN port is the master
    // of an empty, configured network.
    void NewCanopenProject(const char* model)
    {
        ASSERT_TRUE(NewProjectIn(1, QString::fromLatin1(model)));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "END"});
        tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
        ASSERT_TRUE(info);
        tagCanopenPart part;
        ASSERT_TRUE(part.Read(info->m_canopen));
        part.network.m_byProtocol = 2;
        part.network.m_byConfigured = 1;
        part.byPortProtocol = 2;
        info->m_canopen = part.Write();
        app->GetDataManageCenter()->SetModified(TRUE);
    }
    // The test's EDS files in the user's EDS folder, as an import puts them there.
    void BringEds(std::initializer_list<const char*> names)
    {
        QDir().mkpath(g_EdsUserFolder());
        for (const char* name : names) {
            const QString to = g_EdsUserFolder() + QLatin1Char('/') + QLatin1String(name);
            QFile::remove(to);
            ASSERT_TRUE(QFile::copy(g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/eds/")) + QLatin1String(name), to));
            brought << to;
        }
    }
    // The network's document, opened as the project tree opens it.
    CCanopenDoc* NetworkDoc() { return qobject_cast<CCanopenDoc*>(app->OpenProjectFile(21100, emFileCANopen)); }
    void TearDown() override
    {
        for (const QString& f : brought)
            QFile::remove(f);
        SimProjectFixture::TearDown();
    }
    QStringList brought;
};

}  // namespace quillettest
