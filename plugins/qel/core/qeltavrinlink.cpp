/*
 * Carries the module commands over the host's CCommunicater: raw frames, D words, M and SM bits,
 * and queries about the controller. Element access goes through WriteElems and ReadElems, which
 * name each element by area and number and exchange values as text; the public methods convert
 * that text to words or bits. The bool methods report success as true, while the long ones pass on
 * the communicater's own result.
 */
#include "plugins/qel/core/qeltavrinlink.h"

#include "extlib/gorlen/commtypes.h"
#include "extlib/queryer/queryer.h"
#include "extlib/tavrin/communicater.h"
#include "platform/core/paths.h"

namespace qel {

long CTavrinQelLink::ExtendSend(std::uint8_t* frame, int length, int capacity)
{
    return CCommunicater::ExtendCommSend(frame, length, emExecuteBlock, emCommandLevelNormal, capacity);
}

long CTavrinQelLink::ExtendReceive(std::uint8_t* buffer, int capacity)
{
    return CCommunicater::ExtendCommRev(buffer, emExecuteBlock, emCommandLevelNormal, capacity);
}

namespace {

bool WriteElems(const QString& area, int first, int count, int dataType, const std::function<QString(int)>& value)
{
    CSoftAddrMap map;
    for (int i = 0; i < count; ++i) {
        tagSoftAddr rec;
        // Addresses are built in decimal, so area D with first 7500 and i = 2 gives D7502.
        rec.strAddr = area + QString::number(first + i);
        rec.nDataType = dataType;
        rec.strValue = value(i);
        rec.bRequest = 1;
        map.AddElem(rec);
    }
    // One call writes all the elements together, and only a result of 1 counts as success.
    return CCommunicater::WriteElemValue(&map, 0, nullptr, emExecuteBlock, emCommandLevelNormal) == 1;
}

// The elements' values in address order; false when one of them has none.
bool ReadElems(const QString& area, int first, int count, int dataType, QVector<QString>& out)
{
    CSoftAddrMap map;
    for (int i = 0; i < count; ++i) {
        tagSoftAddr rec;
        rec.strAddr = area + QString::number(first + i);
        rec.nDataType = dataType;
        map.AddElem(rec);
    }
    CMonitElemBuffer buffer;
    // The buffer takes the list of wanted elements, the read fills it, and ReadMonitBuf moves the
    // results to a second map.
    buffer.WriteMonitBuf(&map, 0);
    if (CCommunicater::ReadWatchElemValue(&buffer, 0, emExecuteBlock, emCommandLevelNormal) != 1)
        return false;
    CSoftAddrMap values;
    buffer.ReadMonitBuf(&values);
    out.clear();
    for (int i = 0; i < count; ++i) {
        // Values are looked up by key, so out follows the address order whatever order the map
        // holds. After a missing value, out contains just the elements before it.
        const tagSoftAddr* rec = values.Find(CSoftAddrMap::MakeKey(dataType, area + QString::number(first + i)));
        if (!rec || !rec->bValueRead)
            return false;
        out.push_back(rec->strValue);
    }
    return true;
}

}  // namespace

bool CTavrinQelLink::WriteWords(int firstD, const QVector<std::int16_t>& values)
{
    return WriteElems(QStringLiteral("D"), firstD, int(values.size()), emGCMDataInt,
                      [&](int i) { return QString::number(values[i]); });
}

bool CTavrinQelLink::WriteBits(int firstM, const QVector<bool>& values)
{
    return WriteElems(QStringLiteral("M"), firstM, int(values.size()), emGCMDataBool,
                      [&](int i) { return values[i] ? QStringLiteral("ON") : QStringLiteral("OFF"); });
}

bool CTavrinQelLink::ReadWords(int firstD, int count, QVector<std::int16_t>& values)
{
    QVector<QString> texts;
    // values is cleared only after a complete read, so a failed one leaves the caller's old
    // contents.
    if (!ReadElems(QStringLiteral("D"), firstD, count, emGCMDataInt, texts))
        return false;
    values.clear();
    for (const QString& t : texts) {
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok)
            return false;
        // Texts above 32767 wrap to the same 16 bits, 65535 becoming -1. A text that is not a
        // number ends the read with false.
        values.push_back(std::int16_t(v));
    }
    return true;
}

bool CTavrinQelLink::ReadSpecialBits(int first, int count, QVector<bool>& values)
{
    QVector<QString> texts;
    if (!ReadElems(QStringLiteral("SM"), first, count, emGCMDataBool, texts))
        return false;
    values.clear();
    for (const QString& t : texts)
        values.push_back(t == QLatin1String("ON"));
    return true;
}

long CTavrinQelLink::GetModelCode(std::uint16_t* code)
{
    tagGCMInfo info;
    // The code is stored whatever the result, so callers must check the return value before using
    // it.
    const long r = CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal);
    *code = info.wModelCode;
    return r;
}

QString CTavrinQelLink::LinkName() const { return CCommunicater::DescribeLink(); }

long CTavrinQelLink::GetRunState(int* state)
{
    // Starting from stop gives *state a defined value even if the call does not set one.
    EnumGCMState s = emGCMStateStop;
    const long r = CCommunicater::GetGCMState(&s, 0, emExecuteBlock, emCommandLevelNormal);
    *state = int(s);
    return r;
}

long CTavrinQelLink::UploadSystemBlock(const QString& path)
{
    // Runs at background level, unlike the other calls here, which use the normal level.
    return CCommunicater::Upload(path, emCmdUploadSysBlock, 0, emExecuteBlock, emCommandLevelBackground);
}

QString g_QelModelName(std::uint16_t modelCode)
{
    IQueryerCreater creater;
    QList<tagGcmLib> models;
    // The model list is queried again on every call. A failed query and an unknown code both give
    // an empty name.
    if (!creater.SupportedQuery(g_fGetConfigPath(), models, 0))
        return {};
    for (const tagGcmLib& m : models)
        if (m.nCode == modelCode)
            return m.strName;
    return {};
}

bool CTavrinQelLink::ReadBits(int firstM, int count, QVector<bool>& values)
{
    QVector<QString> texts;
    if (!ReadElems(QStringLiteral("M"), firstM, count, emGCMDataBool, texts))
        return false;
    values.clear();
    for (const QString& t : texts)
        values.push_back(t == QLatin1String("ON"));
    return true;
}

}  // namespace qel
