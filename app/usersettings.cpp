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

// A number of bytes: `fallback` when unset or not a number, else held between `low` and `high`.
qint64 readBytes(const QString &ident, qint64 fallback, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = readValue(ident).trimmed().toLongLong(&ok);
    return ok ? std::clamp(value, low, high) : fallback;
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
    return readBytes(QStringLiteral("BodyLimit"), kDefaultBodyLimit, 64 * 1024, qint64(1024) * 1024 * 1024);
}

qint64 recordingLimit()
{
    return readBytes(QStringLiteral("RecordingLimit"), kDefaultRecordingLimit, qint64(64) * 1024 * 1024,
                     qint64(1024) * 1024 * 1024 * 1024);
}

} // namespace UserSettings
