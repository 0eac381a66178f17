// A positioning guide for the tests: one subroutine in the form the host reads back, and the
// modification of such a program (what it was handed is shown in its dialog).
#include "scriptguide.h"

// Both ways in, the inherited Instruction and ModifyWexol, end in Run, so the script left in the
// dialog decides the result. Q_INTERFACES is what lets qobject_cast find IGuideModifier on the
// plug-in object.
class CTestWexol : public CScriptGuide, public IGuideModifier {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IInstructionGuide_iid FILE "wexol.json")
    Q_INTERFACES(IGuideModifier)
public:
    int GetGuideID() const override { return 1; }
    int ModifyWexol(const tagGuideParam* param, const tagWexolGuideData* data, tagGuideResult* result) override
    {
        // The 0 returned here is the same answer Run gives for a cancelled dialog. param only has
        // to be present: none of it goes into the text.
        if (!param || !data)
            return 0;
        QString received = QStringLiteral("name=%1 register=%2 relay=%3 source=%4,%5 motion=%6,%7,%8,%9 steps=")
                               .arg(data->strName)
                               .arg(data->nFirstRegister)
                               .arg(data->nRelay)
                               .arg(data->nSourceTens)
                               .arg(data->nSourceUnits)
                               .arg(data->nMotion[0])
                               .arg(data->nMotion[1])
                               .arg(data->nMotion[2])
                               .arg(data->nMotion[3]);
        // A step with key 3 and kind 1 adds "3:1", then its values, each after a space, then a
        // semicolon. Without steps the text ends at "steps=".
        for (auto it = data->mapSteps.cbegin(); it != data->mapSteps.cend(); ++it) {
            received += QStringLiteral("%1:%2").arg(it.key()).arg(it.value().nKind);
            for (int v : it.value().nValue)
                received += u' ' + QString::number(v);
            received += u';';
        }
        // M30 and D202 differ from the default script's M20 and D102, so a result shows which call
        // produced it.
        return Run(received, QStringLiteral("SUB POSITION\nLD M30\nMOV 47 D202\nMOV 0 D203\nLIN D202 Y0 Y1 Y2 Y3\nSRET"), result);
    }

protected:
    QString DefaultScript() const override
    {
        return QStringLiteral("SUB POSITION\nLD M20\nMOV 35 D102\nMOV 0 D103\nMOV 1 D104\nMOV 2 D105\n"
                              "LIN D102 Y0 Y1 Y2 Y3\nSRET");
    }
};

#include "wexol.moc"
