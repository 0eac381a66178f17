/*
 * Ties the program editors to the cut wizard service. g_RunCutWizardOn takes the first word of an
 * instruction, has g_CutWizardCode turn it into a wizard code through the instruction queryer,
 * collects the operand data types and hands everything to ICutWizards. A zero code ends the run
 * quietly, while a missing service is reported to the user.
 */
#include "app/cutwizards.h"

#include "app/appservices.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/convertstring.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"

namespace {
constexpr int kFlyCutCode = 61911;
constexpr int kChasingCutCode = 61912;
}  // namespace

int g_CutWizardCode(const QString& mnemonic)
{
    IInstructionQueryer* q = AfxGetApp() ? AfxGetApp()->GetInstructionQueryer() : nullptr;
    if (!q || mnemonic.isEmpty())
        return 0;
    tagInstructionInfo info;
    info.strName = g_fConvertString(mnemonic.toUpper(), 0);
    if (!q->GetInstructionInfo(info))
        return 0;
    // Other known instructions also have an nCode, so anything but these two becomes 0.
    return info.nCode == kFlyCutCode || info.nCode == kChasingCutCode ? info.nCode : 0;
}

bool g_RunCutWizardOn(const QString& instructionText, bool readOnly, QString& result)
{
    const QString mnemonic = instructionText.section(u' ', 0, 0, QString::SectionSkipEmpty);
    const int code = g_CutWizardCode(mnemonic);
    if (!code)
        return false;
    // No null check is needed: without an application the code above would have been 0.
    CStrovikApp* app = AfxGetApp();
    ICutWizards* wizards = app->Services().Get<ICutWizards>();
    if (!wizards) {
        g_ReportNotAvailable(mnemonic);
        return false;
    }
    // The operands' data types decide how each rewritten constant is written.
    QList<unsigned> dataTypes;
    // The types are optional: if the lookup fails, the wizard still runs, with an empty list.
    if (IInstructionQueryer* q = app->GetInstructionQueryer()) {
        QList<DWORD> types, ios;
        const QString path =
            QStringLiteral("//INSTRUCTION_DESC/INSTRUCTION/") + g_fConvertString(mnemonic.toUpper(), 0) + QStringLiteral("/operand");
        if (q->GetOperandTypesEx(path, types, ios, nullptr))
            for (DWORD t : types)
                dataTypes.append(unsigned(t));
    }
    return wizards->RunCutWizard(code, instructionText, readOnly, dataTypes, result);
}
