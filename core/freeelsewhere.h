#pragma once

#include <QThreadPool>

#include <cstddef>
#include <memory>
#include <utility>

// Lets go of a value that holds many rows on another thread when freeing it would hold up the
// window (more than 10,000 rows); a smaller one goes here and now. The rows' texts and bodies are
// shared with nothing another thread could change, and their counts are atomic, so a worker can
// drop them while the list goes on.
template<typename T>
void freeElsewhere(T value, std::size_t rows)
{
    constexpr std::size_t kFreedAtOnce = 10000;
    if (rows <= kFreedAtOnce)
        return;
    auto held = std::make_shared<T>(std::move(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}
