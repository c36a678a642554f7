#include "core/atomic_write.h"

#include <QSaveFile>

namespace lumisnap {

Expected<void> writeFileAtomically(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return Error::system(file.errorString());
    return {};
}

} // namespace lumisnap
