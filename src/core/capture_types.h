#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <optional>

namespace lumisnap {

// Every value enumeration below has a string raw value equal to its case name; its `allCases`
// list gives the cases in their fixed order, and `from...RawValue` yields nothing for a string
// that is not one of the raw values (the comparison is case-sensitive).

// The program's one accent colour, sRGB (0.20, 0.52, 1.0).
const QColor &accentBlue();

enum class CaptureBackgroundStyle { coast, ocean, sunset, lavender, mint, white, pearl, charcoal };

inline constexpr std::array allBackgroundStyles{
    CaptureBackgroundStyle::coast,    CaptureBackgroundStyle::ocean,   CaptureBackgroundStyle::sunset,
    CaptureBackgroundStyle::lavender, CaptureBackgroundStyle::mint,    CaptureBackgroundStyle::white,
    CaptureBackgroundStyle::pearl,    CaptureBackgroundStyle::charcoal};

QString rawValue(CaptureBackgroundStyle style);
std::optional<CaptureBackgroundStyle> backgroundStyleFromRawValue(const QString &raw);
QString title(CaptureBackgroundStyle style);
// The gradient stops in order; white, pearl and charcoal have a single stop (a flat fill).
QList<QColor> gradientColors(CaptureBackgroundStyle style);

enum class AnnotationTool { arrow, line, rectangle, ellipse, highlighter, text, step, pixelate, blur };

inline constexpr std::array allAnnotationTools{
    AnnotationTool::arrow,   AnnotationTool::line,        AnnotationTool::rectangle,
    AnnotationTool::ellipse, AnnotationTool::highlighter, AnnotationTool::text,
    AnnotationTool::step,    AnnotationTool::pixelate,    AnnotationTool::blur};

QString rawValue(AnnotationTool tool);
std::optional<AnnotationTool> annotationToolFromRawValue(const QString &raw);
// Placed with one click instead of a drag.
constexpr bool isClickPlaced(AnnotationTool tool)
{
    return tool == AnnotationTool::text || tool == AnnotationTool::step;
}
// Hides content rather than drawing on it.
constexpr bool isRedaction(AnnotationTool tool)
{
    return tool == AnnotationTool::pixelate || tool == AnnotationTool::blur;
}

enum class AnnotationColor { red, orange, yellow, green, blue, purple, white, black };

inline constexpr std::array allAnnotationColors{
    AnnotationColor::red,  AnnotationColor::orange, AnnotationColor::yellow, AnnotationColor::green,
    AnnotationColor::blue, AnnotationColor::purple, AnnotationColor::white,  AnnotationColor::black};

QString rawValue(AnnotationColor color);
std::optional<AnnotationColor> annotationColorFromRawValue(const QString &raw);
// The same components serve views and bitmap drawing.
QColor color(AnnotationColor color);

enum class StrokeWidth { thin, medium, thick };

inline constexpr std::array allStrokeWidths{StrokeWidth::thin, StrokeWidth::medium, StrokeWidth::thick};

QString rawValue(StrokeWidth width);
std::optional<StrokeWidth> strokeWidthFromRawValue(const QString &raw);
// Times the capture's shorter pixel side gives the base line width.
constexpr double lineWidthFactor(StrokeWidth width)
{
    switch (width) {
    case StrokeWidth::thin:
        return 0.004;
    case StrokeWidth::medium:
        return 0.0075;
    case StrokeWidth::thick:
        return 0.013;
    }
    return 0.0075;
}

// One mark on a capture. `start` and `end` are fractions of the base image (origin top-left,
// y down), so a mark keeps its place at any display or render size.
struct Annotation {
    QUuid id = QUuid::createUuid();
    AnnotationTool tool = AnnotationTool::arrow;
    QPointF start;
    QPointF end;
    AnnotationColor color = AnnotationColor::red;
    StrokeWidth width = StrokeWidth::medium;
    QString text;

    friend bool operator==(const Annotation &, const Annotation &) = default;
};

// The state of a capture's automatic save. Only `saved` carries a payload, the file written.
class AutosaveState {
public:
    enum class Kind { saved, scheduled, pausedByMove, pausedForEditing, failed, dismissed };

    static AutosaveState saved(QUrl fileUrl) { return AutosaveState(Kind::saved, std::move(fileUrl)); }
    static AutosaveState scheduled() { return AutosaveState(Kind::scheduled); }
    static AutosaveState pausedByMove() { return AutosaveState(Kind::pausedByMove); }
    static AutosaveState pausedForEditing() { return AutosaveState(Kind::pausedForEditing); }
    static AutosaveState failed() { return AutosaveState(Kind::failed); }
    static AutosaveState dismissed() { return AutosaveState(Kind::dismissed); }

    Kind kind() const { return m_kind; }
    // The file written, for `saved`; empty otherwise.
    QUrl savedUrl() const { return m_savedUrl; }
    // The state's name as reports show it: "scheduled", "paused by move", ...
    QString description() const;

    friend bool operator==(const AutosaveState &, const AutosaveState &) = default;

private:
    explicit AutosaveState(Kind kind, QUrl url = {}) : m_kind(kind), m_savedUrl(std::move(url)) {}

    Kind m_kind;
    QUrl m_savedUrl;
};

} // namespace lumisnap
