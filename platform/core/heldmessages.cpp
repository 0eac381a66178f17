/*
 * Puts a holder in place of the current prompt service and keeps that service inside it, so that
 * boxes with only an OK button queue up while other prompts pass straight through. The destructor
 * puts the inner service back first and then replays the queue through it.
 */
#include "platform/core/heldmessages.h"
#include <memory>
#include <vector>

class CHeldMessages::CHolder : public IPromptService {
public:
    struct Held {
        QString text, caption;
        UINT flags, id;
    };
    int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) override
    {
        // Other button sets need the user's real answer; a lone OK has one outcome, so IDOK can be
        // returned before the box was seen.
        if ((flags & MB_TYPEMASK) != MB_OK)
            return inner->MessageBox(text, caption, flags, stringId);
        held.push_back({text, caption, flags, stringId});
        return IDOK;
    }
    QString FileDialog(const CFileDialogRequest& request) override { return inner->FileDialog(request); }
    QString FolderDialog(const QString& title, const QString& initialPath) override { return inner->FolderDialog(title, initialPath); }
    void Notice(const QString& text, const QString& caption, UINT flags, UINT stringId) override
    {
        inner->Notice(text, caption, flags, stringId);
    }
    void WithdrawNotice(UINT stringId) override { inner->WithdrawNotice(stringId); }

    std::unique_ptr<IPromptService> inner;
    std::vector<Held> held;
};

CHeldMessages::CHeldMessages()
{
    auto holder = std::make_unique<CHolder>();
    m_holder = holder.get();
    m_holder->inner = g_SetPromptService(std::move(holder));
}

CHeldMessages::~CHeldMessages()
{
    // A service installed over the holder meanwhile keeps it (and what it holds).
    if (&g_PromptService() != m_holder)
        return;
    // self owns the holder from here on, which keeps m_holder valid for the next line; dropping
    // the returned pointer would free it at once.
    const std::unique_ptr<IPromptService> self = g_SetPromptService(std::move(m_holder->inner));
    const std::vector<CHolder::Held> held = std::move(m_holder->held);
    for (const CHolder::Held& h : held)
        g_PromptService().MessageBox(h.text, h.caption, h.flags, h.id);
}
