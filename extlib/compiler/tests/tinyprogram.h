#pragma once
// The smallest program a controller runs (LD X0, OUT Y0, END) and a small data block (D100-D102)
// as download files, without the compiler: for tests and fuzz targets that need them beside what
// they are about.
#include "extlib/compiler/ucodefile.h"

inline QByteArray g_TinyProgram(std::uint32_t model)
{
    CUCodeImage img;
    img.m_nModel = model;
    img.m_names = {{1, QStringLiteral("LD")}, {2, QStringLiteral("OUT")}, {3, QStringLiteral("END")}};
    img.m_operands = {tagUOperand{ucode::emOpX, 0, 0, 1, 0}, tagUOperand{ucode::emOpY, 0, 0, 1, 0}};
    img.m_instrs = {tagUInstr{1, 1, 0}, tagUInstr{2, 1, 1}, tagUInstr{3, 0, 2}};
    tagUProgram main;
    main.instrCount = 3;
    img.m_programs = {main};
    img.ComputeSteps();
    return img.Encode();
}

inline QByteArray g_SmallDataBlock(std::uint32_t model)
{
    CDataBlockImage db;
    db.m_nModel = model;
    tagUDataBlock line;
    line.first = 100;
    line.words = {1, 2, 3};
    line.realStart = {false, false, false};
    line.valueCount = 3;
    db.m_blocks << line;
    return db.Encode();
}

// A download file's body without its container (empty when the container is not intact): the
// seed of a fuzz target that wraps its mutations again.
inline QByteArray g_FileBody(ucode::EnumFile kind, const QByteArray& file)
{
    std::uint32_t model = 0;
    QByteArray body;
    return ucode::Unwrap(kind, file, model, body, nullptr) ? body : QByteArray();
}
