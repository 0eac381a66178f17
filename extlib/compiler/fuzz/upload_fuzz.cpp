// Fuzz target: what an upload brings back from a controller, through the back-translation behind
// the decoders (the download target covers those): the code and its program information made
// into programs again and the program files carried with them read into lines. The first byte says which of the two files the rest replaces; the other stays the
// seed project's, so that a mutation of one meets a sound partner and reaches the translator.
#include "extlib/compiler/backtrans.h"
#include "extlib/compiler/cmpjob.h"
#include "extlib/compiler/cmpsource.h"
#include "extlib/compiler/tests/cmptestutil.h"
#include "extlib/compiler/tests/tinyprogram.h"
#include "extlib/compiler/ucodefile.h"
#include "platform/testing/fuzzing.h"
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

const cmptest::Model& NX40()
{
    static const cmptest::Model model("NX40");
    return model;
}

// A main program calling a subroutine with parameters, both carried as their files.
struct Files {
    QByteArray ucd, pou;
};

const Files& Project()
{
    static const Files files = [] {
        Files f;
        const cmptest::Model& m = NX40();
        if (!m.Ok())
            return f;
        QTemporaryDir dir;
        auto carried = [&](const QString& name, int kind, const QStringList& lines, const QVector<tagCmpLocal>& locals) {
            tagSourceFile info;
            info.kind = kind;
            info.lvt = cmpsource::StoreLocals(locals);
            const QString path = dir.path() + u'/' + name + QStringLiteral(".il");
            tagCmpProgram p = cmptest::Program(name, kind, kind == 1 ? 0 : -1, lines);
            p.locals = locals;
            if (cmpsource::WriteIL(path, lines, info))
                cmpsource::ReadStored(path, p.stored);
            p.description = name + QStringLiteral(" as carried");
            return p;
        };
        tagCmpInput in;
        in.model = m.code;
        in.programs << carried(QStringLiteral("MAIN"), 0, {"LD X0", "CALL SCALE D0 D2", "LD X1", "OUT Y0", "END"}, {})
                    << carried(QStringLiteral("SCALE"), 1, {"LD SM0", "ADD #in K2 #out", "SRET"},
                               {{QStringLiteral("in"), 0, ucode::emVarInt, {}}, {QStringLiteral("out"), 1, ucode::emVarInt, {}}});
        tagCmpOutput out;
        CProjectCompiler(m.tables).CompileProject(in, out);
        f.ucd = out.files.value(QStringLiteral("PLCAPP.UCD"));
        f.pou = out.files.value(QStringLiteral("PLCAPP.POU"));
        return f;
    }();
    return files;
}

void BackTranslate(const QByteArray& ucd, const QByteArray& pou)
{
    const cmptest::Model& m = NX40();
    CUCodeImage code;
    CPouImage info;
    if (!m.Ok() || !code.Decode(ucd) || !info.Decode(pou))
        return;
    QVector<tagCmpProgram> programs;
    QString error;
    if (!CBackTranslator(m.tables).Translate(code, info, programs, error))
        return;
    for (int i = 0; i < code.m_programs.size(); ++i) {
        const tagUProgramText& t = info.m_texts.value(i);
        if (t.file.isEmpty() || i >= programs.size())
            continue;
        tagCmpProgram file = programs[i];
        file.source = t.type;
        file.stored = t.file;
        QVector<tagCmpMessage> refused;
        cmpjob::ProgramFromFile(m.tables, file, refused);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Files& seed = Project();
    const std::uint32_t model = NX40().code;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0)
        BackTranslate(ucode::Wrap(ucode::emUCD, model, body), seed.pou);
    else
        BackTranslate(seed.ucd, ucode::Wrap(ucode::emPOU, model, body));
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    const Files& f = Project();
    if (f.ucd.isEmpty() || f.pou.isEmpty())
        __builtin_trap();  // without the seed project the mutations would reach no translator
    return {
        QByteArray(1, 0) + g_FileBody(ucode::emUCD, f.ucd),
        QByteArray(1, 1) + g_FileBody(ucode::emPOU, f.pou),
        QByteArray(1, 0) + g_FileBody(ucode::emUCD, g_TinyProgram(NX40().code)),
    };
}
