#include "core/listsearch.h"

#include "core/listcolumn.h"
#include "core/recordingsession.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define TS_SEARCH_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr std::array<unsigned char, 256> makeFoldTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i + ('a' - 'A') : i);
    return t;
}
constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }

// Whether the folded text at p equals the needle's bytes from 1 to m - 2 (the first and the last
// were compared already).
bool innerEquals(const unsigned char *p, const unsigned char *needle, qsizetype m)
{
    for (qsizetype j = 1; j + 1 < m; ++j)
        if (kFold[p[j]] != needle[j])
            return false;
    return true;
}

// How far ahead of the scan the rows' bodies are fetched into the cache, and how much of each
// (measured at 1,000,000 rows of 1,000-byte bodies: 2 rows, the first kilobyte).
constexpr int kPrefetchAhead = 2;
constexpr qsizetype kPrefetchBytes = 1024;
// Rows scanned between two looks at the clock.
constexpr int kRowsPerLook = 256;
// How many rows run() scans at a time once the list is long, and from how many rows on a stretch
// is split between two threads.
constexpr int kRowsPerBlock = 16384;
constexpr int kSplitRows = 4096;

} // namespace

QByteArray foldAscii(QByteArrayView text)
{
    QByteArray folded(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[i] = char(kFold[static_cast<unsigned char>(text[i])]);
    return folded;
}

qsizetype findFolded(QByteArrayView text, QByteArrayView foldedNeedle, qsizetype from, bool *sawZero)
{
    const qsizetype n = text.size();
    const qsizetype m = foldedNeedle.size();
    if (sawZero)
        *sawZero = false;
    from = std::max<qsizetype>(from, 0);
    if (m == 0)
        return from <= n ? from : -1;
    const auto *h = reinterpret_cast<const unsigned char *>(text.data());
    const auto *nd = reinterpret_cast<const unsigned char *>(foldedNeedle.data());
    const unsigned char first = nd[0];
    const unsigned char last = nd[m - 1];
    qsizetype i = from;
    // Every byte from 'from' up to 'checked' has been looked at for a zero.
    qsizetype checked = from;

#ifdef TS_SEARCH_SSE2
    // Sixteen windows at a time: their first and last bytes, with bit 0x20 set where the needle
    // has a letter there (which makes both cases of that letter its lower case), against the
    // needle's; only the windows whose both ends agree are compared whole.
    const __m128i firstV = _mm_set1_epi8(char(first));
    const __m128i lastV = _mm_set1_epi8(char(last));
    const __m128i firstCase = _mm_set1_epi8(isLower(first) ? 0x20 : 0);
    const __m128i lastCase = _mm_set1_epi8(isLower(last) ? 0x20 : 0);
    const __m128i zero = _mm_setzero_si128();
    __m128i zeros = zero;
    for (; i + 16 + m - 1 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + m - 1));
        zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(a, zero));
        const __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstCase), firstV),
                                         _mm_cmpeq_epi8(_mm_or_si128(b, lastCase), lastV));
        unsigned mask = unsigned(_mm_movemask_epi8(eq));
        while (mask) {
            int bit = 0;
            while (!(mask & (1u << bit)))
                ++bit;
            if (innerEquals(h + i + bit, nd, m))
                return i + bit;
            mask &= mask - 1;
        }
    }
    checked = i;
    if (sawZero && _mm_movemask_epi8(zeros))
        *sawZero = true;
#endif

    for (; i + m <= n; ++i) {
        if (kFold[h[i]] == first && kFold[h[i + m - 1]] == last && innerEquals(h + i, nd, m))
            return i;
    }
    if (sawZero && !*sawZero && checked < n)
        *sawZero = std::memchr(h + checked, 0, size_t(n - checked)) != nullptr;
    return -1;
}

ListSearch::ListSearch(RecordingSession *session, QObject *parent) : QObject(parent), m_model(session) {}

ListSearch::~ListSearch()
{
    follow(false);
}

void ListSearch::follow(bool on)
{
    if (!m_model || on == m_following)
        return;
    if (on)
        m_model->addFollower(this);
    else
        m_model->removeFollower(this);
    m_following = on;
}

void ListSearch::start(const QByteArray &needle, int fromRow)
{
    QByteArray folded = foldAscii(needle);
    // No one can type a zero byte, and the main window's POST texts have none.
    folded.removeIf([](char c) { return c == '\0'; });
    const int rows = m_model ? m_model->rows() : 0;

    m_candidates.clear();
    if (isDone() && !m_needle.isEmpty() && folded.contains(m_needle) && rows > 0) {
        // Only a row that held the shorter needle can hold this one.
        m_candidates.assign(size_t(rows), false);
        for (int i = 0; i < matchCount(); ++i)
            m_candidates[size_t(matchAt(i))] = true;
    }
    m_needle = folded;
    // Only a search under way or showing its matches follows the list's changes.
    follow(!m_needle.isEmpty());
    m_origin = std::clamp(fromRow, 0, std::max(rows - 1, 0));
    m_next = m_origin;
    m_before.clear();
    m_after.clear();
    m_phase = (m_needle.isEmpty() || rows == 0) ? Phase::Done : Phase::ToEnd;
    emit changed();
}

void ListSearch::rowsBlanked()
{
    restart();
}

void ListSearch::restart()
{
    m_candidates.clear();
    const int rows = m_model ? m_model->rows() : 0;
    m_origin = std::clamp(m_origin, 0, std::max(rows - 1, 0));
    m_next = m_origin;
    m_before.clear();
    m_after.clear();
    m_phase = (m_needle.isEmpty() || rows == 0) ? Phase::Done : Phase::ToEnd;
    emit changed();
}

bool ListSearch::step(int maxRows)
{
    if (isDone())
        return true;
    scan(maxRows);
    emit changed();
    return isDone();
}

bool ListSearch::run(std::chrono::nanoseconds budget)
{
    if (isDone())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    do
        scan(m_model && m_model->rows() >= 4 * kRowsPerBlock ? kRowsPerBlock : kRowsPerLook);
    while (!isDone() && std::chrono::steady_clock::now() < deadline);
    emit changed();
    return isDone();
}

void ListSearch::scan(int maxRows)
{
    if (!m_model) {
        m_phase = Phase::Done;
        return;
    }
    const int rows = m_model->rows();
    for (int scanned = 0; scanned < maxRows && !isDone();) {
        const int end = m_phase == Phase::ToEnd ? rows : std::min(m_origin, rows);
        if (m_next >= end) {
            if (m_phase == Phase::ToEnd && m_origin > 0) {
                m_phase = Phase::FromStart;
                m_next = 0;
            } else {
                m_phase = Phase::Done;
                m_candidates.clear();
            }
            continue;
        }
        const int stop = std::min(end, m_next + (maxRows - scanned));
        std::vector<int> &matches = m_phase == Phase::ToEnd ? m_after : m_before;
        if (stop - m_next >= kSplitRows) {
            // A long stretch is read by two threads at once, each its half: reading the rows is
            // bound by the memory, which one core does not use up. The list does not change
            // meanwhile, since this thread is busy with its own half.
            const int middle = m_next + (stop - m_next) / 2;
            std::vector<int> secondHalf;
            std::thread helper([this, middle, stop, &secondHalf] { collect(middle, stop, secondHalf); });
            collect(m_next, middle, matches);
            helper.join();
            matches.insert(matches.end(), secondHalf.begin(), secondHalf.end());
        } else {
            collect(m_next, stop, matches);
        }
        scanned += stop - m_next;
        m_next = stop;
    }
}

void ListSearch::collect(int from, int to, std::vector<int> &matches) const
{
    const int rows = m_model->rows();
    // While the addresses do not hold the needle, the scan reads every body: the bodies a few
    // rows ahead are then asked for early, which hides much of the memory's delay.
    bool readingBodies = true;
    for (int row = from; row < to; ++row) {
        if (!m_candidates.empty() && (size_t(row) >= m_candidates.size() || !m_candidates[size_t(row)]))
            continue;
#ifdef TS_SEARCH_SSE2
        if (readingBodies && row + kPrefetchAhead < rows) {
            const QByteArray &body = m_model->body(row + kPrefetchAhead);
            const qsizetype ahead = std::min(body.size(), kPrefetchBytes);
            for (qsizetype at = 0; at < ahead; at += 64)
                _mm_prefetch(body.constData() + at, _MM_HINT_T0);
        }
#else
        Q_UNUSED(rows);
        Q_UNUSED(readingBodies);
#endif
        const int col = columnOf(row);
        readingBodies = col != UrlColumn;
        if (col >= 0)
            matches.push_back(row);
    }
}

bool ListSearch::rowMatches(int row) const
{
    return columnOf(row) >= 0;
}

int ListSearch::columnOf(int row) const
{
    if (!m_model || m_needle.isEmpty() || row < 0 || row >= m_model->rows())
        return -1;
    if (findFolded(m_model->url(row), m_needle) >= 0)
        return UrlColumn;
    if (!m_model->postTextFollowsBody(row))
        return findFolded(m_model->postText(row), m_needle) >= 0 ? PostDataColumn : -1;
    // The text is the body's bytes; the main window's leaves its zero bytes out, so a match may
    // span them: that text is made only for a body that holds a zero and no plain match.
    bool sawZero = false;
    if (findFolded(m_model->body(row), m_needle, 0, &sawZero) >= 0)
        return PostDataColumn;
    return sawZero && postTextDropsZeroBytes(m_model->window(row)) && findFolded(m_model->postText(row), m_needle) >= 0
        ? PostDataColumn
        : -1;
}

int ListSearch::matchAt(int i) const
{
    const int before = int(m_before.size());
    return i < before ? m_before[size_t(i)] : m_after[size_t(i - before)];
}

int ListSearch::lowerBound(int row) const
{
    const auto b = std::lower_bound(m_before.begin(), m_before.end(), row);
    if (b != m_before.end())
        return int(b - m_before.begin());
    return int(m_before.size()) + int(std::lower_bound(m_after.begin(), m_after.end(), row) - m_after.begin());
}

int ListSearch::indexOf(int row) const
{
    const int i = lowerBound(row);
    return i < matchCount() && matchAt(i) == row ? i : -1;
}

int ListSearch::firstFromOrigin() const
{
    if (!m_after.empty())
        return m_after.front();
    // Nothing at or after the origin: known once the scan has passed the end.
    if (m_phase == Phase::ToEnd || m_before.empty())
        return -1;
    return m_before.front();
}

int ListSearch::nextMatch(int row) const
{
    const int count = matchCount();
    if (count == 0)
        return -1;
    const int i = lowerBound(row + 1);
    return matchAt(i < count ? i : 0);
}

int ListSearch::previousMatch(int row) const
{
    const int count = matchCount();
    if (count == 0)
        return -1;
    const int i = lowerBound(row) - 1;
    return matchAt(i >= 0 ? i : count - 1);
}

bool ListSearch::isScanned(int row) const
{
    switch (m_phase) {
    case Phase::Done:
        return true;
    case Phase::ToEnd:
        return row >= m_origin && row < m_next;
    case Phase::FromStart:
        return row >= m_origin || row < m_next;
    }
    return false;
}

void ListSearch::addMatch(int row)
{
    std::vector<int> &v = row < m_origin ? m_before : m_after;
    const auto it = std::lower_bound(v.begin(), v.end(), row);
    if (it == v.end() || *it != row)
        v.insert(it, row);
}

void ListSearch::dropMatch(int row)
{
    std::vector<int> &v = row < m_origin ? m_before : m_after;
    const auto it = std::lower_bound(v.begin(), v.end(), row);
    if (it != v.end() && *it == row)
        v.erase(it);
}

void ListSearch::retest(int row)
{
    if (rowMatches(row))
        addMatch(row);
    else
        dropMatch(row);
}

void ListSearch::rowsInserted(int first, int last)
{
    const int count = last - first + 1;
    m_candidates.clear();
    for (std::vector<int> *v : {&m_before, &m_after})
        for (auto it = std::lower_bound(v->begin(), v->end(), first); it != v->end(); ++it)
            *it += count;
    // New rows are empty and match nothing; their texts come as changes. Here the scan's place
    // only moves with the rows it stands on.
    switch (m_phase) {
    case Phase::Done:
        break;
    case Phase::ToEnd:
        if (first < m_origin) {
            m_origin += count;
            m_next += count;
        } else if (first < m_next) {
            m_next += count;
        }
        break;
    case Phase::FromStart:
        if (first < m_next) {
            m_origin += count;
            m_next += count;
        } else if (first < m_origin) {
            m_origin += count;
        }
        break;
    }
    emit changed();
}

void ListSearch::rowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    m_candidates.clear();
    for (std::vector<int> *v : {&m_before, &m_after}) {
        const auto from = std::lower_bound(v->begin(), v->end(), first);
        const auto to = std::upper_bound(from, v->end(), last);
        for (auto it = to; it != v->end(); ++it)
            *it -= count;
        v->erase(from, to);
    }
    auto shift = [&](int &row) {
        if (row > last)
            row -= count;
        else if (row > first)
            row = first;
    };
    shift(m_origin);
    shift(m_next);
    // Matches at or above the origin belong in m_after; a removal that moved the origin down
    // past matches of m_before cannot happen (they are all below the removed rows' first).
    emit changed();
}

void ListSearch::rowsChanged(int first, int last, unsigned changes)
{
    // Only the texts can change what matches.
    if (m_needle.isEmpty() || first < 0 || !(changes & (UrlTextChanged | PostTextChanged)))
        return;
    if (!m_candidates.empty())
        for (int row = first; row <= last && size_t(row) < m_candidates.size(); ++row)
            m_candidates[size_t(row)] = true;
    bool any = false;
    for (int row = first; row <= last; ++row) {
        if (isScanned(row)) {
            retest(row);
            any = true;
        }
    }
    if (any)
        emit changed();
}
