#pragma once

// What changed in a row, for followers that care which cells to look at again.
enum RowChange : unsigned {
    UrlTextChanged = 1,  // the URL cell's text
    PostTextChanged = 2, // the POST-DATA cell's text
    DoubtChanged = 4,    // the doubt or the boundary note (the POST-DATA tooltip)
    SummaryChanged = 8,  // method, time, window or frame (the URL tooltip)
    FailureChanged = 16, // the failure of the row's load (the URL cell's mark and its tooltip)
    FormChanged = 32,    // the form facts of the body (its charset, its password fields): no cell shows them
};

// Told of each change of the recording session as it is made, by a plain call that costs the
// session next to nothing. Rows are positions in the list at the moment of the call. The
// "about to" calls come before the change (a Qt model needs them); the others once it is made.
class RequestListFollower
{
public:
    virtual void rowsAboutToBeInserted(int /*first*/, int /*last*/) {}
    virtual void rowsInserted(int first, int last) = 0;
    virtual void rowsAboutToBeRemoved(int /*first*/, int /*last*/) {}
    virtual void rowsRemoved(int first, int last) = 0;
    // A cell, the request or the doubt of the rows changed; changes is a set of RowChange.
    virtual void rowsChanged(int first, int last, unsigned changes) = 0;
    virtual void headingsChanged() = 0;
    virtual void rowsAboutToBeBlanked() {}
    // Every row emptied and given a new identity, or the list cleared: everything is new.
    virtual void rowsBlanked() = 0;

protected:
    ~RequestListFollower() = default;
};
