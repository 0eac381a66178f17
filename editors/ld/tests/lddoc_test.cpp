/*
 * Runs ladder and IL documents through saving and opening in a temporary directory and compares
 * what comes back with what was written. An edit made through the engine marks the document
 * modified, a save clears the mark and reports the program to a cross reference writer found
 * through the application's services. Further tests cover a ladder owned by another document,
 * creation of the classes by name, and the table of local variables, both when it reads and when
 * it does not.
 */
#include "editors/ld/lddoc.h"
#include "app/strovikapp.h"
#include "editors/ld/ldregister.h"
#include "editors/ld/ldservices.h"
#include "editors/ld/ldview.h"
#include "editors/ld/tests/ldtestutil.h"
#include "editors/text/textdoc.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ldtest;

TEST(LDDoc, SaveAndOpenKeepTheLadderAndWriteTheCrossReferenceOnSaveOnly)
{
    // Records the name together with the number of elements, so the test sees how often the writer
    // was called and also what the ladder held at that moment.
    struct Writer : ILDCrossRefWriter {
        QStringList written;
        void WriteProgramCrossRef(CLDData* data, const QString& name) override
        {
            written << QStringLiteral("%1:%2").arg(name).arg(data->m_mapElems.size());
        }
    } writer;
    CStrovikApp app;
    app.Services().Provide<ILDCrossRefWriter>(&writer);
    QStringList& written = writer.written;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MAIN.LD"));
    const QString ladder = QStringLiteral("#first/second/third / X0 X1| {PID_D0_D1_D2_D3} / X2 V / - / - / X3 (Y3)");
    CLDDoc doc;
    Load(*doc.GetLDData(), ladder);
    doc.GetEngine().SetCursorCell(tagCoordinate(6, 0));
    CFakeVerifier verifier;
    doc.GetEngine().m_pVerifier = &verifier;
    ASSERT_TRUE(doc.GetEngine().InsertElem(Result(QStringLiteral("LDI X7")), TRUE, nullptr, TRUE, FALSE));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    // Nine entries: the comment, X0, X1, the function block, X2, the line standing alone in its
    // cell, X3, Y3 and the X7 inserted above.
    EXPECT_EQ(written, QStringList{QStringLiteral("MAIN.LD:9")});

    CLDDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(Dump(*back.GetLDData()), Dump(*doc.GetLDData()));
    // The dump is compared first because it is readable when it fails. The snapshot then compares
    // the bytes.
    EXPECT_EQ(back.GetLDData()->Snapshot(), doc.GetLDData()->Snapshot());
    EXPECT_EQ(written.size(), 1) << "opening does not write the cross reference";
    EXPECT_FALSE(back.IsModified());
    // The writer is a local of this test, so it is withdrawn before it goes out of scope.
    app.Services().Withdraw<ILDCrossRefWriter>(&writer);
}

TEST(LDDoc, InnerLadderMarksItsOwner)
{
    CLDDoc owner;
    CLDData inner;
    {
        // The window's document lives in this block alone, so its destructor has run by the time
        // the inner ladder is looked at below.
        CLDDoc doc;
        doc.AttachInnerLadder(&inner, 1, &owner);
        CFakeVerifier verifier;
        doc.GetEngine().m_pVerifier = &verifier;
        doc.GetEngine().SetCursorCell(tagCoordinate(0, 0));
        ASSERT_TRUE(doc.GetEngine().InsertElem(Result(QStringLiteral("LD X0")), TRUE, nullptr, TRUE, FALSE));
        doc.SetModifiedFlag(TRUE);
        EXPECT_FALSE(doc.IsModified()) << "an inner ladder is saved with its chart";
        // The qualified call reads the flag of the base class itself, whatever CLDDoc makes of
        // IsModified.
        EXPECT_TRUE(owner.CDocument::IsModified());
    }
    EXPECT_EQ(inner.m_mapElems.size(), 1u) << "the chart's ladder outlives its window";
}

TEST(LDDoc, ClassesAreRegistered)
{
    // Objects are created below from the class name alone, which needs the registration to have
    // run first.
    g_RegisterLDEditorClasses();
    for (const char* name : {"CLDDoc", "CLDView", "CILDoc", "CILView", "CDBDoc", "CDBView"})
        EXPECT_TRUE(CRuntimeClass::IsRegistered(QString::fromLatin1(name))) << name;
    std::unique_ptr<QObject> doc(CRuntimeClass::CreateObject(QStringLiteral("CLDDoc")));
    EXPECT_TRUE(qobject_cast<CLDDoc*>(doc.get()));
    std::unique_ptr<QObject> il(CRuntimeClass::CreateObject(QStringLiteral("CILDoc")));
    EXPECT_TRUE(qobject_cast<CILDoc*>(il.get()));
}

TEST(LDDoc, ProgramsKeepTheirLocalVariablesAndADamagedTableAsItWas)
{
    QTemporaryDir dir;
    const QString ld = dir.filePath(QStringLiteral("SUB.LD")), il = dir.filePath(QStringLiteral("SUB.IL"));
    {
        CLDDoc doc;
        CILDoc ilDoc;
        // Both kinds of document are driven through their common base, so the same steps and
        // checks hold for the ladder and the IL program.
        for (CMDIDocBase* d : {static_cast<CMDIDocBase*>(&doc), static_cast<CMDIDocBase*>(&ilDoc)}) {
            ASSERT_NE(d->GetLVTList(), nullptr);
            d->GetLVTList()->AddElemToEnd(2);
            d->GetLVTList()->GetAt(1)->SetValueName(QStringLiteral("Speed"));
            d->GetLVTList()->GetAt(1)->SetDataTypeStr(QStringLiteral("REAL"));
            d->SetModifiedFlag(TRUE);
        }
        ASSERT_TRUE(doc.OnSaveDocument(ld));
        ASSERT_TRUE(ilDoc.OnSaveDocument(il));
    }
    CLDDoc back;
    CILDoc ilBack;
    ASSERT_TRUE(back.OnOpenDocument(ld));
    ASSERT_TRUE(ilBack.OnOpenDocument(il));
    for (CMDIDocBase* d : {static_cast<CMDIDocBase*>(&back), static_cast<CMDIDocBase*>(&ilBack)}) {
        ASSERT_NE(d->GetLVTList(), nullptr);
        ASSERT_EQ(d->GetLVTList()->GetCount(), 2);
        EXPECT_EQ(d->GetLVTList()->GetAt(1)->GetValueName(), QStringLiteral("Speed"));
        EXPECT_EQ(d->GetLVTList()->GetAt(1)->GetDataTypeStr(), QStringLiteral("REAL"));
    }

    // A table that does not read is not offered for editing and is written back unchanged.
    CLDData damaged;
    // The literal macro takes the length from the array, so the zero byte in the middle does not
    // cut the data short.
    damaged.m_lvtList = QByteArrayLiteral("\x05\x00not a table");
    ASSERT_TRUE(damaged.SaveFile(ld));
    CLDDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(ld));
    EXPECT_EQ(doc.GetLVTList(), nullptr);
    // Marked as modified so that the save is that of a changed document, not of one merely opened.
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.OnSaveDocument(ld));
    CLDData again;
    ASSERT_TRUE(again.OpenFile(ld));
    EXPECT_EQ(again.m_lvtList, damaged.m_lvtList);
}
