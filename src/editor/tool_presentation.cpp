#include "editor/tool_presentation.h"

#include <QCoreApplication>

namespace lumisnap {

QString toolTitle(AnnotationTool tool)
{
    switch (tool) {
    case AnnotationTool::arrow:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Arrow");
    case AnnotationTool::line:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Line");
    case AnnotationTool::rectangle:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Rectangle");
    case AnnotationTool::ellipse:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Ellipse");
    case AnnotationTool::highlighter:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Highlighter");
    case AnnotationTool::text:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Text");
    case AnnotationTool::step:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Numbers");
    case AnnotationTool::pixelate:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Pixelate");
    case AnnotationTool::blur:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Blur");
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
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Click to place the next number.");
    return toolHint(tool, 0);
}

QString toolHint(AnnotationTool tool, int nextStepNumber)
{
    switch (tool) {
    case AnnotationTool::arrow:
        return QCoreApplication::translate("lumisnap::ToolPresentation",
                                           "Drag from the arrow's tail to where it should point.");
    case AnnotationTool::line:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Drag to draw a straight line.");
    case AnnotationTool::rectangle:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Drag to outline a rectangle.");
    case AnnotationTool::ellipse:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Drag to outline an ellipse.");
    case AnnotationTool::highlighter:
        return QCoreApplication::translate("lumisnap::ToolPresentation",
                                           "Drag across the content you want to highlight.");
    case AnnotationTool::text:
        return QCoreApplication::translate("lumisnap::ToolPresentation",
                                           "Click where you want text, then type.");
    case AnnotationTool::step:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Click to place number %1.")
            .arg(nextStepNumber);
    case AnnotationTool::pixelate:
        return QCoreApplication::translate("lumisnap::ToolPresentation",
                                           "Drag across an area to pixelate it.");
    case AnnotationTool::blur:
        return QCoreApplication::translate("lumisnap::ToolPresentation", "Drag across an area to blur it.");
    }
    return {};
}

QString needsAreaNotice(AnnotationTool tool)
{
    return QCoreApplication::translate("lumisnap::ToolPresentation",
                                       "%1 needs an area. Click and drag across the screenshot.")
        .arg(toolTitle(tool));
}

QString displayName(AnnotationColor color)
{
    switch (color) {
    case AnnotationColor::red:
        return QCoreApplication::translate("lumisnap::AnnotationColor", "Red");
    case AnnotationColor::orange:
        return QCoreApplication::translate("lumisnap::AnnotationColor", "Orange");
    case AnnotationColor::yellow:
        return QCoreApplication::translate("lumisnap::AnnotationColor", "Yellow");
    case AnnotationColor::green:
        return QCoreApplication::translate("lumisnap::AnnotationColor", "Green");
    case AnnotationColor::blue:
        return QCoreApplication::translate("lumisnap::AnnotationColor", "Blue");
    case AnnotationColor::purple:
        return QCoreApplication::translate("lumisnap::AnnotationColor", "Purple");
    case AnnotationColor::white:
        return QCoreApplication::translate("lumisnap::AnnotationColor", "White");
    case AnnotationColor::black:
        return QCoreApplication::translate("lumisnap::AnnotationColor", "Black");
    }
    return {};
}

QString displayName(StrokeWidth width)
{
    switch (width) {
    case StrokeWidth::thin:
        return QCoreApplication::translate("lumisnap::StrokeWidth", "Thin");
    case StrokeWidth::medium:
        return QCoreApplication::translate("lumisnap::StrokeWidth", "Medium");
    case StrokeWidth::thick:
        return QCoreApplication::translate("lumisnap::StrokeWidth", "Thick");
    }
    return {};
}

} // namespace lumisnap
