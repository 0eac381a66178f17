/*
 * Takes the model's default record through the wizard and generates the subprograms only when it
 * finishes, so a cancelled run leaves the result untouched.
 */
#include "plugins/ferrik/ptoguide.h"
#include "plugins/ferrik/ptodialogs.h"
#include "plugins/ferrik/ptogenerate.h"

int CPTOGuide::Run(const tagGuideParam* param, tagGuideResult* result)
{
    if (!param)
        return 0;
    // RunWizard reads the host's record from here and refuses without it.
    m_pParam = param;
    tagPTOConfig config = tagPTOConfig::ForModel(param->nModelID);
    if (!RunWizard(config))
        return 0;
    g_GeneratePTO(result, &config);
    return 1;
}

bool CPTOGuide::RunWizard(tagPTOConfig& config)
{
    if (!m_pParam)
        return false;
    return m_runWizard ? m_runWizard(config, *m_pParam, m_pParent) : g_RunPTOWizard(config, *m_pParam, m_pParent, m_writers);
}
