/*
 * Connects the program editors to the application in two separate steps: document and view classes
 * are registered by name, and three small adapters are provided as services under their
 * interfaces. The cross-reference adapters keep a reference to the application and build a fresh
 * CProjectCrossRef for each call, so the application must outlive them. The cursor adapter holds
 * no state and chooses its action by the document's type.
 */
#include "editors/ld/ldregister.h"
#include "app/appservices.h"
#include "app/docclasses.h"
#include "app/projectcrossref.h"
#include "app/strovikapp.h"
#include "editors/text/dbview.h"
#include "editors/text/ilview.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldservices.h"
#include "editors/ld/ldview.h"
#include "editors/text/textdoc.h"

void g_RegisterLDEditorClasses()
{
    // The name is a string apart from the type, so the compiler does not check that the two agree.
    g_RegisterClass<CLDDoc>("CLDDoc");
    g_RegisterClass<CLDView>("CLDView");
    g_RegisterClass<CILDoc>("CILDoc");
    g_RegisterClass<CILView>("CILView");
    g_RegisterClass<CDBDoc>("CDBDoc");
    g_RegisterClass<CDBView>("CDBView");
}

namespace {
class CLDCrossRefService : public ILDCrossRefWriter {
public:
    explicit CLDCrossRefService(CStrovikApp& app) : m_app(app) {}
    void WriteProgramCrossRef(CLDData* data, const QString& name) override { CProjectCrossRef(m_app).UpdateProgram(data, name); }

private:
    CStrovikApp& m_app;
};

class CILCrossRefService : public IILCrossRefBuilder {
public:
    explicit CILCrossRefService(CStrovikApp& app) : m_app(app) {}
    void BuildILCrossRef(CILData* data, const QString& name) override { CProjectCrossRef(m_app).UpdateProgram(data, name); }

private:
    CStrovikApp& m_app;
};

// Ladder: cell (a, b) becomes the cursor; text programs: line a.
class CProgramCursorPlacer : public IProgramPositioner {
public:
    void PlaceCursor(CDocument* doc, int a, int b, int c, int d) override
    {
        // qobject_cast gives null for another type or a null document, so an unmatched document is
        // left alone.
        if (auto* ld = qobject_cast<CLDDoc*>(doc)) {
            // Checked before the conversion to unsigned, where -1 would become row 4294967295.
            // Focus moves only together with the cursor.
            if (CLDView* view = ld->GetLDView(); view && a >= 0 && b >= 0) {
                view->SetCursorCell(tagCoordinate(std::uint32_t(a), std::uint32_t(b)), TRUE);
                view->setFocus(Qt::OtherFocusReason);
            }
        } else if (auto* text = qobject_cast<CTextDoc*>(doc)) {
            if (CGCMTextView* view = text->GetTextView(); view && a >= 0) {
                view->GoToLine(a);
                view->setFocus(Qt::OtherFocusReason);
            }
        } else if (auto* other = qobject_cast<CMDIDocBase*>(doc)) {
            other->PlaceCursor(a, b, c, d);  // a chart: its element and the cell of its ladder
        }
    }
};
}

void g_RegisterLDEditorServices(CStrovikApp& app)
{
    // Ownership of each adapter passes to the service registry.
    app.Services().Provide<ILDCrossRefWriter>(std::make_unique<CLDCrossRefService>(app));
    app.Services().Provide<IILCrossRefBuilder>(std::make_unique<CILCrossRefService>(app));
    app.Services().Provide<IProgramPositioner>(std::make_unique<CProgramCursorPlacer>());
}
