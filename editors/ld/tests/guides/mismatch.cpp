// Libraries that look like guides but are none for this host: each names itself in a way the
// host refuses (GUIDE_KIND selects which), so that none of them is ever loaded.
#include "scriptguide.h"

class CMismatchGuide : public CScriptGuide {
    Q_OBJECT
#if GUIDE_KIND == 1
    Q_PLUGIN_METADATA(IID IInstructionGuide_iid FILE "lettercase.json")
#elif GUIDE_KIND == 2
    Q_PLUGIN_METADATA(IID IInstructionGuide_iid FILE "newapi.json")
#elif GUIDE_KIND == 3
    Q_PLUGIN_METADATA(IID IInstructionGuide_iid FILE "othername.json")
#else
    Q_PLUGIN_METADATA(IID IInstructionGuide_iid FILE "pulseonly.json")
#endif
public:
    int GetGuideID() const override
    {
        return 4;
    }

protected:
    QString DefaultScript() const override
    {
        return QStringLiteral("SUB PULSE_ONLY\nLD SM0\nSRET");
    }
};

#include "mismatch.moc"
