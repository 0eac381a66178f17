/*
 * Keeps each target's handlers and update rules as id ranges in registration order, and walks a
 * chain of targets to run a command or set its interface state. Both lookups are linear and stop
 * at the first match. The router stores no targets: it asks its provider for the chain on each
 * call, so routing follows the current chain.
 */
#include "platform/core/commands.h"

void CCmdTarget::OnCommand(UINT id, std::function<void()> handler)
{
    m_handlers.push_back({{id, id}, [h = std::move(handler)](UINT) { h(); }});
}

void CCmdTarget::OnCommandRange(UINT first, UINT last, Handler handler)
{
    // Both bounds are inclusive, and where ranges overlap the earlier registration wins, so a
    // special case must be registered before a wider range.
    m_handlers.push_back({{first, last}, std::move(handler)});
}

void CCmdTarget::OnUpdate(UINT id, UpdateRule rule) { m_rules.push_back({{id, id}, std::move(rule)}); }

void CCmdTarget::OnUpdateRange(UINT first, UINT last, UpdateRule rule)
{
    m_rules.push_back({{first, last}, std::move(rule)});
}

bool CCmdTarget::OnCmdMsg(UINT id)
{
    for (auto& [r, h] : m_handlers)
        if (id >= r.first && id <= r.last) {
            // A handler must not register handlers on this same target, since growing the vector
            // could destroy the function while it runs.
            h(id);
            return true;
        }
    return false;
}

bool CCmdTarget::OnUpdateCmdUI(CCmdUI& ui)
{
    for (auto& [r, rule] : m_rules)
        if (ui.m_nID >= r.first && ui.m_nID <= r.last) {
            rule(ui);
            return true;
        }
    return false;
}

bool CCmdTarget::HasHandler(UINT id) const
{
    for (auto& [r, h] : m_handlers)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

bool CCmdTarget::HasUpdateRule(UINT id) const
{
    for (auto& [r, h] : m_rules)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

std::vector<std::pair<UINT, UINT>> CCmdTarget::HandlerRanges() const
{
    std::vector<std::pair<UINT, UINT>> out;
    for (auto& [r, h] : m_handlers)
        out.emplace_back(r.first, r.last);
    return out;
}

std::vector<std::pair<UINT, UINT>> CCmdTarget::UpdateRuleRanges() const
{
    std::vector<std::pair<UINT, UINT>> out;
    for (auto& [r, rule] : m_rules)
        out.emplace_back(r.first, r.last);
    return out;
}

bool CCommandRouter::Route(UINT id) const
{
    if (!m_chain)
        return false;
    for (CCmdTarget* t : m_chain())
        if (t && t->OnCmdMsg(id))
            return true;
    return false;
}

void CCommandRouter::Update(CCmdUI& ui) const
{
    if (!m_chain) {
        ui.m_bEnabled = false;
        return;
    }
    bool handled = false;
    for (CCmdTarget* t : m_chain()) {
        if (!t)
            continue;
        // A rule anywhere in the chain beats a bare handler: if the first target only handles the
        // id and the third has a rule, the third decides.
        if (t->OnUpdateCmdUI(ui))
            return;
        handled = handled || t->HasHandler(ui.m_nID);
    }
    // Reached only when no rule ran; the incoming enabled flag is overwritten either way.
    ui.m_bEnabled = handled;
}

bool CCommandRouter::IsHandled(UINT id) const
{
    if (!m_chain)
        return false;
    for (CCmdTarget* t : m_chain())
        if (t && t->HasHandler(id))
            return true;
    return false;
}
