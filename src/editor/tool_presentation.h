#pragma once

#include "core/capture_types.h"

#include <QString>

namespace lumisnap {

// How the editor names and shows its tools, colours and widths.

// "Arrow", "Line", ..., "Numbers" for the step tool, "Pixelate", "Blur".
QString toolTitle(AnnotationTool tool);
// The name of the tool's symbol (see render/symbols.h).
QString toolSymbol(AnnotationTool tool);
// The tool's one-line instruction, the sidebar row's tooltip. The step tool's reads "Click to
// place the next number."
QString toolTooltip(AnnotationTool tool);
// The hint bar's instruction for the tool; the step tool's names the number the next click
// places.
QString toolHint(AnnotationTool tool, int nextStepNumber);
// The notice shown after a redaction tool was clicked instead of dragged.
QString needsAreaNotice(AnnotationTool tool);

// The raw value with its first letter upper-cased: "Red", "Thin".
QString displayName(AnnotationColor color);
QString displayName(StrokeWidth width);

} // namespace lumisnap
