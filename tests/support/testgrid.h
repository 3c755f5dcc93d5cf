#pragma once

// A list as the program makes it, for tests of the list on its own: the session owns the rows,
// the model shows them, the grid draws them. The rows outlive the grid.
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "urllist/listgrid.h"

struct TestGridRows
{
    RecordingSession rowsSession;
    RequestListModel rowsModel{&rowsSession};
};

class TestGrid : private TestGridRows, public TListGrid
{
public:
    explicit TestGrid(QWidget *parent = nullptr) : TListGrid(&rowsModel, parent) {}
};
