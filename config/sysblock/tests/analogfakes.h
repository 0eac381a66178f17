/*
 * Stands in for the controller and the module catalogue when tests open a module entry. One table
 * maps a module name to its identifier and type, and the layout built from it feeds the rest: the
 * info, channel and range queries fetch the layout first and answer from its type, so a name
 * missing from the table fails in each of them. Entry passes the same descriptions through
 * modentry::InitEntry, so the entry a test opens agrees with what the model later asks.
 */
#pragma once
// What the analogue module dialogs ask of the model descriptions, for tests: the D range of a
// controller with D0-D7999 and three module kinds (four inputs; two inputs and one output;
// a four-channel thermocouple module measuring 0 to 12000 with its cold junction).
#include "extlib/gorlen/moduleentry.h"
#include "extlib/queryer/queryer.h"
#include "extlib/queryer/testing/stubhardware.h"
#include "platform/core/strings.h"
#include <map>

namespace analogfakes {

// A controller with D0-D7999.
inline testutil::CStubHardware DRange()
{
    // 7999 is the highest register number, not a count: a field holding 8000 is already out of
    // range.
    return {{{"D", {7999}}}, QStringLiteral("NX40")};
}

class CAnalogModules : public ISpecModalQueryer {
public:
    // Fails GetModalRangeInfo alone; names, layouts and channel lists still answer.
    bool failRange = false;
    BOOL GetModalInstructions(QString& names, int) override
    {
        names = QStringLiteral("NX-4AD|NX-2AM|NX-4TC");
        return TRUE;
    }
    // Deletes the object, so it must not be called on a local or a fixture member.
    void Release() override { delete this; }
    BOOL GetModalInfo(const QString& name, int& type, int& identifier, int& value) override
    {
        tagSpecModalLayout l;
        if (!GetModalLayout(name, l))
            return FALSE;
        type = l.nType, identifier = l.nIdentifier, value = int(l.channels.size());
        return TRUE;
    }
    BOOL GetModalChannelInfo(const QString& name, int& closedIn, int& closedOut, QList<WORD>& inIds, QStringList& inNames,
                             QList<WORD>& outIds, QStringList& outNames) override
    {
        tagSpecModalLayout l;
        if (!GetModalLayout(name, l))
            return FALSE;
        // Mode 0 is the closed one in both directions, matching the first id and the first name
        // below.
        closedIn = closedOut = 0;
        // The description's names in the language of the user interface.
        const bool en = g_GetStringLanguage() == 1033;
        const QString closed = en ? QStringLiteral("Channel closed") : QStringLiteral("通道关闭");
        const QStringList voltage{closed, "-10V~10V", "0V~10V", "4mA~20mA"};
        const QStringList temperature{closed, en ? "Type K" : "K型", en ? "Type J" : "J型", en ? "Type E" : "E型"};
        inIds = {0, 1, 2, 3};
        // Ids and names run in parallel, so mode 3 is the fourth name.
        inNames = l.nType == 3 ? temperature : voltage;
        outIds = l.nType == 2 ? QList<WORD>{0, 1, 2, 3} : QList<WORD>{};
        outNames = l.nType == 2 ? voltage : QStringList{};
        return TRUE;
    }
    BOOL GetModalRangeInfo(const QString& name, int& low, int& high, int& samples) override
    {
        tagSpecModalLayout l;
        if (failRange || !GetModalLayout(name, l))
            return FALSE;
        low = l.nType == 3 ? 0 : -2000;
        high = l.nType == 3 ? 12000 : 2000;
        samples = 8;
        return TRUE;
    }
    BOOL GetModalLayout(const QString& name, tagSpecModalLayout& layout) override
    {
        static const std::map<QString, std::pair<int, int>> kinds = {
            {"NX-4AD", {4162, 0}}, {"NX-2AM", {12834, 2}}, {"NX-4TC", {16450, 3}}};
        const auto it = kinds.find(name);
        if (it == kinds.end())
            return FALSE;
        // Clears a reused layout; otherwise the channels below would be added to the earlier ones.
        layout = {};
        layout.nIdentifier = it->second.first;
        layout.nType = it->second.second;
        layout.nSpeedReg = 1;
        layout.nErrorReg = 28;
        layout.nVersionReg = 30;
        layout.nIdentifyReg = 31;
        if (layout.nType == 3)
            layout.nColdJunctionReg = 27;
        const int inputs = layout.nType == 2 ? 2 : 4;
        // Input k = 3 gets 5, 13 and 43, so the output's 6, 14 and 44 below stay clear of a
        // four-input module's numbers.
        for (int k = 0; k < inputs; ++k)
            layout.channels.push_back({true, 2 + k, 10 + k, 40 + k});
        if (layout.nType == 2)
            layout.channels.push_back({false, 6, 14, 44});
        return TRUE;
    }
};

inline SpecModal Entry(const QString& name)
{
    CAnalogModules q;
    SpecModal e;
    modentry::InitEntry(q, name, e);
    return e;
}

}  // namespace analogfakes
