#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/ldelement.h"
#include "platform/core/strings.h"

QString tagCheckResult::PlacementKey(int hostKind, int recordKind) const
{
    switch (m_nClass) {
    case 0:
        if (hostKind == emSFCLadderBlock)
            return (m_strInstruction == QLatin1String("STL") || m_strInstruction == QLatin1String("RET")) ? QStringLiteral("E1112")
                                                                                                          : QString();
        return recordKind != 0 ? QStringLiteral("E1112") : QString();
    case 1: return recordKind != 1 ? QStringLiteral("E1113") : QString();
    case 2: return recordKind != 2 ? QStringLiteral("E1114") : QString();
    case 3:
        return ((m_nElemType == CLDElement::emAppInstruction || m_nElemType == CLDElement::emCoil) && hostKind == emSFCTransition)
                   ? QStringLiteral("E1117")
                   : QString();
    case 4: return hostKind != emSFCTransition ? QStringLiteral("E1119") : QString();
    case 5: return recordKind == 2 ? QStringLiteral("E1118") : QString();
    case 0xFFFF: return QStringLiteral("E0001");
    default: return {};
    }
}

bool tagCheckResult::CheckPlacement(int hostKind, int recordKind, int showSymbol, QString& outText,
                                    const std::function<QString(const QString& key)>& message) const
{
    const QString key = PlacementKey(hostKind, recordKind);
    if (key.isEmpty())
        return true;
    QString instruction = m_strInstruction;
    if (LDElemPtr elem = CLDData::CreateCorrespondElem(m_nElemType)) {
        elem->SetCheckResult(*this, showSymbol);
        instruction = elem->GetWholeInstruction();
    }
    const QString text = message ? message(key) : CErrorCenter::GetMessageW(key);
    // The CALL message names no instruction: it is taken as it stands.
    outText = key == QLatin1String("E1118") ? text : g_FormatText(text, {instruction});
    return false;
}
