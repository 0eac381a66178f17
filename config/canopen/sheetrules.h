#pragma once
// What the CANopen sheets' models share when they read their edits and refuse a value.
#include "platform/core/wintypes.h"

#include <QString>
#include <QStringList>

namespace canopenrules {
// A number typed into a numbers-only edit; an empty or unreadable text gives -1, outside every range.
long long TypedNumber(const QString& text);
inline bool Within(long long v, long long low, long long high) { return v >= low && v <= high; }
// The message of a string id with its arguments, with a warning icon and OK; a field label names
// the field the message is about.
void Warn(UINT id, const QStringList& args = {}, const QString& fieldLabel = {});
// Why a value typed for an object of that data type is refused (canopen::ReadTypedValue's answer),
// naming the field: empty when the value is taken. nodeIdForms: the field also takes "$NODEID+n".
QString TypedValueMessage(const QString& fieldLabel, int check, int dataType, const QString& text, bool nodeIdForms = true);
// Why an EDS file is refused at its import: the file's name and what the reader found
// (CEdsFile::Read's or g_CheckEdsDevice's error), in the message the user reads.
QString EdsImportRefusal(const QString& path, int error);
// The import of the file at path failed for the reason why: "文件导入失败：<file>：<why>".
QString ImportFailure(const QString& path, const QString& why);
// A file that could not be deleted, and the system's reason.
QString DeleteFailure(const QString& path, const QString& why);
// The reason of a file that cannot be written into the folder.
QString FolderNotWritable(const QString& folder);
// Why the EDS file name, shipped with the program, is not deleted: only imported files can be.
QString ShippedEdsStays(const QString& name);
// An object the registers cannot hold, named with why: its mapped length in bits, or its data
// type that has no size, with the length it is mapped with where it is ("1A00sub2：不支持数据结构
// （长度 0x18，24 位）").
QString UnsupportedLength(const QString& object, int bits);
QString UnsupportedType(const QString& object, int dataType, int bits = 0);
// Ticking SYNC production while node `producer` produces SYNC: whether to take it over.
bool TakeOverSync(int producer);
}  // namespace canopenrules
