// Documents, views and templates: what a document still finds when its template or its view
// goes first.
#include "platform/core/services.h"
#include "platform/widgets/docview.h"
#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives documents through template creation, closing and deletion, checking which object ends
// first and which links are cleared. A template gets its document and view classes by registered
// name and is given the fixture's service registry, where the frame host is provided. The
// recording host logs the documents it is asked to show or close and returns no window, so views
// stay unparented unless a test substitutes a host that parents them.
struct RecordingHost : CFrameHost {
    QList<CDocument*> added, closed;
    QWidget* AddDocumentWindow(CDocTemplate*, CDocument* doc, CView*) override
    {
        added << doc;
        return nullptr;
    }
    void CloseDocumentWindows(CDocument* doc) override { closed << doc; }
    void SetDocumentWindowTitle(CDocument*, const QString&) override {}
};

struct DocView : ::testing::Test {
    // Runs once before the suite's first test; the names must match the strings that Template()
    // passes.
    static void SetUpTestSuite()
    {
        CRuntimeClass::Register(QStringLiteral("DocViewTestDoc"), [] { return static_cast<QObject*>(new CDocument); });
        CRuntimeClass::Register(QStringLiteral("DocViewTestView"), [] { return static_cast<QObject*>(new CView); });
    }
    CServiceRegistry services;
    RecordingHost host;
    void SetUp() override { services.Provide<CFrameHost>(&host); }
    std::unique_ptr<CDocTemplate> Template()
    {
        return std::make_unique<CDocTemplate>(1, QStringLiteral("DocViewTestDoc"), QStringLiteral("DocViewTestView"),
                                              QStringList{}, &services);
    }
};

TEST_F(DocView, ClosingADocumentClosesItsWindowsAfterItsTemplateWent)
{
    auto tmpl = Template();
    CDocument* doc = tmpl->OpenDocumentFile({});
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(host.added, QList<CDocument*>{doc});
    ASSERT_EQ(doc->GetViews().size(), 1);
    // The host made no window to own the view: it goes with its document.
    QPointer<CView> view(doc->GetViews().front());
    // Destroying the template while the document is open means the close request below has to
    // reach the host without it.
    tmpl.reset();
    EXPECT_EQ(doc->GetDocTemplate(), nullptr);
    doc->OnCloseDocument();
    EXPECT_EQ(host.closed, QList<CDocument*>{doc});
    EXPECT_FALSE(view.isNull());
    // Plain tests run no event loop, so the view's deferred deletion must be flushed by hand;
    // until then the QPointer stays set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST_F(DocView, AViewInAFrameStaysWithTheFrame)
{
    struct ParentingHost : RecordingHost {
        QWidget frame;
        QWidget* AddDocumentWindow(CDocTemplate*, CDocument*, CView* view) override
        {
            view->setParent(&frame);
            return &frame;
        }
    } framed;
    // Takes the place of SetUp's host before the document is opened, so the view gets a parent.
    services.Provide<CFrameHost>(&framed);
    auto tmpl = Template();
    CDocument* doc = tmpl->OpenDocumentFile({});
    ASSERT_NE(doc, nullptr);
    QPointer<CView> view(doc->GetViews().front());
    // The view survives as a child of the frame, which deletes it when framed goes out of scope.
    delete doc;
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->GetDocument(), nullptr);
}

TEST_F(DocView, AViewThatOutlivesItsDocumentNoLongerReachesIt)
{
    auto tmpl = Template();
    CDocument* doc = tmpl->CreateNewDocument();
    ASSERT_NE(doc, nullptr);
    // The test owns this view, as no host window or parent takes it.
    std::unique_ptr<CView> view(tmpl->CreateView(doc));
    ASSERT_EQ(view->GetDocument(), doc);
    delete doc;
    EXPECT_EQ(view->GetDocument(), nullptr);
    EXPECT_TRUE(tmpl->GetDocuments().isEmpty());
}

}  // namespace
