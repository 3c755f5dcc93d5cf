/*
 * Puts the recording session in front of Qt's views: each follower call from the session becomes
 * the matching model signal, and every cell, heading and tooltip is read from the session when a
 * view asks. The session's "about to" calls open a Qt insert, remove or reset, and the call after
 * the change closes it, so the two must come in pairs. Column PostDataColumn shows the body side,
 * and every other column the URL side.
 */
#include "core/requestlistmodel.h"

#include "core/ansitext.h"
#include "core/listcolumn.h"

RequestListModel::RequestListModel(RecordingSession *session, QObject *parent)
    : QAbstractTableModel(parent), m_session(session)
{
    if (m_session) {
        m_session->addFollower(this);
        connect(m_session, &RecordingSession::scriptRequestsShownChanged, this, [this] {
            // On an empty list, index(-1, ...) would be invalid, so no signal is sent. Only the
            // kind mark of the URL cells depends on this setting.
            if (rowCount() > 0)
                emit dataChanged(index(0, UrlColumn), index(rowCount() - 1, UrlColumn), {KindRole});
        });
    }
}

RequestListModel::~RequestListModel()
{
    if (m_session)
        m_session->removeFollower(this);
}

int RequestListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_session ? 0 : m_session->rows();
}

int RequestListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant RequestListModel::data(const QModelIndex &index, int role) const
{
    // A view can ask for a row the session no longer has; such a row gets no value rather than a
    // read past the session's rows.
    if (!index.isValid() || !m_session || index.row() >= m_session->rows() || index.column() >= kColumns)
        return {};
    const int row = index.row();
    const bool post = index.column() == PostDataColumn;
    switch (role) {
    case Qt::DisplayRole:
        // Only DisplayRole passes the bytes through fromAnsi; CellTextRole hands back the cell's
        // bytes unconverted.
        return fromAnsi(m_session->cellText(index.column(), row));
    case CellTextRole:
        return m_session->cellText(index.column(), row);
    case DoubtRole:
        // Doubt belongs only to the POST-DATA cell, while failure and kind mark belong only to the
        // other column; the wrong column gets an empty QVariant.
        return post ? QVariant(m_session->doubt(row)) : QVariant();
    case FailureRole:
        return post ? QVariant() : QVariant(failureText(m_session->failure(row)));
    case KindRole:
        return post ? QVariant() : QVariant(kindMark(*m_session, row));
    case Qt::ToolTipRole:
        return post ? postDataTip(m_session->request(row)) : urlTip(m_session->request(row));
    default:
        return {};
    }
}

QVariant RequestListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns || !m_session)
        return {};
    if (role == Qt::DisplayRole)
        return fromAnsi(m_session->heading(section));
    if (role == CellTextRole)
        return m_session->heading(section);
    return {};
}

void RequestListModel::rowsAboutToBeInserted(int first, int last)
{
    beginInsertRows(QModelIndex(), first, last);
}

void RequestListModel::rowsInserted(int, int)
{
    endInsertRows();
}

void RequestListModel::rowsAboutToBeRemoved(int first, int last)
{
    beginRemoveRows(QModelIndex(), first, last);
}

void RequestListModel::rowsRemoved(int, int)
{
    endRemoveRows();
}

// Each change flag is mapped to the roles and the column it affects. For example, changes 6
// (PostTextChanged|DoubtChanged) gives one signal on PostDataColumn with Display, CellText, Doubt
// and ToolTip; changes 8 (SummaryChanged) gives one on the URL column with ToolTip only.
// FormChanged alone emits nothing, because no cell shows it.
void RequestListModel::rowsChanged(int first, int last, unsigned changes)
{
    const QList<int> textRoles{Qt::DisplayRole, CellTextRole};
    if (changes & (UrlTextChanged | SummaryChanged | FailureChanged)) {
        QList<int> roles;
        if (changes & UrlTextChanged)
            roles << textRoles;
        if (changes & FailureChanged)
            roles << FailureRole;
        if (changes & (SummaryChanged | FailureChanged))
            roles << Qt::ToolTipRole;
        emit dataChanged(index(first, UrlColumn), index(last, UrlColumn), roles);
    }
    if (changes & (PostTextChanged | DoubtChanged)) {
        QList<int> roles;
        if (changes & PostTextChanged)
            roles << textRoles;
        if (changes & DoubtChanged)
            roles << DoubtRole << Qt::ToolTipRole;
        emit dataChanged(index(first, PostDataColumn), index(last, PostDataColumn), roles);
    }
}

void RequestListModel::headingsChanged()
{
    // The session does not say which heading changed, so every section is refreshed.
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void RequestListModel::rowsAboutToBeBlanked()
{
    // Blanking replaces every row's identity, so a full model reset is used rather than per-row
    // signals.
    beginResetModel();
}

void RequestListModel::rowsBlanked()
{
    endResetModel();
}
