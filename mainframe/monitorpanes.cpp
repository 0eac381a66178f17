/*
 * Asks for a fixed set of controller registers and turns their values into status bar texts and
 * pictures. One name list drives both halves: g_AddStatusRegisters puts the records into a map,
 * and g_StatusPanesOf looks them up again in a map of values. Both build the key from TypeOf and
 * the name, so the two must keep agreeing or a value is not found.
 */
#include "mainframe/monitorpanes.h"
#include "extlib/gorlen/commtypes.h"
#include "platform/core/strings.h"

const QStringList& g_StatusRegisterNames()
{
    static const QStringList names = {QStringLiteral("SD1"),  QStringLiteral("SD30"), QStringLiteral("SM0"),
                                      QStringLiteral("SD3"),  QStringLiteral("SD20"), QStringLiteral("SD50"),
                                      QStringLiteral("SD51"), QStringLiteral("SD52"), QStringLiteral("SD53")};
    return names;
}

namespace {
int TypeOf(const QString& name) { return name.contains(u'M') ? emGCMDataBool : emGCMDataInt; }
}

void g_AddStatusRegisters(CSoftAddrMap& map)
{
    for (const QString& name : g_StatusRegisterNames()) {
        tagSoftAddr rec;
        rec.nDataType = TypeOf(name);
        rec.strAddr = name;
        map.SetAt(CSoftAddrMap::MakeKey(rec.nDataType, name), rec);
    }
}

QString g_RunStateText(int running) { return g_LoadString(running ? 62855 : 62856); }

int g_RunStateBitmap(int running) { return running ? emStatusGood : emStatusBad; }

tagRunShownPane g_RunShownPane(ERunShown shown)
{
    switch (shown) {
    case ERunShown::Running: return {g_RunStateText(1), g_RunStateBitmap(1)};
    case ERunShown::Stopped: return {g_RunStateText(0), g_RunStateBitmap(0)};
    case ERunShown::StoppedOnError: return {g_LoadString(65460), emStatusBad};
    case ERunShown::Unknown: return {g_LoadString(65461), emStatusNoBitmap};
    // Falls out to the empty pane below: null text and no picture.
    case ERunShown::Nothing: break;
    }
    return {};
}

ERunShown g_RunShownOfInfo(int runState)
{
    return runState == 1 ? ERunShown::Running : runState == 2 ? ERunShown::StoppedOnError : ERunShown::Stopped;
}

tagStatusPanes g_StatusPanesOf(const CSoftAddrMap& values)
{
    tagStatusPanes out;
    bool faultSeen = false, faultFound = false;
    // SD1, SD30 and SM0 have branches of their own; any other name in the list is treated as a
    // fault register, so a register added there would count as one too.
    for (const QString& name : g_StatusRegisterNames()) {
        const tagSoftAddr* rec = values.Find(CSoftAddrMap::MakeKey(TypeOf(name), name));
        if (!rec || rec->strValue.isEmpty())
            continue;
        if (name == QLatin1String("SD1")) {
            // Hundredths: "123" is shown as 1.23.
            out.version = g_LoadString(62946) + u' ' + QString::number(rec->strValue.toDouble() / 100.0, 'f', 2);
        } else if (name == QLatin1String("SD30")) {
            out.scanTime = g_LoadString(64350);
            // Tenths shown with two decimals: "25" becomes 2.50, put in place of the marker in the
            // loaded text.
            out.scanTime.replace(QStringLiteral("%.2f"), QString::number(rec->strValue.toDouble() / 10.0, 'f', 2));
        } else if (name == QLatin1String("SM0")) {
            const int running = rec->strValue == QLatin1String("ON") ? 1 : 0;
            out.runState = g_RunStateText(running);
            out.runBitmap = g_RunStateBitmap(running);
        } else if (!faultFound) {
            faultSeen = true;
            // The first positive value settles the fault and later registers are skipped; text
            // that is not a number reads as 0.
            if (rec->strValue.toLong() > 0) {
                faultFound = true;
                out.fault = g_LoadString(64352);
                out.faultBitmap = emStatusBad;
            }
        }
    }
    // No fault is claimed only if at least one fault register brought a value; otherwise the text
    // stays null.
    if (faultSeen && !faultFound) {
        out.fault = g_LoadString(64351);
        out.faultBitmap = emStatusGood;
    }
    return out;
}
