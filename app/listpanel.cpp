/*
 * Sets the list panel's fixed height from the list's row count and default row height, with 10
 * pixels added for the heading. ListPanel remembers the last list height and the extra pixels
 * apart, so setExtra can redo the panel's height without measuring the list again, and follow ties
 * fitting to the recorder's signals.
 */
#include "app/listpanel.h"

#include "app/recorder.h"
#include "core/listcolumn.h"
#include "urllist/listgrid.h"

#include <QWidget>

#include <algorithm>

int listPanelHeight(int rowCount, int defaultRowHeight)
{
    // Example: 25 rows of 20 pixels give 20 * min(25, 10) + 10 = 210; 3 rows give 20 * 3 + 10 =
    // 70.
    return defaultRowHeight * std::min(rowCount, 10) + 10;
}

int fullListPanelHeight(int rowCount, int defaultRowHeight)
{
    return defaultRowHeight * rowCount + 10;
}

ListPanel::ListPanel(TListGrid *list, QWidget *panel, QObject *parent)
    : QObject(parent), m_list(list), m_panel(panel)
{
}

void ListPanel::follow(Recorder *recorder)
{
    connect(recorder, &Recorder::recorded, this, [this](quint64, RequestWindow window) {
        if (window == RequestWindow::Main)
            fitList();
    });
    connect(recorder, &Recorder::bodyAttached, this, [this](quint64, RequestWindow window) {
        if (window == RequestWindow::Main && m_list)
            m_list->FitColumnWidth(PostDataColumn);
    });
}

void ListPanel::fitList()
{
    if (!m_list)
        return;
    setListHeight(listPanelHeight(m_list->RowCount(), m_list->DefaultRowHeight()));
    m_list->FitColumnWidth(UrlColumn);
    m_list->FitColumnWidth(PostDataColumn);
}

void ListPanel::showWholeList()
{
    if (m_list)
        setListHeight(fullListPanelHeight(m_list->RowCount(), m_list->DefaultRowHeight()));
}

void ListPanel::setExtra(int pixels)
{
    m_extra = pixels;
    // Before any list height was set, the panel's minimum height is taken as the list height, so
    // the extra pixels are added to that.
    if (m_panel && m_listHeight < 0)
        m_listHeight = m_panel->minimumHeight();
    setListHeight(m_listHeight);
}

void ListPanel::setListHeight(int listHeight)
{
    m_listHeight = listHeight;
    if (m_panel)
        m_panel->setFixedHeight(listHeight + m_extra);
}
