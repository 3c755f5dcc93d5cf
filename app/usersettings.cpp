#include "app/usersettings.h"

#include "core/exchange.h"
#include "core/trailscribeerror.h"
#include "placement/placementstore.h"

#include <QString>

#include <algorithm>

namespace {
const QString kStore = QStringLiteral("Tavorink\\Trailscribe");
const QString kSection = QStringLiteral("Tavorink");

QString readValue(const QString &ident)
{
    try {
        return TPlacementStore(kStore, true, prCurrentUser, TPlacementStore::Access::Read).ReadString(kSection, ident, {});
    } catch (const TrailscribeError &) {
        return {}; // a value of another type: the default
    }
}
} // namespace

namespace UserSettings {

bool showScriptRequests()
{
    return readValue(QStringLiteral("ShowScriptRequests")) == QLatin1String("1");
}

void setShowScriptRequests(bool show)
{
    try {
        TPlacementStore(kStore, true, prCurrentUser, TPlacementStore::Access::Write)
            .WriteString(kSection, QStringLiteral("ShowScriptRequests"), show ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const TrailscribeError &) {
        // The choice holds for this run; the store could not keep it.
    }
}

qint64 bodyLimit()
{
    bool ok = false;
    const qint64 limit = readValue(QStringLiteral("BodyLimit")).trimmed().toLongLong(&ok);
    if (!ok)
        return kDefaultBodyLimit;
    return std::clamp<qint64>(limit, 64 * 1024, qint64(1024) * 1024 * 1024);
}

qint64 recordingLimit()
{
    bool ok = false;
    const qint64 limit = readValue(QStringLiteral("RecordingLimit")).trimmed().toLongLong(&ok);
    if (!ok)
        return kDefaultRecordingLimit;
    return std::clamp<qint64>(limit, qint64(64) * 1024 * 1024, qint64(1024) * 1024 * 1024 * 1024);
}

} // namespace UserSettings
