#include "editor/editor_style.h"

#include "render/system_font.h"

namespace lumisnap {

namespace {

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor mixed(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

EditorColors EditorColors::from(const QPalette &palette)
{
    EditorColors c;
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    c.dark = window.lightnessF() < text.lightnessF();
    c.primaryLabel = text;
    c.secondaryLabel = withAlpha(text, 0.55);
    c.windowBackground = window;
    c.barBackground = mixed(window, text, c.dark ? 0.06 : 0.03);
    c.sidebarBackground = mixed(window, text, c.dark ? 0.035 : 0.045);
    c.separator = withAlpha(text, c.dark ? 0.18 : 0.12);
    c.controlBackground = c.dark ? mixed(window, text, 0.16) : mixed(window, Qt::white, 0.7);
    c.controlBorder = withAlpha(text, c.dark ? 0.22 : 0.18);
    c.selectedSegment = c.dark ? mixed(window, text, 0.32) : QColor(Qt::white);
    c.popoverBackground = c.dark ? mixed(window, text, 0.08) : mixed(window, Qt::white, 0.6);
    return c;
}

QFont headlineFont()
{
    return systemFont(13, QFont::DemiBold);
}

QFont subheadlineFont()
{
    return systemFont(11, QFont::Medium);
}

QFont calloutFont()
{
    return systemFont(12);
}

QFont captionFont()
{
    return systemFont(10);
}

QFont bodyFont()
{
    return systemFont(13);
}

} // namespace lumisnap
