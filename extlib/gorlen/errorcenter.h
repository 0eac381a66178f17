#pragma once
// The messages of the output pane: compile results, check results and notes, in the order
// they came. The pane shows them; it does not own them.
#include <QString>
#include <QVector>
#include <functional>

struct tagErrorMessage {
    int nType = 0;       // 0 note, 1 warning, 2 error
    QString strText;
    QString strFile;     // program file the message refers to (may be empty)
    int nLine = -1;      // position in that file, -1 when none
    int nColumn = -1;
};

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

private:
    QVector<tagErrorMessage> m_messages;
    std::function<void()> m_listener;
};
