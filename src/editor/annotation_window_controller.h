#pragma once

#include "app/capture_controllers.h"
#include "core/alert_presenter.h"
#include "core/platform.h"
#include "editor/annotation_editor_view.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace lumisnap {

// The "Annotate Capture" window: a standard, resizable top-level window around the editor view.
// Closing it hides it; whoever owns it destroys it.
class AnnotationEditorWindow : public QWidget {
public:
    AnnotationEditorWindow(std::shared_ptr<CaptureItem> item, AnnotationEditorModel::ApplyHandler onApply,
                           AnnotationEditorModel::ErrorHandler presentError, std::function<void()> onClose);

    AnnotationEditorView *editor() const { return m_editor; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AnnotationEditorView *m_editor;
    std::function<void()> m_onClose;
};

// The controller of one capture's editor window: it brings the window forward when asked and
// reports, once, that the window closed.
class AnnotationWindowControllerImpl : public AnnotationWindowController {
public:
    // `activate` raises and focuses a top-level window the way the desktop allows it.
    AnnotationWindowControllerImpl(AnnotationWindowRequest request,
                                   AnnotationEditorModel::ErrorHandler presentError,
                                   std::function<void(QWidget &)> activate);
    ~AnnotationWindowControllerImpl() override;

    void bringForward() override;
    void close() override;

    AnnotationEditorWindow *window() const { return m_window; }

private:
    QPointer<AnnotationEditorWindow> m_window;
    std::function<void(QWidget &)> m_activate;
};

// The factory the shell hands the store: editor windows whose unrenderable previews are shown
// through `alerts`, activated through the platform.
std::function<std::unique_ptr<AnnotationWindowController>(AnnotationWindowRequest)>
makeAnnotationWindowFactory(AlertPresenter &alerts, Platform &platform);

} // namespace lumisnap
