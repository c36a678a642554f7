#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace lumisnap {

// A damped spring that moves a value from 0 towards 1, described as the tray's animations are:
// `response` is the period of the undamped oscillation in seconds, `dampingFraction` 1 is
// critical damping and smaller values overshoot.
struct Spring {
    double response = 0.35;
    double dampingFraction = 0.8;

    // Where the value stands `seconds` after the start (0 at the start, 1 at rest).
    double value(double seconds) const;
    // How long the spring takes to come within a thousandth of its target and stay there.
    double settlingTime() const;
};

// Insertions, removals and layout changes of the tray.
inline constexpr Spring traySpring{0.35, 0.8};
// The hover effect of buttons.
inline constexpr Spring hoverSpring{0.25, 0.7};

// Animates a number from where it stands to a target along a spring; a new target starts a new
// spring from the current value.
class SpringAnimation : public QObject {
    Q_OBJECT
public:
    explicit SpringAnimation(Spring spring, double initial = 0, QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Moves towards `target`; the value changes at once when animations are off.
    void animateTo(double target);
    // Jumps to `value` without animation.
    void setValue(double value);

Q_SIGNALS:
    void valueChanged(double value);
    void finished();

private:
    Spring m_spring;
    double m_value;
    double m_from;
    double m_to;
    QVariantAnimation m_animation;
};

// Enlarges a control while the pointer is over it, with a spring.
class HoverScaleModifier : public QObject {
    Q_OBJECT
public:
    explicit HoverScaleModifier(double scale, QObject *parent = nullptr);

    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    // The scale to draw with now.
    double currentScale() const { return m_animation.value(); }
    double scale() const { return m_scale; }

Q_SIGNALS:
    void changed();

private:
    double m_scale;
    bool m_hovering = false;
    SpringAnimation m_animation;
};

} // namespace lumisnap
