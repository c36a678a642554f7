#include "editor/tool_presentation.h"

namespace lumisnap {

namespace {

QString capitalised(QString raw)
{
    if (!raw.isEmpty())
        raw[0] = raw[0].toUpper();
    return raw;
}

} // namespace

QString toolTitle(AnnotationTool tool)
{
    switch (tool) {
    case AnnotationTool::arrow:
        return QStringLiteral("Arrow");
    case AnnotationTool::line:
        return QStringLiteral("Line");
    case AnnotationTool::rectangle:
        return QStringLiteral("Rectangle");
    case AnnotationTool::ellipse:
        return QStringLiteral("Ellipse");
    case AnnotationTool::highlighter:
        return QStringLiteral("Highlighter");
    case AnnotationTool::text:
        return QStringLiteral("Text");
    case AnnotationTool::step:
        return QStringLiteral("Numbers");
    case AnnotationTool::pixelate:
        return QStringLiteral("Pixelate");
    case AnnotationTool::blur:
        return QStringLiteral("Blur");
    }
    return {};
}

QString toolSymbol(AnnotationTool tool)
{
    switch (tool) {
    case AnnotationTool::arrow:
        return QStringLiteral("arrow.up.right");
    case AnnotationTool::line:
        return QStringLiteral("line.diagonal");
    case AnnotationTool::rectangle:
        return QStringLiteral("rectangle");
    case AnnotationTool::ellipse:
        return QStringLiteral("circle");
    case AnnotationTool::highlighter:
        return QStringLiteral("highlighter");
    case AnnotationTool::text:
        return QStringLiteral("textformat");
    case AnnotationTool::step:
        return QStringLiteral("number.circle");
    case AnnotationTool::pixelate:
        return QStringLiteral("checkerboard.rectangle");
    case AnnotationTool::blur:
        return QStringLiteral("drop.fill");
    }
    return {};
}

QString toolTooltip(AnnotationTool tool)
{
    if (tool == AnnotationTool::step)
        return QStringLiteral("Click to place the next number.");
    return toolHint(tool, 0);
}

QString toolHint(AnnotationTool tool, int nextStepNumber)
{
    switch (tool) {
    case AnnotationTool::arrow:
        return QStringLiteral("Drag from the arrow's tail to where it should point.");
    case AnnotationTool::line:
        return QStringLiteral("Drag to draw a straight line.");
    case AnnotationTool::rectangle:
        return QStringLiteral("Drag to outline a rectangle.");
    case AnnotationTool::ellipse:
        return QStringLiteral("Drag to outline an ellipse.");
    case AnnotationTool::highlighter:
        return QStringLiteral("Drag across the content you want to highlight.");
    case AnnotationTool::text:
        return QStringLiteral("Click where you want text, then type.");
    case AnnotationTool::step:
        return QStringLiteral("Click to place number %1.").arg(nextStepNumber);
    case AnnotationTool::pixelate:
        return QStringLiteral("Drag across an area to pixelate it.");
    case AnnotationTool::blur:
        return QStringLiteral("Drag across an area to blur it.");
    }
    return {};
}

QString needsAreaNotice(AnnotationTool tool)
{
    return toolTitle(tool) + QStringLiteral(" needs an area. Click and drag across the screenshot.");
}

QString displayName(AnnotationColor color)
{
    return capitalised(rawValue(color));
}

QString displayName(StrokeWidth width)
{
    return capitalised(rawValue(width));
}

} // namespace lumisnap
