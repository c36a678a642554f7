#include "shell/settings_window.h"

#include "app/capture_store.h"
#include "core/capture_types.h"
#include "render/symbols.h"
#include "shell/icons.h"
#include "shell/settings_texts.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoreApplication>
#include <functional>

namespace lumisnap {

namespace {

// The tab view's size, and the padding around it.
constexpr QSize tabViewSize(520, 360);
constexpr int scenePadding = 20;
const QColor allowedGreen(0x34, 0xc7, 0x59);
const QColor warningOrange(0xff, 0x95, 0x00);

enum class TextStyle { body, headline, subheadline, title3 };

void applyTextStyle(QWidget *widget, TextStyle style)
{
    QFont font = QApplication::font();
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    switch (style) {
    case TextStyle::body:
        break;
    case TextStyle::headline:
        font.setPointSizeF(base * 1.05);
        font.setWeight(QFont::Bold);
        break;
    case TextStyle::subheadline:
        font.setPointSizeF(base * 0.92);
        break;
    case TextStyle::title3:
        font.setPointSizeF(base * 1.45);
        font.setWeight(QFont::DemiBold);
        break;
    }
    widget->setFont(font);
}

QLabel *textLabel(const QString &text, TextStyle style = TextStyle::body, bool secondary = false)
{
    auto *label = new QLabel(text);
    applyTextStyle(label, style);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A symbol of ours, `glyph` pixels, in `color`, centred in a `frame` pixels square.
QLabel *symbol(const QString &name, const QColor &color, int glyph, int frame)
{
    auto *label = new QLabel;
    label->setFixedSize(frame, frame);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(symbolPixmap(name, color, glyph, qApp->devicePixelRatio()));
    return label;
}

// The card of a group: a faint rounded panel with a hairline outline.
class SettingsCard : public QFrame {
public:
    SettingsCard()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QColor fill = palette().color(QPalette::Base);
        fill.setAlphaF(0.55);
        painter.fillPath(card, fill);
        QColor outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(0.12);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(card);
    }
};

// A titled card; rows go into content().
class SettingsGroup : public QWidget {
public:
    explicit SettingsGroup(const QString &title)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(textLabel(title, TextStyle::headline));
        m_card = new SettingsCard;
        layout->addWidget(m_card);
    }
    QVBoxLayout *content() const { return static_cast<QVBoxLayout *>(m_card->layout()); }

private:
    SettingsCard *m_card;
};

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A value that is read again whenever it is drawn, so that it never shows a stale value.
class LiveValueLabel : public QLabel {
public:
    explicit LiveValueLabel(std::function<QString()> read) : m_read(std::move(read)) { setText(m_read()); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        setText(m_read()); // nothing happens when the value is the same
        QLabel::paintEvent(event);
    }

private:
    std::function<QString()> m_read;
};

// A read-only row: symbol, title, and the value (read when drawn) on the right.
QWidget *valueRow(const QString &title, std::function<QString()> read, const QString &symbolName,
                  const QString &detailObjectName)
{
    auto *row = new QWidget;
    row->setMinimumHeight(34);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(symbol(symbolName, accentBlue(), 16, 24));
    layout->addWidget(textLabel(title));
    layout->addStretch(1);
    auto *value = new LiveValueLabel(std::move(read));
    applyTextStyle(value, TextStyle::body);
    value->setForegroundRole(QPalette::PlaceholderText);
    value->setObjectName(detailObjectName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(value);
    return row;
}

// Icon tile, name and tagline; read as one element.
QWidget *identityHeader()
{
    auto *header = new QWidget;
    header->setAccessibleName(
        QCoreApplication::translate("lumisnap::SettingsWindow", "Lumisnap, Menu bar screenshot utility"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const qreal ratio = qApp->devicePixelRatio();
    QPixmap tile(QSize(44, 44) * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, 44, 44), 8, 8);
        painter.fillPath(shape, accentBlue());
        painter.drawPixmap(11, 11, symbolPixmap(QStringLiteral("viewfinder"), Qt::white, 22, ratio));
    }
    auto *icon = new QLabel;
    icon->setPixmap(tile);
    icon->setFixedSize(44, 44);
    layout->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(QStringLiteral("Lumisnap"), TextStyle::title3));
    texts->addWidget(
        textLabel(QCoreApplication::translate("lumisnap::SettingsWindow", "Menu bar screenshot utility"),
                  TextStyle::subheadline, true));
    layout->addLayout(texts);
    layout->addStretch(1);
    return header;
}

// The bordered prominent button: filled with the accent colour, white title.
class ProminentButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = accentBlue();
        if (!isEnabled())
            fill.setAlphaF(0.45);
        else if (isDown())
            fill = fill.darker(118);
        else if (underMouse())
            fill = fill.lighter(108);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 1.5, -0.5, -1.5), 5, 5);
        painter.fillPath(shape, fill);
        if (hasFocus()) {
            painter.setPen(QPen(fill.darker(140), 1));
            painter.drawPath(shape);
        }
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// One way to obtain screen access: symbol, title, and its button.
QWidget *permissionActionRow(const QString &title, const QString &symbolName, bool prominent,
                             const QString &buttonObjectName, std::function<void()> action)
{
    auto *row = new QWidget;
    row->setMinimumHeight(38);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(symbol(symbolName, accentBlue(), 16, 24));
    layout->addWidget(textLabel(title));
    layout->addStretch(1);
    QPushButton *button = prominent ? new ProminentButton(title) : new QPushButton(title);
    button->setObjectName(buttonObjectName);
    button->setMinimumWidth(132);
    button->setAutoDefault(false);
    button->setProperty("prominent", prominent);
    QObject::connect(button, &QPushButton::clicked, button, std::move(action));
    layout->addWidget(button);
    return row;
}

// The scrollable page of a tab: its parts stacked, left-aligned, 16 apart.
QScrollArea *settingsPane(const QList<QWidget *> &parts)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(16);
    for (QWidget *part : parts)
        layout->addWidget(part);
    layout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    return scroll;
}

QIcon tabIcon(const QString &name, const QPalette &palette)
{
    return symbolIcon(name, palette);
}

} // namespace

SettingsWindow::SettingsWindow(CaptureStore &store, QWidget *parent)
    : QWidget(parent, Qt::Window), m_store(store)
{
    setWindowTitle(QCoreApplication::translate("lumisnap::SettingsWindow", "Lumisnap Settings"));
    setWindowIcon(applicationIcon());
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(makeGeneralPane(), tabIcon(QStringLiteral("tab-general"), palette()),
                   QCoreApplication::translate("lumisnap::SettingsWindow", "General"));
    m_tabs->addTab(makePermissionsPane(), tabIcon(QStringLiteral("tab-permissions"), palette()),
                   QCoreApplication::translate("lumisnap::SettingsWindow", "Permissions"));
    m_tabs->setFixedSize(tabViewSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(scenePadding, scenePadding, scenePadding, scenePadding);
    layout->addWidget(m_tabs, 0, Qt::AlignCenter);
    setFixedSize(tabViewSize + QSize(2 * scenePadding, 2 * scenePadding));

    connect(&m_store, &CaptureStore::hasScreenCaptureAccessChanged, this, &SettingsWindow::showScreenAccess);
    showScreenAccess();
}

SettingsWindow::~SettingsWindow() = default;

QWidget *SettingsWindow::makeGeneralPane()
{
    auto *capture = new SettingsGroup(QCoreApplication::translate("lumisnap::SettingsWindow", "Capture"));
    capture->content()->addWidget(valueRow(
        QCoreApplication::translate("lumisnap::SettingsWindow", "Autosave"),
        [this] { return autosaveDelayText(m_store.autosaveDelay()); }, QStringLiteral("clock"),
        QStringLiteral("autosaveDetail")));
    capture->content()->addWidget(divider());
    capture->content()->addWidget(valueRow(
        QCoreApplication::translate("lumisnap::SettingsWindow", "Save location"),
        [this] {
            return folderText(m_store.exportService().outputDirectoryURL().toLocalFile(), QDir::homePath());
        },
        QStringLiteral("folder"), QStringLiteral("saveLocationDetail")));
    return settingsPane({identityHeader(), capture});
}

QWidget *SettingsWindow::makePermissionsPane()
{
    auto *group =
        new SettingsGroup(QCoreApplication::translate("lumisnap::SettingsWindow", "Screen Recording"));

    auto *status = new QWidget;
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(12);
    m_statusIcon = new QLabel;
    m_statusIcon->setObjectName(QStringLiteral("screenAccessIcon"));
    m_statusIcon->setFixedSize(30, 30);
    m_statusIcon->setAlignment(Qt::AlignCenter);
    statusLayout->addWidget(m_statusIcon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(textLabel(QCoreApplication::translate("lumisnap::SettingsWindow", "Screen Recording"),
                               TextStyle::headline));
    m_statusText = textLabel(QString(), TextStyle::subheadline, true);
    m_statusText->setObjectName(QStringLiteral("screenAccessStatus"));
    texts->addWidget(m_statusText);
    statusLayout->addLayout(texts);
    statusLayout->addStretch(1);
    auto *recheck = new QToolButton;
    recheck->setObjectName(QStringLiteral("recheckButton"));
    recheck->setToolTip(QCoreApplication::translate("lumisnap::SettingsWindow", "Recheck"));
    recheck->setAccessibleName(QCoreApplication::translate("lumisnap::SettingsWindow", "Recheck"));
    recheck->setAutoRaise(true);
    recheck->setFixedSize(22, 22);
    recheck->setIcon(symbolIcon(QStringLiteral("recheck"), palette()));
    recheck->setIconSize(QSize(16, 16));
    connect(recheck, &QToolButton::clicked, this, &SettingsWindow::recheckScreenAccess);
    statusLayout->addWidget(recheck);
    group->content()->addWidget(status);

    // Only while access is missing.
    m_actions = new QWidget;
    m_actions->setObjectName(QStringLiteral("permissionActions"));
    auto *actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addWidget(divider());
    actions->addWidget(
        permissionActionRow(QCoreApplication::translate("lumisnap::SettingsWindow", "Request Access"),
                            QStringLiteral("request-access"), true, QStringLiteral("requestAccessButton"),
                            [this] { m_store.requestScreenCaptureAccess(); }));
    m_systemSettingsRow =
        permissionActionRow(QCoreApplication::translate("lumisnap::SettingsWindow", "System Settings"),
                            QStringLiteral("settings"), false, QStringLiteral("systemSettingsButton"),
                            [this] { m_store.openScreenRecordingSettings(); });
    actions->addWidget(m_systemSettingsRow);
    m_accessAdvice = textLabel(QString(), TextStyle::subheadline, true);
    m_accessAdvice->setObjectName(QStringLiteral("screenAccessAdvice"));
    m_accessAdvice->setWordWrap(true);
    m_accessAdvice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    actions->addWidget(m_accessAdvice);
    actions->addWidget(
        permissionActionRow(QCoreApplication::translate("lumisnap::SettingsWindow", "Restart Lumisnap"),
                            QStringLiteral("restart"), false, QStringLiteral("restartButton"),
                            [this] { m_store.restartApplication(); }));
    group->content()->addWidget(m_actions);
    return settingsPane({group});
}

void SettingsWindow::showScreenAccess()
{
    const bool allowed = m_store.hasScreenCaptureAccess();
    m_statusIcon->setPixmap(symbolPixmap(allowed ? QStringLiteral("allowed") : QStringLiteral("needs-access"),
                                         allowed ? allowedGreen : warningOrange, 22,
                                         qApp->devicePixelRatio()));
    m_statusIcon->setAccessibleName(screenAccessText(allowed));
    m_statusText->setText(screenAccessText(allowed));
    m_actions->setVisible(!allowed);
    // The desktop's settings are offered only where they have a page for this.
    const ScreenAccessAdvice advice = m_store.platform().screenAccessAdvice();
    m_systemSettingsRow->setVisible(!advice.settingsButton.isEmpty());
    m_accessAdvice->setText(advice.message);
    m_accessAdvice->setVisible(advice.settingsButton.isEmpty());
}

void SettingsWindow::recheckScreenAccess()
{
    m_store.setHasScreenCaptureAccess(m_store.platform().preflightScreenCaptureAccess());
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    recheckScreenAccess();
    QWidget::showEvent(event);
}

} // namespace lumisnap
