#include "selection/window_highlight.h"

#include "core/capture_types.h"
#include "core/screen_space.h"
#include "render/system_font.h"

#include <algorithm>

namespace lumisnap {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

QColor WindowHighlightStyle::dimmingColor()
{
    return withAlpha(Qt::black, dimmingAlpha);
}

QColor WindowHighlightStyle::fillColor()
{
    return withAlpha(Qt::white, fillAlpha);
}

QColor WindowHighlightStyle::outlineColor()
{
    return accentBlue();
}

QColor WindowHighlightStyle::labelColor()
{
    return withAlpha(accentBlue(), labelAlpha);
}

QColor WindowHighlightStyle::labelTextColor()
{
    return Qt::white;
}

QFont WindowHighlightStyle::labelFont()
{
    return systemFont(labelFontSize, QFont::DemiBold);
}

QString windowLabelText(const WindowInfo &window)
{
    return window.title.isEmpty() ? window.ownerName : window.title;
}

WindowHighlightLayout layoutWindowHighlight(const QRectF &globalBounds, const QRectF &screenFrame,
                                            QSizeF textSize)
{
    using S = WindowHighlightStyle;
    // Worked out in the global space (y up), where the label's lower edge is the larger of the
    // two places it may take; QRectF's top() is the lower edge there and bottom() the upper.
    const QRectF r = globalBounds.normalized();
    // The text is as wide as the window less the margins at most (it is clipped there); the label
    // pads it on both sides.
    const double labelWidth =
        std::min(r.width() - 2 * S::labelMargin, textSize.width()) + 2 * S::labelHorizontalPadding;
    const double labelHeight = textSize.height() + 2 * S::labelVerticalPadding;
    const QRectF label(r.left() + S::labelMargin,
                       std::max(r.bottom() - labelHeight - S::labelMargin, r.top() + S::labelMargin),
                       labelWidth, labelHeight);
    const QRectF text(label.left() + S::labelHorizontalPadding, label.top() + S::labelVerticalPadding,
                      label.width() - 2 * S::labelHorizontalPadding, textSize.height());

    WindowHighlightLayout layout;
    layout.window = displayLocalBounds(r, screenFrame);
    layout.outline =
        layout.window.adjusted(S::outlineInset, S::outlineInset, -S::outlineInset, -S::outlineInset);
    layout.label = displayLocalBounds(label, screenFrame);
    layout.text = displayLocalBounds(text, screenFrame);
    return layout;
}

} // namespace lumisnap
