#pragma once

#include "core/recordingsession.h"
#include "core/requestlistfollower.h"

#include <QAbstractTableModel>
#include <QPointer>

// The recorded list as Qt's views see it: a read-only view over the recording session, one row
// per row of the session, two columns. The headings ("URL", "POST-DATA") are header data, not a
// row. Everything it shows it reads from the session when asked; it stores nothing of its own.
class RequestListModel : public QAbstractTableModel, private RequestListFollower
{
    Q_OBJECT
public:
    enum Role {
        CellTextRole = Qt::UserRole + 1, // QByteArray: the cell's whole text
        DoubtRole,                       // QString: why a POST text may not be the request's
        FailureRole,                     // QString: why the load of a URL cell's row failed
        KindRole,                        // QString: a URL cell's kind mark ("fetch/XHR", ...) while the
                                         // list shows script requests; empty otherwise
    };
    static constexpr int kColumns = RecordingSession::kColumns;

    explicit RequestListModel(RecordingSession *session, QObject *parent = nullptr);
    ~RequestListModel() override;

    RecordingSession *session() const { return m_session; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted(int first, int last) override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void rowsChanged(int first, int last, unsigned changes) override;
    void headingsChanged() override;
    void rowsAboutToBeBlanked() override;
    void rowsBlanked() override;

    QPointer<RecordingSession> m_session;
};
