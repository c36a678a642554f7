#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <zlib.h>

namespace lumisnap::testing {

// Whether `data` is a whole PNG file: the signature, then chunks whose lengths and CRCs hold, up
// to IEND and nothing after it. A file cut anywhere fails.
inline bool isCompletePng(const QByteArray &data)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!data.startsWith(signature))
        return false;
    qsizetype at = signature.size();
    while (at + 12 <= data.size()) {
        const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
        if (length > quint32(data.size() - at - 12))
            return false;
        const auto *type = reinterpret_cast<const Bytef *>(data.constData() + at + 4);
        const quint32 crc = quint32(crc32(crc32(0, nullptr, 0), type, uInt(length + 4)));
        if (crc != qFromBigEndian<quint32>(data.constData() + at + 8 + length))
            return false;
        const bool end = QByteArray(data.constData() + at + 4, 4) == "IEND";
        at += 12 + length;
        if (end)
            return at == data.size();
    }
    return false;
}

inline bool isCompletePngFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && isCompletePng(file.readAll());
}

} // namespace lumisnap::testing
