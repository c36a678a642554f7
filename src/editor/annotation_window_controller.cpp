#include "editor/annotation_window_controller.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

namespace lumisnap {

namespace {

constexpr QSize kInitialSize(980, 720);

} // namespace

AnnotationEditorWindow::AnnotationEditorWindow(std::shared_ptr<CaptureItem> item,
                                               AnnotationEditorModel::ApplyHandler onApply,
                                               AnnotationEditorModel::ErrorHandler presentError,
                                               std::function<void()> onClose)
    : QWidget(nullptr, Qt::Window), m_onClose(std::move(onClose))
{
    setWindowTitle(QCoreApplication::translate("lumisnap::AnnotationWindowController", "Annotate Capture"));
    m_editor = new AnnotationEditorView(std::move(item), std::move(onApply), std::move(presentError), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setMinimumSize(m_editor->minimumSize());
    resize(kInitialSize);
}

void AnnotationEditorWindow::closeEvent(QCloseEvent *event)
{
    // Typing in progress ends as it does when the field loses focus.
    m_editor->model().commitTextEdit();
    QWidget::closeEvent(event);
    if (m_onClose)
        std::exchange(m_onClose, nullptr)();
}

AnnotationWindowControllerImpl::AnnotationWindowControllerImpl(
    AnnotationWindowRequest request, AnnotationEditorModel::ErrorHandler presentError,
    std::function<void(QWidget &)> activate)
    : m_activate(std::move(activate))
{
    m_window = new AnnotationEditorWindow(std::move(request.item), std::move(request.onApply),
                                          std::move(presentError), std::move(request.onClose));
    // Centred on the main screen's visible area.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), kInitialSize);
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

AnnotationWindowControllerImpl::~AnnotationWindowControllerImpl()
{
    // The store destroys controllers a turn after they reported closing; the window goes with it.
    delete m_window.data();
}

void AnnotationWindowControllerImpl::bringForward()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (m_activate)
        m_activate(*m_window);
}

void AnnotationWindowControllerImpl::close()
{
    if (m_window)
        m_window->close();
}

std::function<std::unique_ptr<AnnotationWindowController>(AnnotationWindowRequest)>
makeAnnotationWindowFactory(AlertPresenter &alerts, Platform &platform)
{
    return
        [&alerts, &platform](AnnotationWindowRequest request) -> std::unique_ptr<AnnotationWindowController> {
            return std::make_unique<AnnotationWindowControllerImpl>(
                std::move(request), [&alerts](const Error &error) { alerts.presentError(error); },
                [&platform](QWidget &window) { platform.activateWindow(quint32(window.winId())); });
        };
}

} // namespace lumisnap
