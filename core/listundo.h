#pragma once

#include "core/recordingsession.h"

#include <deque>

// The rows the last list-changing commands removed ("Delete URL", "Clear URLs"), newest last, so
// that each undo brings back one command's rows where they were. It keeps the last ten; the rows
// of an older command are let go (a long list on another thread).
class ListUndo
{
public:
    static constexpr int kSteps = 10;

    ~ListUndo();

    void push(RecordingSession::Removed removed);
    bool canUndo() const { return !m_steps.empty(); }
    // Puts the newest command's rows back into the session; returns how many came back (0 when
    // there was nothing to undo).
    int undo(RecordingSession &session);

private:
    static void letGo(RecordingSession::Removed removed);

    std::deque<RecordingSession::Removed> m_steps;
};
