#include "sway.h"

#include "support/desktop.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace lumisnap::testing {

bool swaymsg(const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("swaymsg"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool swayPointerAt(QPoint p)
{
    return swaymsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"),
                    QStringLiteral("set"), QString::number(p.x()), QString::number(p.y())});
}

bool swayClick()
{
    const auto button = [](const char *action) {
        return swaymsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"),
                        QString::fromLatin1(action), QStringLiteral("button1")});
    };
    return button("press") && button("release");
}

QRect swayWindowRect(const std::function<bool(const QJsonObject &)> &matches)
{
    const QJsonDocument tree = QJsonDocument::fromJson(
        programOutput(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}));
    std::function<QRect(const QJsonObject &)> find = [&](const QJsonObject &node) -> QRect {
        if (node.value(QLatin1String("pid")).isDouble() && matches(node)) {
            const QJsonObject r = node.value(QLatin1String("rect")).toObject();
            return QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                         r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt());
        }
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
                if (const QRect found = find(child.toObject()); !found.isNull())
                    return found;
            }
        }
        return {};
    };
    return find(tree.object());
}

} // namespace lumisnap::testing
