#pragma once
// The executable package ("*.cmf"): a compiled project's five download files in one file, so
// that a controller can be loaded without the project. Little-endian:
//   u16 signature 0xAE25, u16 version 1, u32 zero, u32 model code, u8 solidify flag,
//   then five records "PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.SSC", "PLCAPP.DB",
//   each a u64 byte length and the file's bytes as they lie in "\Release".
// A project without global variables gets an empty GVT record.
#include "platform/core/wintypes.h"
#include <QByteArray>
#include <QString>

namespace package {
constexpr std::uint16_t nSignature = 0xAE25;
constexpr std::uint16_t nVersion = 1;
constexpr int nHeaderSize = 13;
constexpr int nPartCount = 5;
constexpr int nGvtPart = 2;
QString PartName(int index);

// The package of the files in release. False with the path of the file that could not be read.
bool Build(const QString& release, std::uint32_t modelCode, bool solidify, QByteArray& out, QString& failedPath);

struct tagExtracted {
    bool solidify = false;
    bool hasGvt = false;
};
// Checks the whole package against its size, its model and the check values of its files before
// it writes anything, then writes the files into release. 0 on success, else the string id of
// the refusal (63398 bad format, 63399 another model, 63322 a file that cannot be written, with
// failedPath).
UINT Extract(const QByteArray& bytes, std::uint32_t connectedModel, const QString& release, tagExtracted& out,
             QString& failedPath);
}  // namespace package
