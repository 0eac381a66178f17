#pragma once
// The items of an expansion module entry and of its channel records, and the making of a new
// entry from the module's description. An item is 6 bytes: the register in the module (65535:
// none), the value, an unused byte and the set flag (an unset item leaves the module's own
// default and shows as an empty field).
#include "extlib/gorlen/sysblockinfo.h"
#include <optional>

struct tagSpecModalLayout;
class ISpecModalQueryer;

namespace modentry {
// Entry offsets.
constexpr int nCount = 8, nSpeed = 16, nIdentify = 22, nVersion = 28, nErrorState = 34, nColdJunction = 40;
// Channel record offsets.
constexpr int nInputFlag = 0, nInMode = 4, nOutMode = 10, nSamples = 14, nAverage = 20, nCurrent = 26;
constexpr int nStandard1 = 32, nStandard2 = 38, nMeasured1 = 44, nMeasured2 = 50;
constexpr std::uint16_t nNoRegister = 65535;

std::uint16_t ItemRegister(const QByteArray& record, int offset);
// The value when the set flag is on.
std::optional<std::int16_t> ItemValue(const QByteArray& record, int offset);
void SetItemValue(QByteArray& record, int offset, std::optional<std::int16_t> value);
std::int16_t GetI16(const QByteArray& record, int offset);
void SetI16(QByteArray& record, int offset, std::int16_t value);

bool IsInputChannel(const QByteArray& channel);
// A four-channel module counts against the controller's limit of eight such modules.
bool IsFourChannelModule(std::uint16_t identifier);

// Fills a new entry from the module's description; false for a module the queryer does not know.
// A digital module gets its identifier and type only.
bool InitEntry(ISpecModalQueryer& queryer, const QString& name, SpecModal& entry);
void InitEntry(const tagSpecModalLayout& layout, const QString& name, SpecModal& entry);
}  // namespace modentry
