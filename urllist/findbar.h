#pragma once

#include "core/listsearch.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class TListGrid;

// The find bar under the URL list: a field whose text is looked for in the list's addresses and
// POST texts (ListSearch), ignoring the case of A-Z. Typing makes the first match at or after
// the current row current; Enter and F3 go to the next match, Shift+Enter and Shift+F3 to the
// previous one, wrapping around; Escape closes the bar and gives the list the focus back. The
// count reads "N of M" (N is 0 while the current row is no match) and ends in "…" while the
// scan goes on; screen readers are told the count once it is known and after each move.
class TFindBar : public QWidget
{
    Q_OBJECT
public:
    explicit TFindBar(TListGrid *list, QWidget *parent = nullptr);

    // Shows the bar with its text selected and the focus in the field, and searches again from
    // the current row.
    void open();
    // Hides the bar, takes the marks off the list and gives it the focus.
    void close();

    void findNext();
    void findPrevious();

    QLineEdit *field() const { return m_field; }
    QString countText() const;
    const ListSearch &search() const { return m_search; }

signals:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited(const QString &text);
    void runSlice();
    void searchChanged();
    // Makes the match's row current, in the column that holds it; tell: announce the count.
    void go(int modelRow, bool tell);
    void showCount(bool announce);
    void announce(const QString &text);

    QPointer<TListGrid> m_list;
    ListSearch m_search;
    QLineEdit *m_field;
    QToolButton *m_previous;
    QToolButton *m_next;
    QLabel *m_count;
    QToolButton *m_close;
    QTimer m_slices;
    bool m_jumpPending = false; // the first match from the origin is to become current
    bool m_announced = false;   // the finished count was told
};
