#include "mainframe/projectsearch.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/programsearch.h"
#include "platform/widgets/waitcursor.h"

int CProjectSearch::SearchProgram(const QString& path, bool open, bool list)
{
    if (open) {
        // The window's content is what the user sees, saved or not; a window of another kind
        // (a chart) takes no part.
        IProgramSearchView* view = m_host.SearchViewOf(path);
        return view ? view->FindAllInProgram(m_request, path, list) : 0;
    }
    const gorlen::tagProgramSearch r =
        gorlen::SearchProgramFile(path, m_request.findWhat, m_request.matchCase, m_request.wholeWord, list);
    if (list && (r.outcome == gorlen::EProgramSearch::Protected || r.outcome == gorlen::EProgramSearch::Unreadable))
        gorlen::AddSkippedProgramToFindPage(path, r.outcome);
    return r.matches;
}

bool CProjectSearch::FindNextInView()
{
    IProgramSearchView* view = m_host.ActiveSearchView();
    return view && view->FindNextInProgram(m_request);
}

void CProjectSearch::FindNext()
{
    if (!FindNextInView())
        FindInNextProgram();
}

void CProjectSearch::Replace()
{
    IProgramSearchView* view = m_host.ActiveSearchView();
    if (view && view->ReplaceInProgram(m_request))
        return;
    FindInNextProgram();
}

void CProjectSearch::FindInNextProgram()
{
    const QStringList open = m_host.OpenPrograms(false);
    const QString current = open.value(0);
    const QStringList programs = m_host.ProjectPrograms();
    const qsizetype at = programs.indexOf(current);
    QString target;
    // After the current program to the end of the list (nothing when it is not in the list)...
    if (at >= 0) {
        for (qsizetype i = at + 1; i < programs.size() && target.isEmpty(); ++i)
            if (SearchProgram(programs[i], IsOpen(open, programs[i]), false) > 0)
                target = programs[i];
    }
    // ...then from the start up to it.
    for (qsizetype i = 0; i < programs.size() && target.isEmpty() && programs[i] != current; ++i)
        if (SearchProgram(programs[i], IsOpen(open, programs[i]), false) > 0)
            target = programs[i];
    // No other program has a match: the current one starts over at its start.
    if (target.isEmpty())
        target = current;
    if (target.isEmpty() || !m_host.OpenProgramAtStart(target))
        return;
    m_host.FindFromStart();
}

int CProjectSearch::ReplaceAll()
{
    CWaitCursor wait;
    const QString current = m_host.OpenPrograms(true).value(0);
    const QStringList open = m_host.OpenPrograms(false);
    int total = 0;
    for (const QString& path : m_host.ProjectPrograms()) {
        if (!IsOpen(open, path) && SearchProgram(path, false, false) == 0)
            continue;
        if (!m_host.OpenProgram(path))
            continue;
        // A Replace All cancelled in one program ends it for the programs after it too.
        if (IProgramSearchView* view = m_host.ActiveSearchView()) {
            const int replaced = view->ReplaceAllInProgram(m_request);
            if (replaced < 0)
                break;
            total += replaced;
        }
    }
    if (!current.isEmpty())
        m_host.OpenProgram(current);
    m_host.TellReplaced(total);
    return total;
}

int CProjectSearch::FindAll(bool all)
{
    const QStringList active = m_host.OpenPrograms(true);
    if (active.isEmpty())
        return 0;
    CWaitCursor wait;
    g_BeginFindList(m_request.findWhat);
    int matches = 0;
    m_nFiles = 0;
    if (!all) {
        m_nFiles = 1;
        if (IProgramSearchView* view = m_host.ActiveSearchView())
            matches = view->FindAllInProgram(m_request, active.first(), true);
    } else {
        const QStringList open = m_host.OpenPrograms(false);
        for (const QString& path : m_host.ProjectPrograms()) {
            matches += SearchProgram(path, IsOpen(open, path), true);
            ++m_nFiles;
        }
    }
    g_EndFindList(m_request.findWhat, matches, m_nFiles);
    return matches;
}
