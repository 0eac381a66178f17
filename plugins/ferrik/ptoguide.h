#pragma once
// The pulse-output guide: runs the wizard on a host record and writes the two subprograms.
#include "plugins/api/guideapi.h"
#include "plugins/ferrik/ptoconfig.h"
#include <QStringList>
#include <functional>

class QWidget;

class CPTOGuide {
public:
    virtual ~CPTOGuide() = default;
    static constexpr int kGuideID = 2;

    // 0 for a null record or a cancelled wizard, else 1; a null result runs the wizard and
    // writes nothing.
    int Run(const tagGuideParam* param, tagGuideResult* result);
    bool RunWizard(tagPTOConfig& config);

    QWidget* m_pParent = nullptr;
    // The wizard (replaced by tests of the entry alone).
    std::function<bool(tagPTOConfig&, const tagGuideParam&, QWidget*)> m_runWizard;
    // The places of the project that write D registers first to last (the host's answer; unset:
    // the element page asks nothing).
    std::function<QStringList(int first, int last)> m_writers;

private:
    const tagGuideParam* m_pParam = nullptr;
};
