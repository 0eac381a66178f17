/*
 * Keeps messages in two separate stores: a flat list whose changes call a listener, and four pages
 * of owned records whose changes are sent to the output window. A record added to a page is
 * indexed and copied under the page lock, then announced once the lock is released; clearing a
 * page follows the same order. That lock guards the pages and the window handle, not the flat list
 * or its listener.
 */
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/strings.h"
#include "extlib/gorlen/msgcatalogue.h"
#include <QCoreApplication>
#include <QThread>

CErrorCenter* CErrorCenter::Instance()
{
    static CErrorCenter center;
    return &center;
}

void CErrorCenter::AddMessage(const tagErrorMessage& message)
{
    m_messages.push_back(message);
    if (m_listener)
        m_listener();
}

void CErrorCenter::AddMessage(int type, const QString& text)
{
    tagErrorMessage m;
    m.nType = type;
    m.strText = text;
    AddMessage(m);
}

void CErrorCenter::ClearAllMessage()
{
    // Each page that holds records sends its own clear notice; the listener, when set, is then
    // called once even if nothing was stored.
    for (int page = emPageComm; page <= emPageFind; ++page)
        ClearMessage(page);
    m_messages.clear();
    if (m_listener)
        m_listener();
}

int CErrorCenter::GetErrorCount() const
{
    int n = 0;
    // Counts the flat list only; records filed in the pages by the pointer overload do not enter
    // it.
    for (const auto& m : m_messages)
        n += m.nType == 2;
    return n;
}

void CErrorCenter::SetOutputWnd(HWND wnd)
{
    QMutexLocker lock(&m_pageLock);
    m_outputWnd = wnd;
}

HWND CErrorCenter::GetOutputWnd() const
{
    QMutexLocker lock(&m_pageLock);
    return m_outputWnd;
}

// Call it without m_pageLock held: GetOutputWnd takes that lock, and the mutex is not recursive.
void CErrorCenter::Notify(WPARAM wParam, const tagErrorMessage* record)
{
    const HWND wnd = GetOutputWnd();
    if (!wnd)
        return;
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        // SendMessage returns after the window has handled the message, so a record on the
        // caller's stack lives long enough.
        SendMessage(wnd, WM_OUTPUT_MESSAGE, wParam,
                    record ? LPARAM(static_cast<const CMsgPayload*>(record)) : 0);
        return;
    }
    // From a worker: the pane gets its own copy when it handles the message.
    std::unique_ptr<CMsgPayload> copy;
    if (record)
        copy = std::make_unique<tagErrorMessage>(*record);
    PostMessage(wnd, WM_OUTPUT_MESSAGE, wParam, std::move(copy));
}

namespace {
void AddFindLine(const QString& text)
{
    auto* record = new tagErrorMessage;
    record->nPage = emPageFind;
    record->strText = text;
    CErrorCenter::Instance()->AddMessage(record);
}
}  // namespace

void g_BeginFindList(const QString& findText)
{
    CErrorCenter::Instance()->ClearMessage(emPageFind);
    AddFindLine(g_FormatString(62852, {findText}));
}

void g_EndFindList(const QString& findText, int matches, int files)
{
    AddFindLine(g_FormatString(62851, {findText, QString::number(matches), QString::number(files)}));
}

int CErrorCenter::AddMessage(tagErrorMessage* record)
{
    // Owned from the start, so a record refused for its page is freed on return.
    std::unique_ptr<tagErrorMessage> owned(record);
    if (!owned || owned->nPage < emPageComm || owned->nPage > emPageFind)
        return -1;
    tagErrorMessage copy;
    {
        QMutexLocker lock(&m_pageLock);
        auto& page = m_pages[owned->nPage - 1];
        owned->nIndex = int(page.size());
        // After the unlock another thread may clear the page and free the stored record, so the
        // notice and the return value use this copy.
        copy = *owned;
        page.push_back(std::move(owned));
    }
    Notify(0, &copy);   // wParam 3-6 would read as a clear
    return copy.nIndex;
}

int CErrorCenter::AddMessage(tagErrorMessage* record, const QString& text, const QStringList& args)
{
    if (!record)
        return -1;
    const auto& catalogue = CMsgCatalogue::Instance();
    QStringList all{text};
    all += args;
    record->strText = catalogue.Format(record->strCode, record->nArgSet, all);
    // Entry kind 1 becomes type 2 (error), other kinds type 1 (warning). Without an entry the
    // record keeps its page, and one still at the default 0 is refused below.
    if (const auto* e = catalogue.FindNearest(record->strCode, record->nArgSet)) {
        record->nPage = e->nPage;
        record->nType = e->nType == 1 ? 2 : 1;
    }
    return AddMessage(record);
}

BOOL CErrorCenter::GetMessageW(int index, int page, tagErrorMessage& out) const
{
    QMutexLocker lock(&m_pageLock);
    if (page < emPageComm || page > emPageFind || index < 0 || index >= int(m_pages[page - 1].size()))
        return FALSE;
    out = *m_pages[page - 1][index];
    return TRUE;
}

QString CErrorCenter::GetMessageW(const QString& code, const QStringList& args)
{
    const CMsgCatalogue& catalogue = CMsgCatalogue::Instance();
    // The catalogue goes first. A code it lacks, such as "62852", is parsed and looked up in the
    // string table; one that is no number, or whose text is empty, falls through to Format.
    if (!catalogue.FindNearest(code, 0)) {
        bool number = false;
        const uint id = code.toUInt(&number);
        if (const QString text = number ? g_LoadString(id) : QString(); !text.isEmpty())
            return g_FormatText(text, args);
    }
    return catalogue.Format(code, 0, args);
}

int CErrorCenter::GetPageCount(int page) const
{
    QMutexLocker lock(&m_pageLock);
    return page >= emPageComm && page <= emPageFind ? int(m_pages[page - 1].size()) : 0;
}

void CErrorCenter::ClearMessage(int page)
{
    if (page < emPageComm || page > emPageFind)
        return;
    {
        QMutexLocker lock(&m_pageLock);
        if (m_pages[page - 1].empty())
            return;   // nothing to tell: also ends the pane's own clear, which calls back here
        m_pages[page - 1].clear();
    }
    Notify(WPARAM(page + 2), nullptr);
}
