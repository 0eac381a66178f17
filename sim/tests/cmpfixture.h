#pragma once
// Programs for the simulator's tests, compiled by the real compiler from IL text:
//   lines before the first PROGRAM line    the main program
//   PROGRAM SUB <n> <NAME> [name:IO:TYPE]  a subroutine with its local variables
//                                          (IO: IN, OUT, IN_OUT, TEMP; TYPE: BOOL, INT, DINT, REAL)
//   PROGRAM INT <n>                        an interrupt routine
#include "extlib/compiler/tests/cmptestutil.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace simcmp {

// The model's tables, loaded once per model for the whole test program.
inline cmptest::Model& ModelOf(const QString& name)
{
    static std::map<QString, std::unique_ptr<cmptest::Model>> models;
    auto& m = models[name];
    if (!m)
        m = std::make_unique<cmptest::Model>(name.toLatin1().constData());
    return *m;
}

// The download files (plain) of the source; empty with the compiler's messages in why when
// it refuses the source.
inline std::map<QString, QByteArray> Compile(const QString& source, const QString& model, QString* why)
{
    cmptest::Model& m = ModelOf(model);
    if (!m.Ok()) {
        *why = QStringLiteral("no model library for %1").arg(model);
        return {};
    }
    tagCmpInput in;
    in.model = m.code;
    in.modelName = model;
    QStringList lines;
    tagCmpProgram program;
    program.name = QStringLiteral("MAIN");
    auto flush = [&] {
        program = cmptest::Program(program.name, program.kind, program.number, lines);
        in.programs << program;
    };
    QVector<tagCmpLocal> locals;
    for (const QString& raw : source.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1String("PROGRAM "))) {
            if (!line.isEmpty())
                lines << line;
            continue;
        }
        flush();
        in.programs.last().locals = locals;
        lines.clear();
        locals.clear();
        const QStringList t = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        program = tagCmpProgram{};
        program.kind = t.value(1) == QLatin1String("SUB") ? 1 : 2;
        program.number = t.value(2).toInt();
        program.name = program.kind == 1 ? t.value(3) : QStringLiteral("INT_%1").arg(program.number);
        for (int k = 4; k < t.size(); ++k) {
            const QStringList f = t[k].split(QLatin1Char(':'));
            static const QStringList ios{"IN", "OUT", "IN_OUT", "TEMP"}, types{"", "BOOL", "INT", "DINT", "REAL"};
            locals << tagCmpLocal{f.value(0), static_cast<int>(ios.indexOf(f.value(1))), static_cast<int>(types.indexOf(f.value(2))), {}};
        }
    }
    flush();
    in.programs.last().locals = locals;
    tagCmpOutput out;
    CProjectCompiler(m.tables).CompileProject(in, out);
    if (out.errors || !out.files.contains(QStringLiteral("PLCAPP.UCD"))) {
        QStringList messages;
        for (const tagCmpMessage& msg : out.messages)
            if (!msg.warning)
                messages << msg.code + u' ' + msg.text + u' ' + msg.args.join(u' ');
        *why = messages.join(u'\n');
        return {};
    }
    std::map<QString, QByteArray> files;
    for (auto it = out.files.cbegin(); it != out.files.cend(); ++it)
        files[it.key()] = it.value();
    return files;
}

}  // namespace simcmp
