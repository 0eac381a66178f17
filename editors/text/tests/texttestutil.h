#pragma once
// The verifiers of an installed model library for the text editor tests, and a view set up the
// way a document window sets it up (shown, so that the control paints and reports caret moves).
#include "extlib/compiler/compiler.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include <QDir>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include "platform/testing/testutil.h"
#include "platform/testing/testpaths.h"


namespace texttest {

struct Model {
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    ICompileExecuter* il = nullptr;
    ICompileExecuter* db = nullptr;
    QStringList keywords;

    explicit Model(const char* name = "NX20")
    {
        // Model libraries load only from the installation's configuration folder.
        g_SetProgramFolder(g_TestBinDir());
        IQueryerCreater creater;
        creater.CreateGCMQueryer(g_fGetConfigPath() + u'/' + QString::fromLatin1(name) + QStringLiteral(".so"), hw, ins);
        if (!hw || !ins)
            return;
        ins->GetAllILOperand(keywords);
        il = ICompilerCreater().CreateILVerifier(ins, hw, nullptr);
        int firstD = 0, lastD = -1, firstR = 0, lastR = -1, base = 10;
        hw->GetElemRange(QStringLiteral("D"), 10, firstD, lastD, base);
        if (!hw->GetElemRange(QStringLiteral("R"), 10, firstR, lastR, base))
            firstR = 0, lastR = -1;
        db = ICompilerCreater().CreateDBVerifier(firstD, lastD, firstR, lastR);
    }
    ~Model()
    {
        if (il)
            il->Release();
        if (db)
            db->Release();
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
        g_SetProgramFolder(QString());
    }
    bool Ok() const { return il && db; }
};

// Types text into a widget key by key, as the user would.
inline void Type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        int key = c.toUpper().unicode();
        if (c == u'\n')
            key = Qt::Key_Return;
        else if (c == u'\t')
            key = Qt::Key_Tab;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == u'\n' ? QString() : QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, c == u'\n' ? QString() : QString(c));
        QApplication::sendEvent(w, &release);
    }
}

inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

// Applies the environment's string table of the language (2052 or 1033) as the UI language.
inline void UseLanguage(int language)
{
    CStringTable table;
    const QString path = QDir::cleanPath(g_SourcePath(QStringLiteral("resources/strings/quillet/%1.tsv")).arg(language));
    EXPECT_TRUE(table.Load(path)) << path.toStdString();
    g_SetStringTables(table, table, language);
}

}  // namespace texttest
