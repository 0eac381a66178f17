#pragma once
// The document windows in the order of their use, the one used last first, and the walk through
// them that Ctrl+Tab makes. While Ctrl is held the order stands still: each Tab steps one further
// into the past (Shift+Tab one back), and whatever gets activated on the way (the walk's own
// activations, a window answering late) leaves the order as it was. Letting Ctrl go ends the walk:
// the window landed on comes first and the others keep their places behind it, so a single
// Ctrl+Tab goes back and forth between the last two and holding Ctrl reaches every window.
#include <QList>
#include <QObject>
#include <QPointer>

class CUseOrder {
public:
    // A window was activated: it goes first, unless a walk is on.
    void Used(QObject* w);
    // The open windows by their use; those never activated follow in the order given.
    QList<QObject*> Order(const QList<QObject*>& open) const;

    // One step of the walk, which begins at the first step (in front then: `active`, or the window
    // used last); the window to show, null when none is open. With one window open the step stays
    // on it.
    QObject* Step(const QList<QObject*>& open, QObject* active, bool forward);
    // Ctrl let go: `landed` (the window in front now) goes first; nothing when no walk is on.
    void End(QObject* landed);
    bool Walking() const { return m_bWalking; }

private:
    QList<QPointer<QObject>> m_order;  // the last used first
    QList<QPointer<QObject>> m_walk;   // the order as it stood when the walk began
    qsizetype m_nAt = 0;               // where the walk stands in it
    bool m_bWalking = false;
};
