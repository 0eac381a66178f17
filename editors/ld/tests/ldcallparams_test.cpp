// The call dialog's parameters of a subroutine that is not open, read from its program file
// whatever its language.
#include "app/project/filerecord.h"
#include "editors/ld/ldcalldlg.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/sfcdata.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The same table of two local variables is saved in an LD, an IL and an SFC program, each through
// its own data class, and read back with nothing but the program's record. No editor or project is
// open here, so the count and the names can come only from the file.
TEST(LDCallDialog, ReadsTheParametersOfAClosedSubroutineInEveryLanguage)
{
    QTemporaryDir dir;
    CLVTList vars;
    vars.AddElemToEnd(2);
    vars.GetAt(0)->SetValueName(QStringLiteral("count"));
    vars.GetAt(0)->SetIOTypeStr(QStringLiteral("IN"));
    vars.GetAt(0)->SetDataTypeStr(QStringLiteral("INT"));
    vars.GetAt(1)->SetValueName(QStringLiteral("done"));
    vars.GetAt(1)->SetIOTypeStr(QStringLiteral("OUT"));
    // The path is the bare program name without an extension, so the record states the language
    // through nType.
    const auto record = [&](int id, int type, const char* name) {
        tagFileProp f;
        f.nID = id, f.nType = type, f.nKind = emPOUSubroutine, f.strName = QString::fromLatin1(name);
        f.strPath = dir.filePath(f.strName);
        return f;
    };
    const tagFileProp ld = record(2, emFileLD, "SBR_LD"), il = record(3, emFileIL, "SBR_IL"), chart = record(4, emFileSFC, "SBR_SFC");
    CLDData ldData;
    ldData.m_lvtList = vars.Payload();
    ASSERT_TRUE(ldData.SaveFile(ld.strPath));
    CILData ilData;
    ilData.m_lvtList = vars.Payload();
    ASSERT_TRUE(ilData.SaveFile(il.strPath));
    CSFCData sfcData;
    sfcData.m_lvtList = vars.Payload();
    ASSERT_TRUE(sfcData.SaveFile(chart.strPath));
    for (const tagFileProp& f : {ld, il, chart}) {
        // A new list for each record, so entries read from the previous program cannot make a
        // failed read look good.
        CLVTList read;
        ASSERT_TRUE(g_ReadProgramLocalVars(f, read)) << f.strName.toStdString();
        ASSERT_EQ(read.GetCount(), 2) << f.strName.toStdString();
        // The call built on it names both parameters.
        CLDCallModel m(1, {f}, QStringLiteral("CALL %1 D0 M1").arg(f.strName), &g_ReadProgramLocalVars);
        // Operands are matched to the parameters in order: in CALL SBR_LD D0 M1, D0 belongs to
        // count and M1 to done.
        m.Init();
        ASSERT_EQ(m.Params().size(), 2) << f.strName.toStdString();
        EXPECT_EQ(m.Params()[0].name, QStringLiteral("count"));
        EXPECT_EQ(m.Params()[1].value, QStringLiteral("M1"));
    }
}
