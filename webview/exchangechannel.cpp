/*
 * Carries protocol commands and events between the program and the engine's developer-tools back
 * end through a hidden page that loads the glue page. The constructor attaches that page to the
 * inspected page. When it loads, pageLoaded installs the glue script, which takes over the back
 * end's dispatch functions and writes each message it keeps to the console, prefixed with the
 * random key; then the commands that send queued meanwhile go out. received joins split messages
 * and parses short ones at once and long ones on the thread pool. parsed releases them by arrival
 * serial to dispatch, which hands replies to their callbacks by id and emits the rest as events.
 */
#include "webview/exchangechannel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// This is the only address the gate lets through and the only main-frame navigation the hidden
// page accepts; pageLoaded also checks the loaded address against it before installing the script.
const QUrl kGluePage(QStringLiteral("devtools://devtools/bundled/inspector.html"));

// Lets the channel pages load the back end's glue page and nothing else: the front end's scripts,
// style sheets and images are never fetched, so none of them runs.
class ChannelGate : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Every request of the channel profile passes here, whatever its type, so blocking is the
    // default and the glue page the one exception.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // QUrl equality compares the whole address, so the same page with a query or fragment is
        // refused too.
        if (info.requestUrl() != kGluePage)
            info.block(true);
    }
};

// Installs the channel's ends in the glue page: what the back end sends goes to the console,
// tagged; a long message, sent in parts, is joined first.
QString glueScript(const QString &key)
{
    // The script returns false when DevToolsAPI is absent, which leaves the channel not ready.
    // Otherwise it routes every message through the filter and defines a global function, named by
    // the key, that forwards a command to the back end. A chunked message is reset by a chunk that
    // carries a size and passed on once the buffer reaches that size. Example of splitting: a
    // message of 2.5 × 2^20 characters is logged as two 2^20-character parts marked '+' and a last
    // part marked '.'.
    return QStringLiteral(R"JS(
(function () {
    if (typeof DevToolsAPI !== 'object')
        return false;
    const key = '%1';
    // Sub-resources are not recorded: their events are dropped here, which spares the program most
    // of a page's messages. Headers that came before the request said what it is (the network
    // sends them on their own) were passed on already: for those requests the last event is passed
    // too, which lets the program forget them.
    const unrecorded = new Set(['Image', 'Stylesheet', 'Script', 'Font', 'Media', 'Manifest', 'TextTrack',
                                'Prefetch', 'Other', 'SignedExchange', 'CSPViolationReport', 'Preflight']);
    const skipped = new Map(); // request id -> whether the program heard of it
    const told = new Set();    // requests whose early headers were passed on
    // Both hold at most 4096 requests, the oldest going first: the end of a request gone mid-load
    // never comes.
    const makeRoom = function (held) {
        if (held.size >= 4096)
            held.delete(held.keys().next().value);
    };
    // An event's method and request id, read from its start where it has the usual shape, so
    // that most events are not parsed whole; any other shape is parsed.
    const head = /^\{"method":"(Network\.[A-Za-z]+)","params":\{"requestId":"([^"\\]*)"/;
    const ends = function (method) {
        return method === 'Network.loadingFinished' || method === 'Network.loadingFailed';
    };
    // A long message (a body) goes in parts, so that taking it in never holds up the program
    // for long: every part but the last is marked '+', the last '.'.
    const part = 1 << 20;
    const log = function (message) {
        if (message.length <= part) { console.log(key + message); return; }
        for (let at = 0; at < message.length;) {
            let end = Math.min(at + part, message.length);
            const last = message.charCodeAt(end - 1);
            if (end < message.length && last >= 0xd800 && last <= 0xdbff)
                --end; // a pair of surrogates stays in one part
            console.log(key + (end < message.length ? '+' : '.') + message.substring(at, end));
            at = end;
        }
    };
    const pass = function (message) {
        // A long one is a reply, or the start of a request with its body: never skipped.
        if (message.length > 65536) { log(message); return; }
        let method, id, type;
        const h = head.exec(message);
        if (h && h[1] !== 'Network.requestWillBeSent') {
            method = h[1];
            id = h[2];
        } else {
            let m;
            try { m = JSON.parse(message); } catch (e) { log(message); return; }
            const p = m.params;
            if (!p || typeof p.requestId !== 'string') { log(message); return; }
            method = m.method;
            id = p.requestId;
            type = p.type;
        }
        if (method === 'Network.requestWillBeSent' && unrecorded.has(type) && !skipped.has(id)) {
            makeRoom(skipped);
            skipped.set(id, told.delete(id));
        }
        const heard = skipped.get(id);
        if (heard !== undefined) {
            if (!ends(method))
                return;
            skipped.delete(id);
            if (heard)
                log(message);
            return;
        }
        if (ends(method))
            told.delete(id);
        else if (method.endsWith('ExtraInfo')) {
            makeRoom(told);
            told.add(id);
        }
        log(message);
    };
    let buffer = '', expected = 0;
    DevToolsAPI.dispatchMessage = pass;
    DevToolsAPI.dispatchMessageChunk = function (part, size) {
        size = Number(size) || 0;
        if (size) { buffer = ''; expected = size; }
        buffer += part;
        if (buffer.length >= expected) { const whole = buffer; buffer = ''; expected = 0; pass(whole); }
    };
    window['%1'] = function (message) {
        DevToolsAPI.sendMessageToEmbedder('dispatchProtocolMessage', [message], null);
    };
    return true;
})()
)JS")
        .arg(key);
}

} // namespace

// The hidden page only routes console output to the channel and holds the one navigation to the
// glue page.
class ExchangeChannel::Page : public QWebEnginePage
{
public:
    // The channel owns this page through m_page, so m_channel cannot outlive it.
    Page(ExchangeChannel *channel, QWebEngineProfile *profile) : QWebEnginePage(profile), m_channel(channel) {}

protected:
    // Every console message of the page, whatever its level or source, goes to received, which
    // drops those that do not start with the key.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        m_channel->received(message);
    }
    // Frames and any other address are refused, so nothing but the glue page ever loads in the
    // channel's page.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        return isMainFrame && url == kGluePage;
    }
    // Returning null refuses every new window the glue page asks for.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    ExchangeChannel *m_channel;
};

// The gate is parented to the profile, so it lives exactly as long as the profile that uses it.
QWebEngineProfile *ExchangeChannel::makeChannelProfile(QObject *parent)
{
    auto *profile = new QWebEngineProfile(parent); // off the record
    profile->setUrlRequestInterceptor(new ChannelGate(profile));
    return profile;
}

// setDevToolsPage hands the page to the engine, which loads the glue page into it; the
// loadFinished connection made just before brings that load to pageLoaded.
ExchangeChannel::ExchangeChannel(QWebEnginePage *inspected, QWebEngineProfile *channelProfile, QObject *parent)
    : QObject(parent), m_inspected(inspected), m_page(std::make_unique<Page>(this, channelProfile))
{
    // The key starts with a letter and holds only letters and digits: it names a function too.
    m_key = QStringLiteral("ts") + QString::number(QRandomGenerator::system()->generate64(), 36)
            + QString::number(QRandomGenerator::system()->generate64(), 36);
    connect(m_page.get(), &QWebEnginePage::loadFinished, this, &ExchangeChannel::pageLoaded);
    inspected->setDevToolsPage(m_page.get());
}

// Detaching happens only if the inspected page still exists and still uses this channel's page, so
// a newer channel's attachment is left alone. m_page itself is destroyed after this body.
ExchangeChannel::~ExchangeChannel()
{
    if (m_inspected && m_inspected->devToolsPage() == m_page.get())
        m_inspected->setDevToolsPage(nullptr);
}

// Failed loads, loads of other addresses and loads after the channel is ready are ignored, so the
// script is installed for one successful glue-page load.
void ExchangeChannel::pageLoaded(bool ok)
{
    if (!ok || m_ready || m_page->url() != kGluePage)
        return;
    // If the channel is destroyed before runJavaScript answers, self is null and the callback
    // touches nothing.
    QPointer<ExchangeChannel> self(this);
    m_page->runJavaScript(glueScript(m_key), [self](const QVariant &installed) {
        // installed is the script's own return value: false leaves m_ready unset and the queued
        // commands waiting.
        if (!self || !installed.toBool())
            return;
        self->m_ready = true;
        // The queue is emptied before posting, and m_ready is already true, so queued commands go
        // out in the order they were sent, before anything sent by a handler of ready().
        const QList<QByteArray> waiting = std::exchange(self->m_waiting, {});
        for (const QByteArray &json : waiting)
            self->post(json);
        emit self->ready();
    });
}

// Ids start at 1 and grow by one per command. A reply callback is stored only when given; a reply
// to a command without one finds nothing in dispatch and is dropped.
void ExchangeChannel::send(const QByteArray &method, const QJsonObject &params, Reply reply)
{
    const int id = m_nextId++;
    if (reply)
        m_replies.emplace(id, std::move(reply));
    const QJsonObject command{{QStringLiteral("id"), id},
                              {QStringLiteral("method"), QString::fromLatin1(method)},
                              {QStringLiteral("params"), params}};
    const QByteArray json = QJsonDocument(command).toJson(QJsonDocument::Compact);
    if (m_ready)
        post(json);
    else
        m_waiting.append(json);
}

// Wrapping the command in a one-element array and serializing it yields a quoted, escaped string
// that can sit in script source; [0] takes it back out. Example: {"id":1} becomes ["{\"id\":1}"].
void ExchangeChannel::post(const QByteArray &json)
{
    // The command goes into the script as a JSON string literal.
    const QByteArray literal = QJsonDocument(QJsonArray{QString::fromUtf8(json)}).toJson(QJsonDocument::Compact);
    // This calls the function the glue script defined under the key, which passes the command to
    // the back end.
    m_page->runJavaScript(QStringLiteral("window['%1'](%2[0])").arg(m_key, QString::fromUtf8(literal)));
}

namespace {

// Messages longer than this (a response body) are read on another thread: reading 10 MB of JSON
// takes the user-interface thread 40 ms.
constexpr qsizetype kLongMessage = 256 * 1024;

QJsonObject readMessage(QStringView json)
{
    // Invalid JSON or a non-object gives an empty object, which dispatch ignores because it has
    // neither id nor method.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

void ExchangeChannel::received(const QString &message)
{
    // Messages of anything else in the page lack the key and are dropped here.
    if (!message.startsWith(m_key))
        return;
    const qsizetype keyLength = m_key.size();
    // The character after the key is '+' for a part that is not the last, '.' for the last part,
    // and otherwise the first character of a whole message's JSON.
    const QChar mark = message.size() > keyLength ? message.at(keyLength) : QChar();
    if (mark == u'+') {
        // Parts only accumulate; nothing is parsed until the '.' part arrives.
        m_partial += QStringView(message).mid(keyLength + 1);
        return;
    }
    QString whole;
    qsizetype from = keyLength;
    // Each part was stripped of its key when joined, so a joined message is parsed from 0, a whole
    // one from just after the key.
    if (mark == u'.') {
        whole = std::exchange(m_partial, {});
        whole += QStringView(message).mid(keyLength + 1);
        from = 0;
    } else {
        whole = message;
    }
    // The serial is taken on arrival, before parsing, so delivery order follows arrival even when
    // a long message is parsed later.
    const quint64 serial = m_nextSerial++;
    // Example: a 300000-character message exceeds 262144 and is parsed on the pool; a short
    // message after it gets the next serial, is parsed at once, and waits in m_parsed.
    if (whole.size() - from <= kLongMessage) {
        parsed(serial, readMessage(QStringView(whole).mid(from)));
        return;
    }
    QPointer<ExchangeChannel> self(this);
    // The task owns the moved string. The QPointer is only read in the queued lambda, which runs
    // on the application object's thread, where the channel may already be gone.
    QThreadPool::globalInstance()->start([self, serial, whole = std::move(whole), from] {
        QJsonObject o = readMessage(QStringView(whole).mid(from));
        QMetaObject::invokeMethod(qApp, [self, serial, o = std::move(o)] {
            if (self)
                self->parsed(serial, o);
        }, Qt::QueuedConnection);
    });
}

// m_parsed is ordered by serial; every consecutive message from m_nextDispatch on is dispatched.
// Example: serial 6 parsed before 5 waits; when 5 arrives, 5 then 6 go out.
void ExchangeChannel::parsed(quint64 serial, const QJsonObject &message)
{
    m_parsed.emplace(serial, message);
    while (!m_parsed.empty() && m_parsed.begin()->first == m_nextDispatch) {
        const QJsonObject next = std::move(m_parsed.begin()->second);
        m_parsed.erase(m_parsed.begin());
        ++m_nextDispatch;
        dispatch(next);
    }
}

void ExchangeChannel::dispatch(const QJsonObject &o)
{
    // A message with an id is a reply; each id's callback runs once, and unknown or repeated ids
    // are ignored.
    if (o.contains(QLatin1String("id"))) {
        const auto it = m_replies.find(o.value(QLatin1String("id")).toInt());
        if (it == m_replies.end())
            return;
        // The callback is moved out and erased before it runs, so it may send new commands, adding
        // to m_replies, without invalidating the iterator.
        Reply reply = std::move(it->second);
        m_replies.erase(it);
        reply(o.value(QLatin1String("result")).toObject(), o.value(QLatin1String("error")).toObject());
        return;
    }
    // Events without a method are dropped; missing params become an empty object.
    const QString method = o.value(QLatin1String("method")).toString();
    if (!method.isEmpty())
        emit event(method, o.value(QLatin1String("params")).toObject());
}
