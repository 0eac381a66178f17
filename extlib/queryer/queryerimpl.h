#pragma once
// Makers of the queryer implementations from description texts (null with error set when the text
// is not a description of the expected kind).
#include <QString>

class IHardwareQueryer;
class IInstructionQueryer;
class ISpecModalQueryer;
class IProjectQueryer;

IHardwareQueryer* g_MakeHardwareQueryer(const QString& xml, int language, QString& error);
// language: the language the texts of a description with numeric text ids are given in.
IInstructionQueryer* g_MakeInstructionQueryer(const QString& xml, int language, QString& error);
ISpecModalQueryer* g_MakeSpecModalQueryer(const QString& xml, int language, QString& error);
IProjectQueryer* g_MakeProjectQueryer(const QString& xml, QString& error);
