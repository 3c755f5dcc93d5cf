#include "core/listundo.h"

#include <QThreadPool>

#include <memory>

namespace {
// Rows that take longer than this to free are freed on another thread.
constexpr int kFreedAtOnce = 10000;
} // namespace

ListUndo::~ListUndo()
{
    while (!m_steps.empty()) {
        letGo(std::move(m_steps.front()));
        m_steps.pop_front();
    }
}

void ListUndo::push(RecordingSession::Removed removed)
{
    if (removed.count() == 0)
        return;
    m_steps.push_back(std::move(removed));
    while (int(m_steps.size()) > kSteps) {
        letGo(std::move(m_steps.front()));
        m_steps.pop_front();
    }
}

int ListUndo::undo(RecordingSession &session)
{
    if (m_steps.empty())
        return 0;
    RecordingSession::Removed last = std::move(m_steps.back());
    m_steps.pop_back();
    const int count = last.count();
    session.putBack(std::move(last));
    return count;
}

void ListUndo::letGo(RecordingSession::Removed removed)
{
    if (removed.count() <= kFreedAtOnce)
        return;
    // Texts and bodies are shared with nothing another thread could change, and their counts are
    // atomic: a worker can drop them while the window goes on.
    auto rows = std::make_shared<RecordingSession::Removed>(std::move(removed));
    QThreadPool::globalInstance()->start([rows = std::move(rows)]() mutable { rows.reset(); });
}
