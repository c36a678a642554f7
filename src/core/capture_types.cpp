#include "core/capture_types.h"

#include <QCoreApplication>

#include <algorithm>

namespace lumisnap {

namespace {

template <typename Enum, std::size_t N>
std::optional<Enum> fromRawValue(const std::array<Enum, N> &cases, const QString &raw)
{
    const auto it = std::find_if(cases.begin(), cases.end(), [&](Enum e) { return rawValue(e) == raw; });
    if (it == cases.end())
        return std::nullopt;
    return *it;
}

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

} // namespace

const QColor &accentBlue()
{
    static const QColor accent = rgb(0.20, 0.52, 1.0);
    return accent;
}

QString rawValue(CaptureBackgroundStyle style)
{
    switch (style) {
    case CaptureBackgroundStyle::coast:
        return QStringLiteral("coast");
    case CaptureBackgroundStyle::ocean:
        return QStringLiteral("ocean");
    case CaptureBackgroundStyle::sunset:
        return QStringLiteral("sunset");
    case CaptureBackgroundStyle::lavender:
        return QStringLiteral("lavender");
    case CaptureBackgroundStyle::mint:
        return QStringLiteral("mint");
    case CaptureBackgroundStyle::white:
        return QStringLiteral("white");
    case CaptureBackgroundStyle::pearl:
        return QStringLiteral("pearl");
    case CaptureBackgroundStyle::charcoal:
        return QStringLiteral("charcoal");
    }
    return {};
}

std::optional<CaptureBackgroundStyle> backgroundStyleFromRawValue(const QString &raw)
{
    return fromRawValue(allBackgroundStyles, raw);
}

QString title(CaptureBackgroundStyle style)
{
    switch (style) {
    case CaptureBackgroundStyle::coast:
        return QCoreApplication::translate("lumisnap::CaptureBackgroundStyle", "Coast");
    case CaptureBackgroundStyle::ocean:
        return QCoreApplication::translate("lumisnap::CaptureBackgroundStyle", "Ocean");
    case CaptureBackgroundStyle::sunset:
        return QCoreApplication::translate("lumisnap::CaptureBackgroundStyle", "Sunset");
    case CaptureBackgroundStyle::lavender:
        return QCoreApplication::translate("lumisnap::CaptureBackgroundStyle", "Lavender");
    case CaptureBackgroundStyle::mint:
        return QCoreApplication::translate("lumisnap::CaptureBackgroundStyle", "Mint");
    case CaptureBackgroundStyle::white:
        return QCoreApplication::translate("lumisnap::CaptureBackgroundStyle", "White");
    case CaptureBackgroundStyle::pearl:
        return QCoreApplication::translate("lumisnap::CaptureBackgroundStyle", "Pearl");
    case CaptureBackgroundStyle::charcoal:
        return QCoreApplication::translate("lumisnap::CaptureBackgroundStyle", "Charcoal");
    }
    return {};
}

QList<QColor> gradientColors(CaptureBackgroundStyle style)
{
    switch (style) {
    case CaptureBackgroundStyle::coast:
        return {rgb(0.13, 0.18, 0.25), rgb(0.19, 0.44, 0.52), rgb(0.78, 0.34, 0.47)};
    case CaptureBackgroundStyle::ocean:
        return {rgb(0.08, 0.18, 0.43), rgb(0.13, 0.43, 0.78), rgb(0.36, 0.82, 0.86)};
    case CaptureBackgroundStyle::sunset:
        return {rgb(0.42, 0.16, 0.42), rgb(0.91, 0.39, 0.38), rgb(1.00, 0.76, 0.44)};
    case CaptureBackgroundStyle::lavender:
        return {rgb(0.30, 0.24, 0.58), rgb(0.62, 0.51, 0.85), rgb(0.91, 0.78, 0.94)};
    case CaptureBackgroundStyle::mint:
        return {rgb(0.10, 0.32, 0.32), rgb(0.34, 0.64, 0.55), rgb(0.77, 0.90, 0.70)};
    case CaptureBackgroundStyle::white:
        return {rgb(1.0, 1.0, 1.0)};
    case CaptureBackgroundStyle::pearl:
        return {rgb(0.91, 0.90, 0.87)};
    case CaptureBackgroundStyle::charcoal:
        return {rgb(0.13, 0.14, 0.17)};
    }
    return {};
}

QString rawValue(AnnotationTool tool)
{
    switch (tool) {
    case AnnotationTool::arrow:
        return QStringLiteral("arrow");
    case AnnotationTool::line:
        return QStringLiteral("line");
    case AnnotationTool::rectangle:
        return QStringLiteral("rectangle");
    case AnnotationTool::ellipse:
        return QStringLiteral("ellipse");
    case AnnotationTool::highlighter:
        return QStringLiteral("highlighter");
    case AnnotationTool::text:
        return QStringLiteral("text");
    case AnnotationTool::step:
        return QStringLiteral("step");
    case AnnotationTool::pixelate:
        return QStringLiteral("pixelate");
    case AnnotationTool::blur:
        return QStringLiteral("blur");
    }
    return {};
}

std::optional<AnnotationTool> annotationToolFromRawValue(const QString &raw)
{
    return fromRawValue(allAnnotationTools, raw);
}

QString rawValue(AnnotationColor color)
{
    switch (color) {
    case AnnotationColor::red:
        return QStringLiteral("red");
    case AnnotationColor::orange:
        return QStringLiteral("orange");
    case AnnotationColor::yellow:
        return QStringLiteral("yellow");
    case AnnotationColor::green:
        return QStringLiteral("green");
    case AnnotationColor::blue:
        return QStringLiteral("blue");
    case AnnotationColor::purple:
        return QStringLiteral("purple");
    case AnnotationColor::white:
        return QStringLiteral("white");
    case AnnotationColor::black:
        return QStringLiteral("black");
    }
    return {};
}

std::optional<AnnotationColor> annotationColorFromRawValue(const QString &raw)
{
    return fromRawValue(allAnnotationColors, raw);
}

QColor color(AnnotationColor color)
{
    switch (color) {
    case AnnotationColor::red:
        return rgb(0.95, 0.26, 0.21);
    case AnnotationColor::orange:
        return rgb(1.00, 0.58, 0.00);
    case AnnotationColor::yellow:
        return rgb(1.00, 0.84, 0.00);
    case AnnotationColor::green:
        return rgb(0.30, 0.78, 0.31);
    case AnnotationColor::blue:
        return accentBlue();
    case AnnotationColor::purple:
        return rgb(0.61, 0.35, 0.95);
    case AnnotationColor::white:
        return rgb(1.0, 1.0, 1.0);
    case AnnotationColor::black:
        return rgb(0.0, 0.0, 0.0);
    }
    return {};
}

QString rawValue(StrokeWidth width)
{
    switch (width) {
    case StrokeWidth::thin:
        return QStringLiteral("thin");
    case StrokeWidth::medium:
        return QStringLiteral("medium");
    case StrokeWidth::thick:
        return QStringLiteral("thick");
    }
    return {};
}

std::optional<StrokeWidth> strokeWidthFromRawValue(const QString &raw)
{
    return fromRawValue(allStrokeWidths, raw);
}

QString AutosaveState::description() const
{
    switch (m_kind) {
    case Kind::saved:
        return QCoreApplication::translate("lumisnap::AutosaveState", "saved");
    case Kind::scheduled:
        return QCoreApplication::translate("lumisnap::AutosaveState", "autosave scheduled");
    case Kind::pausedByMove:
        return QCoreApplication::translate("lumisnap::AutosaveState", "autosave paused by a tray move");
    case Kind::pausedForEditing:
        return QCoreApplication::translate("lumisnap::AutosaveState", "autosave paused for editing");
    case Kind::failed:
        return QCoreApplication::translate("lumisnap::AutosaveState", "last save failed");
    case Kind::dismissed:
        return QCoreApplication::translate("lumisnap::AutosaveState", "dismissed");
    }
    return {};
}

} // namespace lumisnap
