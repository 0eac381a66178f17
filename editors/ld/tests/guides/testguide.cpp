// The test guide: two subroutines and an interrupt routine for every model.
#include "scriptguide.h"

class CTestGuide : public CScriptGuide {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IInstructionGuide_iid FILE "testguide.json")
public:
    int GetGuideID() const override { return 2; }

protected:
    QString DefaultScript() const override
    {
        return QStringLiteral("SUB GUIDE_SET\n// step table\nLD SM0\nMOV K100 D100\nSRET\n"
                              "SUB GUIDE_RUN\nLD M0\nMOV K5 D102\nSRET\n"
                              "INT GUIDE_INT\nLD SM0\nMOV K1 D101\nIRET");
    }
};

#include "testguide.moc"
