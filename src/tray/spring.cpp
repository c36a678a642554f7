#include "tray/spring.h"

#include <cmath>
#include <numbers>

namespace lumisnap {

double Spring::value(double seconds) const
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / std::max(response, 1e-6);
    const double zeta = std::max(dampingFraction, 0.0);
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        const double envelope = std::exp(-zeta * omega * seconds);
        return 1 -
               envelope * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    }
    // Critically damped (and, for simplicity, anything stiffer moves like it).
    return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
}

double Spring::settlingTime() const
{
    const double omega = 2 * std::numbers::pi / std::max(response, 1e-6);
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    if (zeta >= 1) {
        // e^-x (1 + x) falls below a thousandth at x = 9.23.
        return 9.25 / omega;
    }
    // The envelope of the oscillation, 1 / sqrt(1 - zeta^2) at its start, falls below a thousandth.
    return std::log(1000.0 / std::sqrt(1 - zeta * zeta)) / (zeta * omega);
}

SpringAnimation::SpringAnimation(Spring spring, double initial, QObject *parent)
    : QObject(parent), m_spring(spring), m_value(initial), m_from(initial), m_to(initial)
{
    // The animation runs through time in seconds; the spring maps time to progress.
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(m_spring.settlingTime());
    m_animation.setDuration(int(std::ceil(m_spring.settlingTime() * 1000)));
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &time) {
        m_value = m_from + (m_to - m_from) * m_spring.value(time.toDouble());
        Q_EMIT valueChanged(m_value);
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_value = m_to;
        Q_EMIT valueChanged(m_value);
        Q_EMIT finished();
    });
}

void SpringAnimation::animateTo(double target)
{
    m_animation.stop();
    m_from = m_value;
    m_to = target;
    if (m_from == m_to) {
        Q_EMIT valueChanged(m_value);
        Q_EMIT finished();
        return;
    }
    m_animation.start();
}

void SpringAnimation::setValue(double value)
{
    m_animation.stop();
    m_value = m_from = m_to = value;
    Q_EMIT valueChanged(m_value);
}

HoverScaleModifier::HoverScaleModifier(double scale, QObject *parent)
    : QObject(parent), m_scale(scale), m_animation(hoverSpring, 1.0)
{
    connect(&m_animation, &SpringAnimation::valueChanged, this, &HoverScaleModifier::changed);
}

void HoverScaleModifier::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_animation.animateTo(hovering ? m_scale : 1.0);
}

} // namespace lumisnap
