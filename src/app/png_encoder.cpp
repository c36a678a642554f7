#include "app/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

// A PNG writer of our own: rows are filtered (the filter chosen per row) and deflated in bands on
// all cores. Each band is compressed as raw deflate primed with the 32 KiB of filtered data before
// it and ends on a byte boundary (a sync flush), so the bands join into one zlib stream whose
// checksum is combined from theirs. Every band becomes one IDAT chunk.

namespace lumisnap {

namespace {

// zlib levels: the fast one for every band, the thorough one again for bands whose fast output
// is below 1/smoothRatio of their size.
constexpr int fastLevel = 3;
constexpr int thoroughLevel = 6;
constexpr qsizetype smoothRatio = 16;
constexpr int windowSize = 32 * 1024;
// Bands are at least this many raw bytes, so small images stay on the calling thread.
constexpr qsizetype minimumBandBytes = 256 * 1024;

enum class Layout {
    rgbFromWords,  // 0xAARRGGBB words (RGB32, ARGB32, ARGB32_Premultiplied), alpha ignored
    rgbFromBytes4, // R, G, B, A/X bytes, alpha ignored
    copy,          // rows already hold the PNG bytes (RGB888 or straight RGBA8888)
};

struct Source {
    QImage image;
    Layout layout = Layout::copy;
    int channels = 3; // 3: RGB (colour type 2), 4: RGBA (colour type 6)
};

// Runs `task(i)` for i in [0, count) on up to `threads` threads (the caller's included).
template <typename Task> void parallelFor(int count, int threads, const Task &task)
{
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next++; i < count; i = next++)
            task(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(worker);
    worker();
    for (std::thread &helper : helpers)
        helper.join();
}

bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    const bool words =
        image.format() != QImage::Format_RGBA8888 && image.format() != QImage::Format_RGBA8888_Premultiplied;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        uchar all = 0xff;
        if (words) {
            const auto *pixels = reinterpret_cast<const quint32 *>(row);
            for (int x = 0; x < image.width(); ++x)
                all &= uchar(pixels[x] >> 24);
        } else {
            for (int x = 0; x < image.width(); ++x)
                all &= row[4 * x + 3];
        }
        if (all != 0xff)
            return false;
    }
    return true;
}

// The image in a layout the writer reads directly: opaque images become RGB, others straight
// (non-premultiplied) RGBA.
Source prepare(const QImage &image)
{
    Source source{image, Layout::copy, 3};
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGB888:
        break;
    default:
        source.image =
            image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
        break;
    }
    if (!isOpaque(source.image)) {
        // Qt un-premultiplies with correct rounding, so premultiplying again gives the source back.
        source.image = source.image.convertToFormat(QImage::Format_RGBA8888);
        source.channels = 4;
        return source;
    }
    switch (source.image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        source.layout = Layout::rgbFromWords;
        break;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        source.layout = Layout::rgbFromBytes4;
        break;
    default:
        break;
    }
    return source;
}

void loadRow(const Source &source, int y, uchar *out)
{
    const uchar *row = source.image.constScanLine(y);
    const int width = source.image.width();
    switch (source.layout) {
    case Layout::rgbFromWords: {
        const auto *pixels = reinterpret_cast<const quint32 *>(row);
        for (int x = 0; x < width; ++x) {
            const quint32 p = pixels[x];
            out[3 * x] = uchar(p >> 16);
            out[3 * x + 1] = uchar(p >> 8);
            out[3 * x + 2] = uchar(p);
        }
        break;
    }
    case Layout::rgbFromBytes4:
        for (int x = 0; x < width; ++x) {
            out[3 * x] = row[4 * x];
            out[3 * x + 1] = row[4 * x + 1];
            out[3 * x + 2] = row[4 * x + 2];
        }
        break;
    case Layout::copy:
        std::memcpy(out, row, size_t(width) * size_t(source.channels));
        break;
    }
}

// The sum of the bytes read as signed values' magnitudes: the usual estimate of how well a
// filtered row compresses.
unsigned costOf(const uchar *row, qsizetype n)
{
    unsigned sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += unsigned(std::abs(int(static_cast<signed char>(row[i]))));
    return sum;
}

inline uchar paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return uchar((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c));
}

// Writes the filter byte and the filtered bytes of `cur` (whose predecessor is `prev`) to `out`,
// choosing the filter with the smallest cost. `scratch` holds one row.
void filterRow(const uchar *cur, const uchar *prev, qsizetype n, int bpp, uchar *out, uchar *scratch)
{
    uchar *best = out + 1;
    // None
    std::memcpy(best, cur, size_t(n));
    unsigned bestCost = costOf(best, n);
    uchar bestType = 0;
    auto consider = [&](uchar type) {
        const unsigned cost = costOf(scratch, n);
        if (cost < bestCost) {
            bestCost = cost;
            bestType = type;
            std::memcpy(best, scratch, size_t(n));
        }
    };
    // Sub
    for (qsizetype i = 0; i < bpp; ++i)
        scratch[i] = cur[i];
    for (qsizetype i = bpp; i < n; ++i)
        scratch[i] = uchar(cur[i] - cur[i - bpp]);
    consider(1);
    // Up
    for (qsizetype i = 0; i < n; ++i)
        scratch[i] = uchar(cur[i] - prev[i]);
    consider(2);
    // Average
    for (qsizetype i = 0; i < bpp; ++i)
        scratch[i] = uchar(cur[i] - (prev[i] >> 1));
    for (qsizetype i = bpp; i < n; ++i)
        scratch[i] = uchar(cur[i] - ((int(cur[i - bpp]) + int(prev[i])) >> 1));
    consider(3);
    // Paeth
    for (qsizetype i = 0; i < bpp; ++i)
        scratch[i] = uchar(cur[i] - prev[i]);
    for (qsizetype i = bpp; i < n; ++i)
        scratch[i] = uchar(cur[i] - paeth(cur[i - bpp], prev[i], prev[i - bpp]));
    consider(4);
    out[0] = bestType;
}

void putBigEndian(uchar *out, quint32 value)
{
    out[0] = uchar(value >> 24);
    out[1] = uchar(value >> 16);
    out[2] = uchar(value >> 8);
    out[3] = uchar(value);
}

// Fills in the length, type and CRC of a chunk whose data starts at offset 8 and which ends in 4
// bytes of room for the CRC.
void sealChunk(std::vector<uchar> &chunk, const char type[4])
{
    const size_t size = chunk.size() - 12;
    putBigEndian(chunk.data(), quint32(size));
    std::memcpy(chunk.data() + 4, type, 4);
    putBigEndian(chunk.data() + 8 + size, quint32(crc32(0, chunk.data() + 4, uInt(4 + size))));
}

std::vector<uchar> chunk(const char type[4], const uchar *data, size_t size)
{
    std::vector<uchar> out(12 + size);
    if (size)
        std::memcpy(out.data() + 8, data, size);
    sealChunk(out, type);
    return out;
}

struct Band {
    int firstRow = 0;
    int rows = 0;
    std::vector<uchar> idat; // the band's whole IDAT chunk
    uLong adler = 1;
    qsizetype filteredBytes = 0;
    bool ok = false;
};

// The filtered bytes of one band deflated, primed with the filtered bytes just before it, inside
// an IDAT chunk whose length, type and CRC are filled in later (with room for the stream's
// checksum when `last`). The first band carries the zlib header; the last ends the stream.
// Empty on failure.
std::vector<uchar> deflateBand(const uchar *data, qsizetype length, const uchar *dictionary,
                               qsizetype dictionaryLength, bool first, bool last, int level, int strategy)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return {};
    if (dictionaryLength > 0)
        deflateSetDictionary(&z, dictionary, uInt(dictionaryLength));
    const size_t bound = deflateBound(&z, uLong(length)) + 16;
    std::vector<uchar> idat(8 + 2 + bound + 4 + 4);
    uchar *payload = idat.data() + 8;
    size_t size = 0;
    if (first) {
        payload[0] = 0x78; // deflate, 32 KiB window
        payload[1] = 0x5e; // no preset dictionary; (0x785e % 31) == 0
        size = 2;
    }
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = uInt(length);
    z.next_out = payload + size;
    z.avail_out = uInt(bound);
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
    size += bound - z.avail_out;
    deflateEnd(&z);
    if (!ok)
        return {};
    idat.resize(8 + size + 4 + (last ? 4 : 0));
    return idat;
}

// Deflates one band. Most screenshot content compresses as well with zlib's fast levels as with
// its slower ones; smooth areas (gradients, flat fills) compress far better with the longer match
// search, so bands that turn out very compressible are deflated again that way.
bool compressBand(const uchar *data, qsizetype length, const uchar *dictionary, qsizetype dictionaryLength,
                  bool first, bool last, Band &band)
{
    band.idat =
        deflateBand(data, length, dictionary, dictionaryLength, first, last, fastLevel, Z_DEFAULT_STRATEGY);
    if (band.idat.empty())
        return false;
    if (qsizetype(band.idat.size()) * smoothRatio < length) {
        std::vector<uchar> thorough =
            deflateBand(data, length, dictionary, dictionaryLength, first, last, thoroughLevel, Z_FILTERED);
        if (!thorough.empty() && thorough.size() < band.idat.size())
            band.idat = std::move(thorough);
    }
    band.adler = adler32(1, data, uInt(length));
    band.filteredBytes = length;
    return true;
}

} // namespace

QByteArray encodePng(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    const Source source = prepare(image);
    if (source.image.isNull())
        return {};
    const int width = source.image.width();
    const int height = source.image.height();
    const int bpp = source.channels;
    const qsizetype rowBytes = qsizetype(width) * bpp;
    const qsizetype stride = rowBytes + 1;

    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const qsizetype total = stride * height;
    const qsizetype bandTarget = std::max(minimumBandBytes, total / (qsizetype(cores) * 4));
    const int rowsPerBand = int(std::clamp<qsizetype>(bandTarget / stride, 1, height));
    const int bandCount = (height + rowsPerBand - 1) / rowsPerBand;

    std::vector<Band> bands(static_cast<size_t>(bandCount));
    for (int i = 0; i < bandCount; ++i) {
        bands[size_t(i)].firstRow = i * rowsPerBand;
        bands[size_t(i)].rows = std::min(rowsPerBand, height - i * rowsPerBand);
    }

    // Each band filters its rows, plus the rows before it that make up the window its
    // compression is primed with, and deflates them while they are still in the cache.
    const int contextRows = int((windowSize + stride - 1) / stride);
    parallelFor(bandCount, cores, [&](int i) {
        Band &band = bands[size_t(i)];
        const int context = std::min(contextRows, band.firstRow);
        const int from = band.firstRow - context;
        std::vector<uchar> filtered;
        std::vector<uchar> rows;
        try {
            filtered.resize(size_t(band.rows + context) * size_t(stride));
            rows.resize(size_t(rowBytes) * 3);
        } catch (const std::bad_alloc &) {
            return;
        }
        uchar *prev = rows.data();
        uchar *cur = prev + rowBytes;
        uchar *scratch = cur + rowBytes;
        if (from > 0)
            loadRow(source, from - 1, prev);
        for (int y = from; y < band.firstRow + band.rows; ++y) {
            loadRow(source, y, cur);
            filterRow(cur, prev, rowBytes, bpp, filtered.data() + qsizetype(y - from) * stride, scratch);
            std::swap(prev, cur);
        }
        const qsizetype contextBytes = qsizetype(context) * stride;
        const qsizetype dictionaryLength = std::min<qsizetype>(windowSize, contextBytes);
        band.ok = compressBand(filtered.data() + contextBytes, qsizetype(band.rows) * stride,
                               filtered.data() + contextBytes - dictionaryLength, dictionaryLength, i == 0,
                               i == bandCount - 1, band);
    });

    uLong adler = 1;
    for (const Band &band : bands) {
        if (!band.ok)
            return {};
        adler = adler32_combine(adler, band.adler, band.filteredBytes);
    }
    putBigEndian(bands.back().idat.data() + bands.back().idat.size() - 8, quint32(adler));
    parallelFor(bandCount, cores, [&](int i) { sealChunk(bands[size_t(i)].idat, "IDAT"); });

    uchar header[13];
    putBigEndian(header, quint32(width));
    putBigEndian(header + 4, quint32(height));
    header[8] = 8;                            // bits per channel
    header[9] = bpp == 4 ? 6 : 2;             // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filtering, no interlace
    const std::vector<uchar> ihdr = chunk("IHDR", header, sizeof header);
    const std::vector<uchar> iend = chunk("IEND", nullptr, 0);
    static constexpr uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    qsizetype size = qsizetype(sizeof signature + ihdr.size() + iend.size());
    for (const Band &band : bands)
        size += qsizetype(band.idat.size());
    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    auto append = [&out](const void *data, size_t n) {
        std::memcpy(out, data, n);
        out += n;
    };
    append(signature, sizeof signature);
    append(ihdr.data(), ihdr.size());
    for (const Band &band : bands)
        append(band.idat.data(), band.idat.size());
    append(iend.data(), iend.size());
    return bytes;
}

} // namespace lumisnap
