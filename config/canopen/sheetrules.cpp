/*
 * Turns typed text into numbers and refusals into messages for the CANopen sheets, without any
 * state of its own. Most functions only build a text and leave showing it to the caller; Warn and
 * TakeOverSync open a message box themselves. Texts come either from the string table by id or
 * from literals passed through T, and the arguments fill the placeholders in the order they are
 * listed.
 */
#include "config/canopen/sheetrules.h"
#include "config/canopen/canopenids.h"
#include "extlib/fieldbus/canopentypes.h"
#include "extlib/fieldbus/edsfile.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

#include <QDir>

// The -1 marks unreadable text only for ranges that start at 0 or above; a typed "-5" comes back
// as -5.
long long canopenrules::TypedNumber(const QString& text)
{
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

void canopenrules::Warn(UINT id, const QStringList& args, const QString& fieldLabel)
{
    // Without arguments the string is loaded as it stands and no placeholder is filled.
    AfxMessageBox(g_FieldMessage(fieldLabel, args.isEmpty() ? g_LoadString(id) : g_FormatString(id, args)), MB_OK | MB_ICONWARNING, id);
}

QString canopenrules::EdsImportRefusal(const QString& path, int error)
{
    using dlgtext::T;
    QString why;
    switch (error) {
    // The limit is kept in bytes; the integer division shows whole megabytes.
    case eds::tooLarge: why = g_FormatText(T("文件大于 %s MB，不是 EDS 文件。"), {QString::number(eds::kMaxFileBytes / (1024 * 1024))}); break;
    case eds::lineTooLong: why = g_FormatText(T("有一行长于 %s 字节，不是 EDS 文件。"), {QString::number(eds::kMaxLineBytes)}); break;
    case eds::tooManySections: why = g_FormatText(T("节多于 %s 个，不是 EDS 文件。"), {QString::number(eds::kMaxSections)}); break;
    case eds::tooManyKeys: why = g_FormatText(T("键多于 %s 个，不是 EDS 文件。"), {QString::number(eds::kMaxKeys)}); break;
    case eds::notText: why = T("它不是文本文件（例如是一张图片），不是 EDS 文件。"); break;
    case eds::noDeviceInfo: why = T("它没有描述设备的 [DeviceInfo] 节，不是 EDS 文件。"); break;
    case eds::noObjectList: why = T("它没有对象列表（[MandatoryObjects]、[OptionalObjects] 或 [ManufacturerObjects]），不是 EDS 文件。"); break;
    // Every error code not listed above ends here too, so an unknown one is reported as a file
    // that cannot be read.
    default: why = T("文件不存在、不是普通文件或不能读取。"); break;
    }
    return ImportFailure(path, why);
}

QString canopenrules::ImportFailure(const QString& path, const QString& why)
{
    // The path is shown with the platform's own separators, backslashes on Windows; this affects
    // the message only.
    return g_FormatText(dlgtext::T("文件导入失败：%s：%s"), {QDir::toNativeSeparators(path), why});
}

QString canopenrules::DeleteFailure(const QString& path, const QString& why)
{
    return g_FormatText(dlgtext::T("不能删除文件 %s：%s"), {QDir::toNativeSeparators(path), why});
}

QString canopenrules::FolderNotWritable(const QString& folder)
{
    return g_FormatText(dlgtext::T("不能写入文件夹 %s。"), {QDir::toNativeSeparators(folder)});
}

QString canopenrules::ShippedEdsStays(const QString& name)
{
    return g_FormatText(dlgtext::T("%s 随软件提供，不能删除；只能删除导入的 EDS 文件。"), {name});
}

// Gives the length twice, since mapping entries are usually read in hexadecimal: 24 bits appear as
// 0x18 and as 24.
QString canopenrules::UnsupportedLength(const QString& object, int bits)
{
    return g_FormatText(dlgtext::T("%s：%s（长度 0x%s，%s 位）"),
                        {object, g_LoadString(kIdsUnsupported), QString::number(bits, 16).toUpper(), QString::number(bits)});
}

QString canopenrules::UnsupportedType(const QString& object, int dataType, int bits)
{
    // Padded to four hexadecimal digits, the way object dictionary types are written: 7 becomes
    // 0007.
    const QString type = QString::number(dataType, 16).toUpper().rightJustified(4, u'0');
    // A length of 0, the default, means none is known, and the message then names the type alone.
    if (bits > 0)
        return g_FormatText(dlgtext::T("%s：%s（数据类型 0x%s，长度 %s 位）"),
                            {object, g_LoadString(kIdsUnsupported), type, QString::number(bits)});
    return g_FormatText(dlgtext::T("%s：%s（数据类型 0x%s）"), {object, g_LoadString(kIdsUnsupported), type});
}

bool canopenrules::TakeOverSync(int producer)
{
    // Anything but OK counts as a no, so the current producer stays unless the user agrees.
    return AfxMessageBox(g_FormatString(kIdsSwitchSync, {QString::number(producer)}), MB_OKCANCEL | MB_ICONQUESTION, kIdsSwitchSync) == IDOK;
}

QString canopenrules::TypedValueMessage(const QString& fieldLabel, int check, int dataType, const QString& text, bool nodeIdForms)
{
    using dlgtext::T;
    // Null for a type that is not in the table; its plain decimal number then stands in for the
    // name.
    const canopen::tagBasicType* t = canopen::FindBasicType(dataType);
    const QString type = t ? QString::fromLatin1(t->name) : QString::number(dataType);
    QString message;
    switch (check) {
    // The empty result is the caller's sign that the value was accepted, so it returns before the
    // field label is added.
    case canopen::valueOk: return {};
    case canopen::valueEmpty: message = T("请输入一个值。"); break;
    case canopen::valueMalformed:
        // The real form is tested first, so nodeIdForms matters only for the other types. A type
        // without a table entry gets the integer wording.
        message = g_FormatText(t && t->form == canopen::tagBasicType::emReal
                                   ? T("“%s”不是 %s 的值：请输入实数（如 2.5），或以 0x 开头的十六进制位值。")
                                   : nodeIdForms ? T("“%s”不是 %s 的值：请输入十进制整数、以 0x 开头的十六进制数，或 $NODEID+数。")
                                                 : T("“%s”不是 %s 的值：请输入十进制整数或十六进制数。"),
                               {text.trimmed(), type});
        break;
    case canopen::valueOutOfRange:
        // The text is shown trimmed, with the bounds of its type taken from the data type and not
        // from the typed value.
        message = g_FormatText(T("“%s”超出 %s 的范围 %s。"), {text.trimmed(), type, canopen::TypedValueRange(dataType)});
        break;
    // Any other answer of the check is blamed on the type, not on the text, so the typed value is
    // left out.
    default: message = g_FormatText(T("%s 类型的对象不能写入启动 SDO 列表。"), {type}); break;
    }
    return g_FieldMessage(fieldLabel, message);
}
