#pragma once
// The main window started against nxsim as a process, for the tests of the controller dialogs and
// the operating commands: the report keys of the communication page and the password roads.
#include "frametestutil.h"
#include "simprocess.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/commreport.h"
#include "mainframe/plcmodels.h"

namespace frametest {

struct PlcFixture : FrameFixture {
    CSimProcess sim;
    void SetUp() override
    {
        FrameFixture::SetUp();
        g_ClearRememberedPasswords();
        ASSERT_NO_FATAL_FAILURE(StartApp());
        ASSERT_TRUE(sim.Start({QStringLiteral("--inverter"), QStringLiteral("2,210,7,22,380,40,0xC008,17,0,0")}));
        CErrorCenter::Instance()->ClearAllMessage();
    }
    void TearDown() override
    {
        CCommunicater::Destroy();
        sim.Stop();
        g_ClearRememberedPasswords();
        FrameFixture::TearDown();
    }
    // Report keys of the communication page, oldest first; a line without a key by its text.
    QStringList Keys() const
    {
        QStringList keys;
        for (int i = 0; i < CErrorCenter::Instance()->GetPageCount(emPageComm); ++i) {
            tagErrorMessage m;
            if (CErrorCenter::Instance()->GetMessageW(i, emPageComm, m))
                keys << (m.strCode.isEmpty() ? m.strText : m.strCode);
        }
        return keys;
    }
    // The line of a command that met the controller gone: the connection to it lost, naming
    // the peer.
    static QString Lost(const QString& operation)
    {
        return g_FormatString(65468, {operation, CCommunicater::DescribeLink()});
    }
    void ClearReports()
    {
        CErrorCenter::Instance()->ClearAllMessage();
        (*prompt)->Clear();
    }
    static long SetPassword(int kind, const QString& oldPwd, const QString& newPwd)
    {
        CSetPassWordModel m(kind);
        CSetPassWordModel::Focus focus;
        m.OnOK(oldPwd, newPwd, newPwd, focus);
        return m.LastResult();
    }
};

}  // namespace frametest
