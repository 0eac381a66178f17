#pragma once
// The messages of the output pane: compile results, check results and notes, in the order
// they came. The pane shows them; it does not own them.
#include "platform/core/messages.h"
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

// The output pane's pages.
enum EnumErrorDisplayPage : int { emPageComm = 1, emPageCompile = 2, emPageConvert = 3, emPageFind = 4 };

// One message. It travels to the output pane as the lParam of WM_OUTPUT_MESSAGE (a payload when
// posted from another thread).
struct tagErrorMessage : CMsgPayload {
    int nType = 0;       // 0 note, 1 warning, 2 error
    QString strText;
    QString strFile;     // program file the message refers to (may be empty)
    int nLine = -1;      // position in that file (line of an IL or data-block text), -1 when none
    int nColumn = -1;

    // Paged form read by the output pane.
    QString strCode;           // "E1001", "W2001", empty for plain lines
    QString strFilePath;       // program file of the location
    int nPage = 0;             // EnumErrorDisplayPage
    int nLocationKind = -1;    // 0 ladder cell, 1 and 2 SFC element (inner ladder cell), 3 text line, 4 system block
    int nIndex = -1;           // position within its page, set by the store
    int nArgSet = 0;           // variant of the catalogue text
    int nSfcRow = -1, nSfcCol = -1;
    int nRow = -1, nCol = -1;
};

// A search that lists its matches in the find page: the page is emptied and gets the start line
// (62852 with the find text); after the matches the summary (62851: text, matches, files).
void g_BeginFindList(const QString& findText);
void g_EndFindList(const QString& findText, int matches, int files);

class CErrorCenter {
public:
    static CErrorCenter* Instance();

    void AddMessage(const tagErrorMessage& message);
    void AddMessage(int type, const QString& text);
    void ClearAllMessage();
    const QVector<tagErrorMessage>& GetMessages() const { return m_messages; }
    int GetMessageCount() const { return int(m_messages.size()); }
    int GetErrorCount() const;
    // Called after every change (the output pane refreshes).
    void SetChangeListener(std::function<void()> listener) { m_listener = std::move(listener); }

    // Pages of the output pane. The window set here gets WM_OUTPUT_MESSAGE for every message
    // added (lParam: the record, nIndex its position in the page) and with wParam page + 2 when
    // a page holding messages is cleared.
    void SetOutputWnd(HWND wnd);
    HWND GetOutputWnd() const;
    // Takes the record, files it under its nPage and returns its index (-1 for a page that is
    // not one of the four; the record is then dropped).
    int AddMessage(tagErrorMessage* record);
    // The record's strCode and nArgSet choose the catalogue entry; its text is formatted with
    // text and then args; kind and page come from the entry (the record's own page when the
    // catalogue lacks the code).
    int AddMessage(tagErrorMessage* record, const QString& text, const QStringList& args = {});
    // Copy of the message at an index of a page; FALSE when the page holds none there.
    BOOL GetMessageW(int index, int page, tagErrorMessage& out) const;
    // The text of a message id formatted with the arguments, in the language of the string
    // tables: the catalogue's text of a code (variant 0), else, for a number, the string table's
    // text of that id. The one lookup for every id a check hands back.
    static QString GetMessageW(const QString& code, const QStringList& args = {});
    int GetPageCount(int page) const;
    void ClearMessage(int page);

private:
    void Notify(WPARAM wParam, const tagErrorMessage* record);

    QVector<tagErrorMessage> m_messages;
    std::function<void()> m_listener;
    mutable QMutex m_pageLock;
    std::vector<std::unique_ptr<tagErrorMessage>> m_pages[4];
    HWND m_outputWnd = 0;
};
