#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

class QWebEnginePage;
class QWebEngineProfile;

// A private line to the engine's network inspector for one page, with no port open: the engine
// attaches its developer-tools back end to a page of ours (QWebEnginePage::setDevToolsPage), and
// that page, kept hidden, carries the protocol both ways. Only the engine's own small glue runs in
// it: the developer tools' front end is never loaded (its one entry script is blocked by the
// channel profile's gate), so no domain but those we enable is on, and a page's `debugger;`
// never pauses anything. What the back end sends comes back through console messages tagged with
// a random key; the inspected page can reach none of it.
class ExchangeChannel : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(const QJsonObject &result, const QJsonObject &error)>;

    // A channel to `inspected`, its hidden page made in `channelProfile` (see channelProfile()).
    ExchangeChannel(QWebEnginePage *inspected, QWebEngineProfile *channelProfile, QObject *parent = nullptr);
    ~ExchangeChannel() override;

    // A profile for channels' pages: off the record, every request but the back end's glue page
    // refused. Made with `parent`.
    static QWebEngineProfile *makeChannelProfile(QObject *parent);

    bool isReady() const { return m_ready; }
    // Sends a command; its reply (result or error) is handed to `reply`. Commands sent before the
    // channel is ready wait for it.
    void send(const QByteArray &method, const QJsonObject &params = {}, Reply reply = {});

signals:
    // The line is up: commands go through from now on.
    void ready();
    // An event of the back end ("Network.requestWillBeSent", ...).
    void event(const QString &method, const QJsonObject &params);

private:
    class Page;
    void pageLoaded(bool ok);
    void received(const QString &message);
    void parsed(quint64 serial, const QJsonObject &message);
    void dispatch(const QJsonObject &message);
    void post(const QByteArray &json);

    QPointer<QWebEnginePage> m_inspected;
    std::unique_ptr<Page> m_page;
    QString m_key;
    QString m_partial; // the parts of a long message come so far
    bool m_ready = false;
    int m_nextId = 1;
    std::unordered_map<int, Reply> m_replies;
    QList<QByteArray> m_waiting;
    // Messages in the order they came: a long one is read on another thread, and those after it
    // wait for it.
    quint64 m_nextSerial = 0;
    quint64 m_nextDispatch = 0;
    std::map<quint64, QJsonObject> m_parsed;
};
