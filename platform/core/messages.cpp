#include "platform/core/messages.h"
#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <unordered_map>

// Qt's event queue hands a message from the sender's thread to the receiver's under locks of
// its own library, which ThreadSanitizer does not see: the hand-over is told to it here, so that
// what a sender did before posting is ordered before what the receiver does with the message.
#if defined(__SANITIZE_THREAD__)
#define QUILLET_HAS_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLET_HAS_TSAN 1
#endif
#endif
#ifdef QUILLET_HAS_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace {
void HandOver(void* token)
{
#ifdef QUILLET_HAS_TSAN
    __tsan_release(token);
#else
    Q_UNUSED(token);
#endif
}
void TakeOver(void* token)
{
#ifdef QUILLET_HAS_TSAN
    __tsan_acquire(token);
#else
    Q_UNUSED(token);
#endif
}

const QEvent::Type kMsgEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct MsgEvent : QEvent {
    MsgEvent(UINT m, WPARAM w, LPARAM l, std::unique_ptr<CMsgPayload> p, QSemaphore* done, LRESULT* result)
        : QEvent(kMsgEvent), msg(m), wParam(w), lParam(l), payload(std::move(p)), done(done), result(result) {}
    ~MsgEvent() override
    {
        TakeOver(this);  // also when the message is dropped undelivered
        if (done) {
            // A dropped synchronous message must not leave its sender waiting.
            HandOver(done);
            done->release();
        }
    }
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::unique_ptr<CMsgPayload> payload;
    QSemaphore* done;
    LRESULT* result;
};
}

class CMsgWnd::Mailbox : public QObject {
public:
    explicit Mailbox(CMsgWnd* owner) : m_owner(owner) {}
    bool event(QEvent* e) override
    {
        TakeOver(e);  // before the first look at the event, its type
        if (e->type() != kMsgEvent)
            return QObject::event(e);
        auto* me = static_cast<MsgEvent*>(e);
        LPARAM l = me->payload ? reinterpret_cast<LPARAM>(me->payload.get()) : me->lParam;
        LRESULT r = m_owner ? m_owner->OnMessage(me->msg, me->wParam, l) : 0;
        if (me->result)
            *me->result = r;
        return true;
    }
    CMsgWnd* m_owner;
};

struct MsgRegistry {
    QMutex mutex;
    std::unordered_map<HWND, CMsgWnd*> targets;
    std::atomic<HWND> next{1};

    static MsgRegistry& Get()
    {
        static MsgRegistry r;
        return r;
    }
    static QObject* MailboxOf(CMsgWnd* w) { return w->m_mailbox; }
};

CMsgWnd::CMsgWnd() : m_mailbox(new Mailbox(this))
{
    auto& reg = MsgRegistry::Get();
    m_hWnd = reg.next.fetch_add(1);
    QMutexLocker lock(&reg.mutex);
    reg.targets.emplace(m_hWnd, this);
}

CMsgWnd::~CMsgWnd()
{
    auto& reg = MsgRegistry::Get();
    {
        QMutexLocker lock(&reg.mutex);
        reg.targets.erase(m_hWnd);
        m_mailbox->m_owner = nullptr;
    }
    // Deleting the mailbox drops the messages still queued for it (and frees their payloads).
    delete m_mailbox;
}

static bool PostImpl(HWND target, UINT msg, WPARAM w, LPARAM l, std::unique_ptr<CMsgPayload> payload)
{
    auto& reg = MsgRegistry::Get();
    QMutexLocker lock(&reg.mutex);
    auto it = reg.targets.find(target);
    if (it == reg.targets.end())
        return false;
    auto* event = new MsgEvent(msg, w, l, std::move(payload), nullptr, nullptr);
    HandOver(event);
    QCoreApplication::postEvent(MsgRegistry::MailboxOf(it->second), event);
    return true;
}

bool PostMessage(HWND target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return PostImpl(target, msg, wParam, lParam, nullptr);
}

bool PostMessage(HWND target, UINT msg, WPARAM wParam, std::unique_ptr<CMsgPayload> payload)
{
    return PostImpl(target, msg, wParam, 0, std::move(payload));
}

LRESULT SendMessage(HWND target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& reg = MsgRegistry::Get();
    QSemaphore done;
    LRESULT result = 0;
    {
        QMutexLocker lock(&reg.mutex);
        auto it = reg.targets.find(target);
        if (it == reg.targets.end())
            return 0;
        CMsgWnd* wnd = it->second;
        if (MsgRegistry::MailboxOf(wnd)->thread() == QThread::currentThread()) {
            lock.unlock();
            return wnd->OnMessage(msg, wParam, lParam);
        }
        auto* event = new MsgEvent(msg, wParam, lParam, nullptr, &done, &result);
        HandOver(event);
        QCoreApplication::postEvent(MsgRegistry::MailboxOf(wnd), event);
    }
    done.acquire();
    TakeOver(&done);
    return result;
}

bool IsWindow(HWND target)
{
    auto& reg = MsgRegistry::Get();
    QMutexLocker lock(&reg.mutex);
    return reg.targets.count(target) != 0;
}
