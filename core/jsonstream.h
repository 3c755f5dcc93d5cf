#pragma once

#include <QByteArrayView>

#include <cstddef>

// Bytes in memory as RapidJSON's reader reads them, for files that are mapped or held whole: no
// copy, no terminating zero needed (the end reads as '\0', as RapidJSON expects of a stream),
// positions counted from the start of the bytes.
class JsonByteStream
{
public:
    using Ch = char;

    explicit JsonByteStream(QByteArrayView bytes, qsizetype from = 0)
        : m_begin(bytes.data()), m_at(bytes.data() + from), m_end(bytes.data() + bytes.size())
    {
    }

    Ch Peek() const { return m_at < m_end ? *m_at : '\0'; }
    Ch Take() { return m_at < m_end ? *m_at++ : '\0'; }
    size_t Tell() const { return size_t(m_at - m_begin); }

    // Writing is for RapidJSON's in-place parsing, which is not used.
    Ch *PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch *) { return 0; }

private:
    const char *m_begin;
    const char *m_at;
    const char *m_end;
};
