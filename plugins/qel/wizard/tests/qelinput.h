#pragma once
// The user's input on the wizard's shown widgets: clicks on tree items, grid cells and buttons,
// and the choice of a list entry through its open popup.
#include "platform/core/prompt.h"
#include <QAbstractItemView>
#include <QDialog>
#include <QPushButton>
#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace qelinput {

inline void Click(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(w, button, {}, w->rect().center());
}

// The item of the tree whose text path (root first) is given; null when there is none.
inline QTreeWidgetItem* Item(QTreeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* at = nullptr;
    for (const QString& text : path) {
        QTreeWidgetItem* next = nullptr;
        const int n = at ? at->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* c = at ? at->child(i) : tree->topLevelItem(i);
            if (c->text(0) == text)
                next = c;
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

inline void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

inline void ClickCell(QTableWidget* grid, int row, int column)
{
    grid->scrollToItem(grid->item(row, column));
    QApplication::processEvents();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, column)).center());
}

// Opens the list's popup with a click, moves the highlight `down` entries and takes it with Return.
inline void ChooseInPopup(QComboBox* list, int down)
{
    Click(list);
    QAbstractItemView* view = list->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return;
    for (int i = 0; i < down; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
}

// Message boxes that take the focus as real ones do: each shows a window that holds the focus
// until the box is answered with its default button. The ids are recorded.
class CFocusTakingPrompt final : public IPromptService {
public:
    int MessageBox(const QString& text, const QString&, UINT flags, UINT id) override
    {
        ids.push_back(id);
        QWidget* owner = QApplication::activeWindow();
        {
            QDialog box(owner);
            box.setModal(true);
            auto* ok = new QPushButton(text, &box);
            box.show();
            box.activateWindow();
            ok->setFocus();
            // The focus reaches the box the way it does on a desktop: the window it left is told.
            (void)QTest::qWaitFor([ok] { return QApplication::focusWidget() == ok; }, 2000);
        }
        // Answered, the box gives the activation back to its window.
        if (owner) {
            owner->activateWindow();
            (void)QTest::qWaitForWindowActive(owner, 2000);
        }
        return g_DefaultButton(flags);
    }
    QString FileDialog(const CFileDialogRequest&) override { return {}; }
    QString FolderDialog(const QString&, const QString&) override { return {}; }
    std::vector<UINT> ids;
};

class CScopedFocusTakingPrompt {
public:
    CScopedFocusTakingPrompt()
    {
        auto own = std::make_unique<CFocusTakingPrompt>();
        m_prompt = own.get();
        m_previous = g_SetPromptService(std::move(own));
    }
    ~CScopedFocusTakingPrompt() { g_SetPromptService(std::move(m_previous)); }
    CFocusTakingPrompt* operator->() { return m_prompt; }

private:
    CFocusTakingPrompt* m_prompt;
    std::unique_ptr<IPromptService> m_previous;
};

}  // namespace qelinput
