#include "core/png_encoder.h"

#include "core/parallel_for.h"

#include <zlib.h>

#include <sys/mman.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// A PNG writer of our own: rows are filtered (the filter chosen per row) and deflated in bands on
// all cores. Each band is compressed as raw deflate primed with the 32 KiB of filtered data before
// it and ends on a byte boundary (a sync flush), so the bands join into one zlib stream whose
// checksum is combined from theirs. Every band becomes one IDAT chunk.

namespace lumisnap {

namespace {

// zlib settings. Most screenshot content compresses as well with zlib's fast levels as with its
// slower ones. Smooth areas (gradients, flat fills) filter into long runs of the same bytes,
// which run-length matching alone compresses better than the fast levels, and several times
// faster. A batch of filtered rows whose mean filter cost (see costOf) is below 1/smoothCost per
// byte counts as smooth.
constexpr int fastLevel = 3;
constexpr qsizetype smoothCost = 16;
constexpr int windowSize = 32 * 1024;
// Bands are at least this many raw bytes, so small images stay on the calling thread.
constexpr qsizetype minimumBandBytes = qsizetype(256) * 1024;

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

bool rowsOpaque(const QImage &image, bool words, int from, int to)
{
    for (int y = from; y < to; ++y) {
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

// Whether every pixel is opaque, the rows checked on up to `threads` threads.
bool isOpaque(const QImage &image, int threads)
{
    if (!image.hasAlphaChannel())
        return true;
    const bool words =
        image.format() != QImage::Format_RGBA8888 && image.format() != QImage::Format_RGBA8888_Premultiplied;
    const int rowsPerPart = int(std::max<qsizetype>(1, minimumBandBytes / image.bytesPerLine()));
    const int parts = (image.height() + rowsPerPart - 1) / rowsPerPart;
    std::atomic<bool> opaque{true};
    parallelFor(parts, threads, [&](int part, int) {
        if (!opaque.load(std::memory_order_relaxed))
            return;
        const int from = part * rowsPerPart;
        if (!rowsOpaque(image, words, from, std::min(from + rowsPerPart, image.height())))
            opaque.store(false, std::memory_order_relaxed);
    });
    return opaque.load();
}

// Whether the writer reads `image` only after converting it to another format.
bool needsConversion(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGB888:
        return false;
    default:
        return true;
    }
}

// The image in a layout the writer reads directly: opaque images become RGB, others straight
// (non-premultiplied) RGBA.
Source prepare(const QImage &image, int threads)
{
    Source source{image, Layout::copy, 3};
    if (needsConversion(image))
        source.image =
            image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    if (!isOpaque(source.image, threads)) {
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
        for (qsizetype x = 0; x < width; ++x) {
            const quint32 p = pixels[x];
            out[3 * x] = uchar(p >> 16);
            out[3 * x + 1] = uchar(p >> 8);
            out[3 * x + 2] = uchar(p);
        }
        break;
    }
    case Layout::rgbFromBytes4:
        for (qsizetype x = 0; x < width; ++x) {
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
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i));
        // |v| of a signed byte is the smaller of v and -v read as unsigned.
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
    }
    sum = unsigned(_mm_cvtsi128_si32(sums)) + unsigned(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#endif
    for (; i < n; ++i)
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

#ifdef __SSE2__
inline __m128i load(const uchar *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline void store(uchar *p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}
#endif

// Writes the bytes of `cur` (whose predecessor is `prev`) filtered with filter `type` to `out`.
// Kept whole: one case per PNG filter type, each a short loop; a switch reads best as one.
void filterBytes(uchar type, const uchar *cur, const uchar *prev, qsizetype n, int bpp, uchar *out)
{
    switch (type) {
    case 0: // None
        std::memcpy(out, cur, size_t(n));
        break;
    case 1: { // Sub
        for (qsizetype i = 0; i < bpp; ++i)
            out[i] = cur[i];
        qsizetype i = bpp;
#ifdef __SSE2__
        for (; i + 16 <= n; i += 16)
            store(out + i, _mm_sub_epi8(load(cur + i), load(cur + i - bpp)));
#endif
        for (; i < n; ++i)
            out[i] = uchar(cur[i] - cur[i - bpp]);
        break;
    }
    case 2: { // Up
        qsizetype i = 0;
#ifdef __SSE2__
        for (; i + 16 <= n; i += 16)
            store(out + i, _mm_sub_epi8(load(cur + i), load(prev + i)));
#endif
        for (; i < n; ++i)
            out[i] = uchar(cur[i] - prev[i]);
        break;
    }
    case 3: { // Average
        for (qsizetype i = 0; i < bpp; ++i)
            out[i] = uchar(cur[i] - (prev[i] >> 1));
        qsizetype i = bpp;
#ifdef __SSE2__
        const __m128i one = _mm_set1_epi8(1);
        for (; i + 16 <= n; i += 16) {
            const __m128i a = load(cur + i - bpp);
            const __m128i b = load(prev + i);
            // (a + b) >> 1: the rounded-up average less the bit rounding added.
            const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
            store(out + i, _mm_sub_epi8(load(cur + i), average));
        }
#endif
        for (; i < n; ++i)
            out[i] = uchar(cur[i] - ((int(cur[i - bpp]) + int(prev[i])) >> 1));
        break;
    }
    default: { // Paeth
        for (qsizetype i = 0; i < bpp; ++i)
            out[i] = uchar(cur[i] - prev[i]);
        qsizetype i = bpp;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        auto predict = [](__m128i a, __m128i b, __m128i c) { // 16-bit lanes
            const __m128i bc = _mm_sub_epi16(b, c);
            const __m128i ac = _mm_sub_epi16(a, c);
            const __m128i abc = _mm_add_epi16(bc, ac);
            const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(_mm_setzero_si128(), bc));
            const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(_mm_setzero_si128(), ac));
            const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(_mm_setzero_si128(), abc));
            // a when pa <= pb and pa <= pc, else b when pb <= pc, else c.
            const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
            const __m128i notB = _mm_cmpgt_epi16(pb, pc);
            const __m128i bOrC = _mm_or_si128(_mm_and_si128(notB, c), _mm_andnot_si128(notB, b));
            return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
        };
        for (; i + 16 <= n; i += 16) {
            const __m128i a = load(cur + i - bpp);
            const __m128i b = load(prev + i);
            const __m128i c = load(prev + i - bpp);
            const __m128i low =
                predict(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
            const __m128i high =
                predict(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
            store(out + i, _mm_sub_epi8(load(cur + i), _mm_packus_epi16(low, high)));
        }
#endif
        for (; i < n; ++i)
            out[i] = uchar(cur[i] - paeth(cur[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
    }
}

// Writes the filter byte and the filtered bytes of a row to `out`, choosing the filter with the
// smallest cost (the first of equals; none beats a cost of 0), and returns that cost.
// `scratch` holds one row.
unsigned filterRow(const uchar *cur, const uchar *prev, qsizetype n, int bpp, uchar *out, uchar *scratch)
{
    uchar *best = out + 1;
    filterBytes(0, cur, prev, n, bpp, best);
    unsigned bestCost = costOf(best, n);
    uchar bestType = 0;
    for (uchar type = 1; type <= 4 && bestCost > 0; ++type) {
        filterBytes(type, cur, prev, n, bpp, scratch);
        const unsigned cost = costOf(scratch, n);
        if (cost < bestCost) {
            bestCost = cost;
            bestType = type;
            std::memcpy(best, scratch, size_t(n));
        }
    }
    out[0] = bestType;
    return bestCost;
}

void putBigEndian(uchar *out, quint32 value)
{
    out[0] = uchar(value >> 24);
    out[1] = uchar(value >> 16);
    out[2] = uchar(value >> 8);
    out[3] = uchar(value);
}

// Memory that one thread of the encoder takes front to back and gives back all at once, in large
// pages where the system gives them for the asking. A one-shot command touches all of it for the
// first time, and on some virtual machines the first touch of each small page costs more than the
// work done in it.
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch()
    {
        if (m_base)
            ::munmap(m_base, regionSize);
    }

    // `bytes` of it, or null when it has no room left or none could be had.
    void *take(size_t bytes)
    {
        if (!m_base && !m_tried) {
            m_tried = true;
            void *base = ::mmap(nullptr, regionSize, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (base != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
                ::madvise(base, regionSize, MADV_HUGEPAGE);
#endif
                m_base = static_cast<uchar *>(base);
            }
        }
        const size_t start = (m_used + 63) & ~size_t(63);
        if (!m_base || start > regionSize || bytes > regionSize - start)
            return nullptr;
        m_used = start + bytes;
        return m_base + start;
    }
    bool holds(const void *address) const
    {
        const auto *byte = static_cast<const uchar *>(address);
        return m_base && byte >= m_base && byte < m_base + regionSize;
    }

private:
    // Address space only: pages come as they are first written.
    static constexpr size_t regionSize = size_t(16) << 20;
    uchar *m_base = nullptr;
    size_t m_used = 0;
    bool m_tried = false;
};

// `bytes` from `scratch`, else from the heap into `fallback`; null when out of memory.
uchar *takeMemory(Scratch &scratch, std::unique_ptr<uchar[]> &fallback, size_t bytes)
{
    if (void *memory = scratch.take(bytes))
        return static_cast<uchar *>(memory);
    fallback.reset(new (std::nothrow) uchar[bytes]);
    return fallback.get();
}

// A byte buffer that grows without clearing what it gains: pages are only touched once written.
// Its memory comes from the scratch of the thread that fills it, else from the heap.
class Bytes {
public:
    uchar *data() { return m_data; }
    const uchar *data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t room() const { return m_capacity - m_size; }
    uchar *end() { return m_data + m_size; }
    void grow(size_t n) { m_size += n; }
    void shrink(size_t n) { m_size -= n; }
    // Makes room for at least `n` more bytes; false when out of memory.
    bool reserve(size_t n, Scratch &scratch)
    {
        if (room() >= n)
            return true;
        const size_t capacity = std::max(m_size + n, m_capacity * 2);
        std::unique_ptr<uchar[]> heap;
        uchar *bigger = takeMemory(scratch, heap, capacity);
        if (!bigger)
            return false;
        if (m_size)
            std::memcpy(bigger, m_data, m_size);
        m_heap = std::move(heap);
        m_data = bigger;
        m_capacity = capacity;
        return true;
    }

private:
    uchar *m_data = nullptr;
    std::unique_ptr<uchar[]> m_heap; // when m_data is not scratch
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Fills in the length, type and CRC of a chunk whose data starts at offset 8 and which ends in 4
// bytes of room for the CRC.
void sealChunk(uchar *chunk, size_t chunkSize, const char type[4])
{
    const size_t size = chunkSize - 12;
    putBigEndian(chunk, quint32(size));
    std::memcpy(chunk + 4, type, 4);
    putBigEndian(chunk + 8 + size, quint32(crc32(0, chunk + 4, uInt(4 + size))));
}

std::vector<uchar> chunk(const char type[4], const uchar *data, size_t size)
{
    std::vector<uchar> out(12 + size);
    if (size)
        std::memcpy(out.data() + 8, data, size);
    sealChunk(out.data(), out.size(), type);
    return out;
}

struct Band {
    int firstRow = 0;
    int rows = 0;
    Bytes idat; // the band's whole IDAT chunk
    uLong adler = 1;
    qsizetype filteredBytes = 0;
    bool ok = false;
};

// What one thread reuses from band to band: the rows being filtered, a batch of filtered rows
// on their way to the compressor, and the compressor, all in the thread's scratch, which also
// holds the bands it writes until the file is put together.
struct Workspace {
    Workspace() = default;
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;
    ~Workspace()
    {
        if (deflating)
            deflateEnd(&z);
    }

    Scratch scratch;       // first, so that it goes last
    uchar *rows = nullptr; // previous, current and scratch row
    uchar *batch = nullptr;
    std::unique_ptr<uchar[]> heapRows;
    std::unique_ptr<uchar[]> heapBatch;
    z_stream z{};
    bool deflating = false;
};

// The compressor's own memory comes from the thread's scratch too.
voidpf takeForZlib(voidpf scratch, uInt items, uInt size)
{
    if (void *memory = static_cast<Scratch *>(scratch)->take(size_t(items) * size))
        return memory;
    return std::malloc(size_t(items) * size);
}

void giveBackFromZlib(voidpf scratch, voidpf address)
{
    if (!static_cast<Scratch *>(scratch)->holds(address))
        std::free(address);
}

// Filtered rows are handed to the compressor in batches of about this many bytes.
constexpr qsizetype batchBytes = qsizetype(128) * 1024;

class BandWriter {
public:
    BandWriter(const Source &source, int bandCount, const WaitForRows &waitForRows)
        : m_source(source), m_waitForRows(waitForRows), m_width(source.image.width()), m_bpp(source.channels),
          m_rowBytes(qsizetype(m_width) * m_bpp), m_stride(m_rowBytes + 1),
          m_contextRows(int((windowSize + m_stride - 1) / m_stride)),
          m_batchRows(int(std::max<qsizetype>(batchBytes / m_stride, m_contextRows))), m_bandCount(bandCount)
    {
    }

    void write(int index, Band &band, Workspace &space) const
    {
        if (m_waitForRows && !m_waitForRows(band.firstRow + band.rows))
            return;
        if (!space.rows) {
            space.rows = takeMemory(space.scratch, space.heapRows, size_t(m_rowBytes) * 3);
            space.batch = takeMemory(space.scratch, space.heapBatch, size_t(m_batchRows) * size_t(m_stride));
            if (!space.rows || !space.batch) {
                space.rows = nullptr;
                return;
            }
        }
        if (!space.deflating) {
            space.z.zalloc = takeForZlib;
            space.z.zfree = giveBackFromZlib;
            space.z.opaque = &space.scratch;
            if (deflateInit2(&space.z, fastLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return;
            space.deflating = true;
        }
        if (!deflateBand(index, band, space))
            return;
        band.filteredBytes = qsizetype(band.rows) * m_stride;
        band.ok = true;
    }

private:
    // Filters the band's rows and deflates them into its IDAT chunk, whose length, type and CRC
    // are filled in later (with room for the stream's checksum in the last band). The compressor
    // is primed with the 32 KiB of filtered data before the band, and each batch is deflated the
    // way its filtered bytes suit. The first band carries the zlib header; the last ends the
    // stream.
    // Kept whole: one zlib stream's life (prime, deflate each batch, finish), whose state is
    // shared by every step.
    bool deflateBand(int index, Band &band, Workspace &space) const
    {
        const bool first = index == 0;
        const bool last = index == m_bandCount - 1;
        z_stream &z = space.z;
        Bytes &idat = band.idat;
        if (deflateReset(&z) != Z_OK)
            return false;
        const qsizetype length = qsizetype(band.rows) * m_stride;
        Scratch &memory = space.scratch;
        if (!idat.reserve(size_t(std::max<qsizetype>(length / 8, qsizetype(16) * 1024)), memory))
            return false;
        idat.grow(8);
        if (first) {
            idat.end()[0] = 0x78; // deflate, 32 KiB window
            idat.end()[1] = 0x5e; // no preset dictionary; (0x785e % 31) == 0
            idat.grow(2);
        }

        uchar *prev = space.rows;
        uchar *cur = prev + m_rowBytes;
        uchar *scratch = cur + m_rowBytes;
        uchar *batch = space.batch;
        const int context = std::min(m_contextRows, band.firstRow);
        int y = band.firstRow - context;
        if (y > 0)
            loadRow(m_source, y - 1, prev);
        else
            std::memset(prev, 0, size_t(m_rowBytes));

        // The rows before the band, filtered as their own band filters them, prime the window.
        if (context > 0) {
            for (int i = 0; i < context; ++i, ++y) {
                loadRow(m_source, y, cur);
                filterRow(cur, prev, m_rowBytes, m_bpp, batch + qsizetype(i) * m_stride, scratch);
                std::swap(prev, cur);
            }
            const qsizetype contextBytes = qsizetype(context) * m_stride;
            const qsizetype dictionaryLength = std::min<qsizetype>(windowSize, contextBytes);
            if (deflateSetDictionary(&z, batch + contextBytes - dictionaryLength, uInt(dictionaryLength)) !=
                Z_OK)
                return false;
        }

        uLong adler = 1;
        bool started = false;   // whether the compressor has had input in this band
        bool runLength = false; // whether it matches runs only
        const int end = band.firstRow + band.rows;
        while (y < end) {
            const int count = std::min(m_batchRows, end - y);
            quint64 cost = 0;
            for (int i = 0; i < count; ++i, ++y) {
                loadRow(m_source, y, cur);
                cost += filterRow(cur, prev, m_rowBytes, m_bpp, batch + qsizetype(i) * m_stride, scratch);
                std::swap(prev, cur);
            }
            const qsizetype bytes = qsizetype(count) * m_stride;
            adler = adler32(adler, batch, uInt(bytes));
            const bool smooth = qsizetype(cost) * smoothCost < bytes;
            if (!started || smooth != runLength) {
                // Ends the current block first, so that the new settings take effect at once.
                if (started && !pump(z, Z_BLOCK, idat, memory))
                    return false;
                if (!idat.reserve(64, memory))
                    return false;
                z.next_out = idat.end(); // where anything still pending would go
                z.avail_out = uInt(std::min<size_t>(idat.room(), 1u << 30));
                const uInt room = z.avail_out;
                const int result =
                    smooth ? deflateParams(&z, 1, Z_RLE) : deflateParams(&z, fastLevel, Z_DEFAULT_STRATEGY);
                idat.grow(room - z.avail_out);
                if (result == Z_OK)
                    runLength = smooth;
                else if (result != Z_BUF_ERROR) // Z_BUF_ERROR: the settings stay as they were
                    return false;
            }
            started = true;
            z.next_in = batch;
            z.avail_in = uInt(bytes);
            if (!pump(z, Z_NO_FLUSH, idat, memory))
                return false;
        }
        if (!pump(z, last ? Z_FINISH : Z_SYNC_FLUSH, idat, memory))
            return false;
        if (!idat.reserve(8, memory))
            return false;
        idat.grow(last ? 8 : 4); // the CRC, after the stream's checksum in the last band
        band.adler = adler;
        return true;
    }

    // Runs the compressor over all its input with `flush`, growing `out` as needed.
    static bool pump(z_stream &z, int flush, Bytes &out, Scratch &scratch)
    {
        for (;;) {
            if (out.room() < 64 && !out.reserve(std::max<size_t>(out.size(), 64), scratch))
                return false;
            z.next_out = out.end();
            z.avail_out = uInt(std::min<size_t>(out.room(), 1u << 30));
            const uInt before = z.avail_out;
            const int result = deflate(&z, flush);
            out.grow(before - z.avail_out);
            if (flush == Z_FINISH) {
                if (result == Z_STREAM_END)
                    return true;
                if (result != Z_OK && result != Z_BUF_ERROR)
                    return false;
            } else {
                if (result != Z_OK && result != Z_BUF_ERROR)
                    return false;
                if (z.avail_out > 0 && z.avail_in == 0)
                    return true;
            }
        }
    }

    const Source &m_source;
    const WaitForRows &m_waitForRows;
    int m_width;
    int m_bpp;
    qsizetype m_rowBytes;
    qsizetype m_stride;
    int m_contextRows;
    int m_batchRows;
    int m_bandCount;
};

} // namespace

QByteArray encodePng(const QImage &image, const WaitForRows &waitForRows, int maxThreads)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    // Images that must be read whole first (converted, or checked for transparency) wait for
    // all their rows.
    if (waitForRows && (image.hasAlphaChannel() || needsConversion(image)) && !waitForRows(image.height()))
        return {};
    // The bands follow the machine's cores, so that the bytes do not depend on the threads.
    const int cores = availableCores();
    const int threads = maxThreads > 0 ? std::min(maxThreads, cores) : cores;
    const Source source = prepare(image, threads);
    if (source.image.isNull())
        return {};
    const int width = source.image.width();
    const int height = source.image.height();
    const int bpp = source.channels;
    const qsizetype stride = qsizetype(width) * bpp + 1;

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
    // compression is primed with, and deflates them batch by batch while they are in the cache.
    // A band of an image still arriving starts once its rows have arrived.
    const BandWriter writer(source, bandCount, waitForRows);
    // Every band but the last is sealed by the thread that wrote it, while it is in the cache; the
    // last one ends with the checksum of all of them.
    std::vector<Workspace> spaces(size_t(std::min(threads, bandCount)));
    parallelFor(bandCount, threads, [&](int i, int thread) {
        Band &band = bands[size_t(i)];
        writer.write(i, band, spaces[size_t(thread)]);
        if (band.ok && i != bandCount - 1)
            sealChunk(band.idat.data(), band.idat.size(), "IDAT");
    });

    uLong adler = 1;
    for (const Band &band : bands) {
        if (!band.ok)
            return {};
        adler = adler32_combine(adler, band.adler, band.filteredBytes);
    }
    Band &last = bands.back();
    putBigEndian(last.idat.end() - 8, quint32(adler));
    sealChunk(last.idat.data(), last.idat.size(), "IDAT");

    uchar header[13];
    putBigEndian(header, quint32(width));
    putBigEndian(header + 4, quint32(height));
    header[8] = 8;                            // bits per channel
    header[9] = bpp == 4 ? 6 : 2;             // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filtering, no interlace
    const std::vector<uchar> ihdr = chunk("IHDR", header, sizeof header);
    const std::vector<uchar> iend = chunk("IEND", nullptr, 0);
    static constexpr uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    qsizetype size = qsizetype(sizeof signature) + ihdr.size() + iend.size();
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
