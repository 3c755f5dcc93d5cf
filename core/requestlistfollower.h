#pragma once

// Told of each change of a RequestListModel as it is made, by a plain call that costs the list
// next to nothing, where a follower of the model's signals costs the list the delivery of each
// one. For followers that see every change of a long list and do little with each (the journal).
// Rows are the model's rows; each call comes once the change is made and signalled.
class RequestListFollower
{
public:
    virtual void rowsInserted(int first, int last) = 0;
    virtual void rowsRemoved(int first, int last) = 0;
    // A cell, the request or the doubt of the rows changed.
    virtual void rowsChanged(int first, int last) = 0;
    virtual void headingsChanged() = 0;
    // Every row emptied and given a new identity (the list cleared).
    virtual void rowsBlanked() = 0;

protected:
    ~RequestListFollower() = default;
};
