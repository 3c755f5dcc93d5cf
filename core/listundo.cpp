/*
 * Keeps removed-row batches in a deque, newest at the back: push trims the oldest past kSteps,
 * undo hands the newest back to the session, and every dropped batch goes through letGo.
 */
#include "core/listundo.h"

#include "core/freeelsewhere.h"

ListUndo::~ListUndo()
{
    while (!m_steps.empty()) {
        letGo(std::move(m_steps.front()));
        m_steps.pop_front();
    }
}

void ListUndo::push(RecordingSession::Removed removed)
{
    // An empty removal is not stored, so an undo never brings back nothing.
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
    // Read before last is moved into putBack.
    const int count = last.count();
    session.putBack(std::move(last));
    return count;
}

void ListUndo::letGo(RecordingSession::Removed removed)
{
    const int count = removed.count();
    freeElsewhere(std::move(removed), size_t(count));
}
