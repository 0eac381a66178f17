#pragma once
// The CANopen network document (project file 21100) and its three panes: the node tree on the left,
// the network picture in the centre, the EDS device library on the right. The document holds the
// headless model over a working copy of the system block's network; the views only show it and pass
// commands on.
#include "app/mdidocbase.h"
#include "config/canopen/library/canopenlibmodel.h"
#include "config/canopen/network/canopenlayout.h"
#include "config/canopen/network/canopennetmodel.h"
#include "platform/widgets/docview.h"

#include <QIcon>
#include <QImage>
#include <memory>
#include <vector>

class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class CCanopenView;
class CCanopenCanvas;
struct tagSysBlockInfo;

class CCanopenDoc : public CMDIDocBase, public ICanopenNetHost {
    Q_OBJECT
public:
    CCanopenDoc();
    ~CCanopenDoc() override;

    BOOL OnNewDocument() override;
    BOOL DoFileSave() override;

    // Loads from a system block and a model name (the application's, or a test's), with the EDS
    // folders in search order.
    bool Load(tagSysBlockInfo* sysBlock, const QString& modelName, const QStringList& edsFolders = g_EdsFolders());
    CCanopenNetModel& Model() { return *m_model; }
    CCanopenView* GetNetworkView() const;
    // After an operation of the model: the modified mark, the title, every view.
    void Changed();
    void SelectInNetworkView(int device);
    // The settings of a device (the master and slave sheets).
    void OpenSettings(int device);
    bool AddSlaveFromEds(const QString& fileName);
    // Binds slaves to the library again after an import or unload (before: the files the slaves
    // used until then, as SlaveEdsPaths gave them).
    void RebindSlaveEds(const std::vector<QString>& before = {});

    void Message(const QString& text, bool warning) override;

private:

    std::unique_ptr<CCanopenNetModel> m_model;
    tagSysBlockInfo* m_pSysBlock = nullptr;
};

// The network picture: painted off-screen into one image and copied in one piece.
class CCanopenView : public CView {
    Q_OBJECT
public:
    CCanopenView();
    CCanopenDoc* Doc() const;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;
    // The layout of the last drawing (tests, benchmarks).
    const tagCanopenLayout& Layout() const { return m_layout; }
    // What a click at a canvas point does: the selection, then for the right button the menu's states.
    void ClickAt(QPoint canvasPoint);
    void Command(int id);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class CCanopenCanvas;
    void Relayout();
    void ShowMenu(QPoint globalPos);

    QScrollArea* m_pScroll = nullptr;
    CCanopenCanvas* m_pCanvas = nullptr;
    tagCanopenLayout m_layout;
    std::vector<tagCanopenPictureDevice> m_devices;
};

// The node tree: debugging, bus monitor, the master and its slaves.
class CCanopenNodeView : public CView {
    Q_OBJECT
public:
    CCanopenNodeView();
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;
    QTreeWidget* Tree() const { return m_pTree; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Fill();
    CCanopenDoc* Doc() const;
    QTreeWidget* m_pTree;
};

// The EDS device library: files grouped by vendor; a double-click adds a slave.
class CCanopenDeviceView : public CView, public ICanopenLibHost {
    Q_OBJECT
public:
    CCanopenDeviceView();
    ~CCanopenDeviceView() override;
    void OnInitialUpdate() override;
    QTreeWidget* Tree() const { return m_pTree; }
    CCanopenLibModel* LibModel() const { return m_lib.get(); }
    void FillDeviceTree();
    void Activate(QTreeWidgetItem* item);
    void Import(const QString& source);
    void Unload(int data);

    bool Ask(const QString& text) override;
    void Message(const QString& text) override;
    QString RemovalEffect(const QString& path) const override;

private:
    void ShowMenu(QPoint pos);
    CCanopenDoc* Doc() const;

    QTreeWidget* m_pTree;
    std::unique_ptr<CCanopenLibModel> m_lib;
};

// The tree icons: 0 folder, 1..3 device kinds.
QIcon g_CanopenTreeIcon(int icon);

void g_RegisterCANopenClasses();
