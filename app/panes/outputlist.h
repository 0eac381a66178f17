#pragma once
// One page of the output pane: a list whose line index is the message's index within its page of
// the message store. Its context menu clears the page, goes to the selected message's location
// or hides the pane; a double-click or Enter also goes to the location and F1 opens the message's
// help.
#include "platform/core/commands.h"
#include <QListWidget>

class COutputBar;
struct tagErrorMessage;

// Where going to a message's location leads.
struct tagOutputLocation {
    enum EKind { None, SystemBlock, Program } kind = None;
    QString path;
    int a = -1, b = -1, c = -1, d = -1;   // the arguments of CStrovikApp::OpenProgramAt
    bool operator==(const tagOutputLocation&) const = default;
};


class COutputList : public QListWidget, public CCmdTarget {
    Q_OBJECT
public:
    COutputList(int page, COutputBar* bar, QWidget* parent = nullptr);

    int GetPage() const { return m_nPage; }
    // The location a message leads to (kind None: nothing to open).
    static tagOutputLocation LocationOf(const tagErrorMessage& message);
    // "定位到错误 ..." is offered for a compile or convert line whose code begins with E or W.
    static bool CanGoToLocation(int page, bool hasSelection, const QString& code);

    // The selected line's record from the store; false without a selection or record.
    bool GetSelectedMessage(tagErrorMessage& out) const;
    // Goes to the selected message's location (pages compile, convert and find).
    void GoToLocation();
    // F1: the help topic of the selected message's code.
    void ShowMessageHelp();
    // The menu at a screen point; asked for by the keyboard, at the current line with its first
    // command active.
    void ShowContextMenu(const QPoint& globalPos, bool byKeyboard = false);
    // Where a menu asked for by the keyboard opens: in the current line (global).
    QPoint KeyboardMenuPoint();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int m_nPage;
    COutputBar* m_pBar;
};
