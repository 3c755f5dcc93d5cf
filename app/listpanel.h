#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class Recorder;
class TListGrid;

// The list panel's height for a list of rowCount rows (heading included): up to ten rows shown.
int listPanelHeight(int rowCount, int defaultRowHeight);
// The list panel's height at start-up and after "Clear URLs": every row, no upper bound.
int fullListPanelHeight(int rowCount, int defaultRowHeight);

// Sizes the main window's list panel to the list it holds: up to ten rows as rows are recorded,
// every row at start-up and after "Clear URLs", plus what else the panel shows (the find bar).
class ListPanel : public QObject
{
    Q_OBJECT
public:
    // panel is the widget whose height follows the list; it may be null.
    ListPanel(TListGrid *list, QWidget *panel, QObject *parent = nullptr);

    // The panel follows what the main window's view records: the list fitted to each new row,
    // the POST-DATA column to each late body. The external window's rows leave it as it is.
    void follow(Recorder *recorder);

    // Up to ten rows shown, and both columns fitted to their contents.
    void fitList();
    // Every row shown (start-up, "Clear URLs").
    void showWholeList();
    // Pixels the panel holds besides the list (the open find bar); added to its height.
    void setExtra(int pixels);

private:
    void setListHeight(int listHeight);

    QPointer<TListGrid> m_list;
    QPointer<QWidget> m_panel;
    int m_listHeight = -1; // the panel's height for the list alone; -1 before it was set
    int m_extra = 0;
};
