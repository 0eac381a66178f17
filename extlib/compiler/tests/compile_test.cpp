/*
 * Compiles the generated programs, decodes the code and program information files, translates them
 * back to IL and compiles that again, expecting identical bytes. Model supplies the tables for all
 * steps and Generate the source; the programs from CBackTranslator become the second input. The
 * test runs once per model name, and a model may need several rounds with different variants.
 */
#include "cmptestutil.h"
#include "extlib/compiler/backtrans.h"
#include "extlib/compiler/ucodefile.h"
#include "platform/testing/named.h"
#include <gtest/gtest.h>

using namespace cmptest;

namespace {

// Joins the errors, one per line, as text for a failed assertion; warnings are left out, as in
// Errors.
QString Dump(const QVector<tagCmpMessage>& messages)
{
    QStringList out;
    for (const tagCmpMessage& m : messages)
        if (!m.warning)
            out << m.code + u' ' + m.text;
    return out.join(u'\n');
}

int Errors(const tagCmpOutput& out)
{
    int n = 0;
    for (const tagCmpMessage& m : out.messages)
        n += !m.warning;
    return n;
}

class CompilerEveryModel : public ::testing::TestWithParam<testutil::Named<>> {};
}  // namespace

// Every instruction of the model, with every operand kind it takes: the code and program
// information translated back to IL compile to the same bytes. One model a case, side by side.
TEST_P(CompilerEveryModel, EveryInstructionRoundTripsThroughTheDownloadFiles)
{
    Model m(GetParam().name);
    ASSERT_TRUE(m.Ok());
    QStringList names;
    m.ins->GetInstructionNames(names);
    // Models of a small capacity take the lines in several projects.
    const int parts = m.tables.Memory().dwUcdCapability < 20000 ? 3 : 1;
    // Each round must cover all names by itself, which holds because Generate puts the base line
    // of an instruction into every part.
    for (int part = 0; part < parts; ++part) {
        const Fixture f = Generate(m.tables, m.ins, true, part, parts);
        for (const QString& n : names) {
            // TRANS is a transition condition of a chart only.
            EXPECT_TRUE(n == QLatin1String("TRANS") || f.covered.contains(n)) << n.toStdString();
        }

        tagCmpInput in;
        in.model = m.code;
        in.programs = f.programs;
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        // Warnings are accepted. An error ends the case here, since the files decoded next depend
        // on a successful compile.
        ASSERT_EQ(Errors(out), 0) << Dump(out.messages).toStdString();
        ASSERT_TRUE(out.files.contains(QStringLiteral("PLCAPP.UCD")));

        CUCodeImage code;
        CPouImage info;
        QString error;
        ASSERT_TRUE(code.Decode(out.files.value(QStringLiteral("PLCAPP.UCD")), &error)) << error.toStdString();
        ASSERT_TRUE(info.Decode(out.files.value(QStringLiteral("PLCAPP.POU")), &error)) << error.toStdString();
        EXPECT_EQ(code.m_nModel, m.code);
        // MAIN, SUB1 and INT_0.
        EXPECT_EQ(code.m_programs.size(), 3);
        EXPECT_EQ(out.steps, code.m_programs[0].steps + code.m_programs[1].steps + code.m_programs[2].steps);

        // Only the model and programs are filled in, as for the first input, so a difference in
        // the output comes from the translated programs.
        tagCmpInput back;
        back.model = m.code;
        ASSERT_TRUE(CBackTranslator(m.tables).Translate(code, info, back.programs, error)) << error.toStdString();
        tagCmpOutput again;
        CProjectCompiler(m.tables).CompileProject(back, again);
        ASSERT_EQ(Errors(again), 0) << Dump(again.messages).toStdString();
        // The bytes are compared and not the IL text, so the translation may word a line
        // differently as long as it compiles to the same code.
        EXPECT_EQ(again.files.value(QStringLiteral("PLCAPP.UCD")), out.files.value(QStringLiteral("PLCAPP.UCD")));
        EXPECT_EQ(again.files.value(QStringLiteral("PLCAPP.POU")), out.files.value(QStringLiteral("PLCAPP.POU")));
    }
}

// A model added here also needs an entry in the codes map of Model, or its constructor throws.
INSTANTIATE_TEST_SUITE_P(Models, CompilerEveryModel,
                         ::testing::Values(testutil::Named<>{"NX40"}, testutil::Named<>{"NX46"}, testutil::Named<>{"NX24"},
                                           testutil::Named<>{"NX20"}, testutil::Named<>{"NX60"}));
