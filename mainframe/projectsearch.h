#pragma once
// The searches over every program of the project: the find sheet's "all programs" scope (find
// next and replace move from program to program, replace all works through every program,
// find all lists every match) and the find-in-project dialog's file search. Open programs are
// searched in their views, so unsaved edits count and each replacement is an undoable step of
// its document; closed programs are read from their files and never written.
//
// CProjectSearch holds the walk without windows; the main window hands it its surroundings as
// an IProjectSearchHost (tests hand it their own).
#include "app/framesvc.h"
#include <QStringList>

class IProjectSearchHost {
public:
    virtual ~IProjectSearchHost() = default;
    // The project's IL, ladder and chart programs (full paths) in project-list order.
    virtual QStringList ProjectPrograms() const = 0;
    // The programs open in windows, the active one first (only it with activeOnly).
    virtual QStringList OpenPrograms(bool activeOnly) const = 0;
    // Opens or activates the program's window; false when it is not one of the project's.
    virtual bool OpenProgram(const QString& path) = 0;
    // Opens or activates it with its cursor at the start.
    virtual bool OpenProgramAtStart(const QString& path) = 0;
    // The search part of the active window's view; null for a window that takes no part.
    virtual IProgramSearchView* ActiveSearchView() const = 0;
    // The view of the program's open window (without activating it); null when none takes part.
    virtual IProgramSearchView* SearchViewOf(const QString& path) const = 0;
    // The active view finds the first match at or after its start (the sheet's find next with
    // the from-cursor flag).
    virtual void FindFromStart() = 0;
    // Tells the user the number of replacements (message 62272).
    virtual void TellReplaced(int count) = 0;
    // Asks whether to save each modified document; false as soon as the user cancels one
    // question (the search then does not start).
    virtual bool AskToSaveModified() = 0;
};

class CProjectSearch {
public:
    CProjectSearch(IProjectSearchHost& host, const tagFindRequest& request) : m_host(host), m_request(request) {}

    // The number of matches in one program: in its view when it is open, else in its file. With
    // list each match becomes a line of the find page, and a program that could not be searched
    // (protected and locked, unreadable) is named there.
    int SearchProgram(const QString& path, bool open, bool list);

    // Find next: in the active view after its caret, else in the next program that has a match
    // (around to the active one, which then starts over at its start).
    void FindNext();
    // Replace: the selected match in the active view, else moves to the next program with one.
    void Replace();
    // Replace all in every program, one undoable step per open program; the total is told.
    // Closed programs with a match are opened first; nothing is saved.
    int ReplaceAll();
    // Find all: every match of every program (all) or of the active one into the find page,
    // between its start line and summary. Nothing happens while no program is active.
    int FindAll(bool all);

    // The files searched by the last FindAll (every program of the list counts).
    int FilesSearched() const { return m_nFiles; }

private:
    bool FindNextInView();
    void FindInNextProgram();
    bool IsOpen(const QStringList& open, const QString& path) const { return open.contains(path); }

    IProjectSearchHost& m_host;
    tagFindRequest m_request;
    int m_nFiles = 0;
};
