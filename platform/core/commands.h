#pragma once
// Command ids and their routing. A command is offered to a chain of targets (active view,
// its document, the child frame, the main frame, the application); the first target that
// has a handler for the id runs it. Update rules decide enable/check state and are plain
// functions, so enable tables can be tested without menus.
#include "platform/core/wintypes.h"
#include <QString>
#include <functional>
#include <map>
#include <vector>

// State of one command's user-interface items, filled by an update rule.
struct CCmdUI {
    UINT m_nID = 0;
    bool m_bEnabled = true;
    int m_nCheck = 0;          // 0 unchecked, 1 checked, 2 indeterminate
    bool m_bTextSet = false;
    QString m_strText;
    bool m_bHandled = false;   // an update rule ran
    // Why the rule greys the command, shown in its prompt and tip (empty: no reason to give).
    QString m_strWhyGreyed;

    void Enable(bool on = true) { m_bEnabled = on; m_bHandled = true; }
    void SetCheck(int check = 1) { m_nCheck = check; m_bHandled = true; }
    void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    void SetText(const QString& text) { m_strText = text; m_bTextSet = true; m_bHandled = true; }
    void ExplainGreyed(const QString& why) { m_strWhyGreyed = why; }
};

class CCmdTarget {
public:
    using Handler = std::function<void(UINT id)>;
    using UpdateRule = std::function<void(CCmdUI&)>;

    virtual ~CCmdTarget() = default;

    void OnCommand(UINT id, std::function<void()> handler);
    void OnCommandRange(UINT first, UINT last, Handler handler);
    void OnUpdate(UINT id, UpdateRule rule);
    void OnUpdateRange(UINT first, UINT last, UpdateRule rule);

    // Runs the handler for id; false when this target has none.
    virtual bool OnCmdMsg(UINT id);
    // Runs the update rule for id; false when this target has none.
    virtual bool OnUpdateCmdUI(CCmdUI& ui);
    bool HasHandler(UINT id) const;
    bool HasUpdateRule(UINT id) const;
    // The id ranges (first, last) this target has handlers and update rules for.
    std::vector<std::pair<UINT, UINT>> HandlerRanges() const;
    std::vector<std::pair<UINT, UINT>> UpdateRuleRanges() const;

private:
    struct Range { UINT first, last; };
    std::vector<std::pair<Range, Handler>> m_handlers;
    std::vector<std::pair<Range, UpdateRule>> m_rules;
};

// Offers commands to the targets a chain provider returns, in order.
class CCommandRouter {
public:
    using Chain = std::function<std::vector<CCmdTarget*>()>;
    void SetChain(Chain chain) { m_chain = std::move(chain); }
    // True when some target handled the command.
    bool Route(UINT id) const;
    // Fills ui from the first target with an update rule. A command with a handler but no rule
    // is enabled; a command nobody handles is disabled (as the framework does).
    void Update(CCmdUI& ui) const;
    bool IsHandled(UINT id) const;
    // The targets a command is offered to now, in order.
    std::vector<CCmdTarget*> Targets() const { return m_chain ? m_chain() : std::vector<CCmdTarget*>{}; }

private:
    Chain m_chain;
};
