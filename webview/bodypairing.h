#pragma once

#include "webview/postdata.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class FormCapture;

// The time the pairing goes by, and its wake-ups. The program's is the monotonic clock and the
// event loop's timers; a test's is one it moves itself.
class PairingClock
{
public:
    virtual ~PairingClock() = default;
    // Milliseconds since some fixed moment.
    virtual qint64 now() const = 0;
    // Calls `call` once, `ms` from now (0: once the events of this turn are all in), unless
    // `context` is gone by then.
    virtual void callAfter(qint64 ms, QObject *context, std::function<void()> call) = 0;
};

class SystemPairingClock : public PairingClock
{
public:
    SystemPairingClock() { m_clock.start(); }
    qint64 now() const override { return m_clock.elapsed(); }
    void callAfter(qint64 ms, QObject *context, std::function<void()> call) override;

private:
    QElapsedTimer m_clock;
};

// Pairs each POST navigation with its body, in whichever order the engine's reports of them come.
// It knows nothing of the engine: it is told, as plain values, that a page accepted a navigation,
// that a navigation's request started (with its method, and what the engine tells of its body),
// and what the capture script reported. A POST navigation takes the oldest capture made for its
// address, and its PostData gets the body as soon as both are known. A 307/308 redirect's POST
// gets the body of the POST it answers.
//
// Certain captures come first: a submission with a submit event, or one whose address and
// entries a navigation of the engine confirmed. Any other (a form.submit() that no navigation
// confirmed, which a page's own "new FormData(form)" looks just like) is taken only when no
// certain one comes, and its body is delivered with a doubt. A POST navigation for which no
// capture comes at all gets an empty body with a doubt.
//
// Pages are named by a number of the caller's, never 0, and never given again once closed.
class BodyPairing : public QObject
{
    Q_OBJECT
public:
    // Without a clock, the system's.
    explicit BodyPairing(PairingClock *clock = nullptr, QObject *parent = nullptr);
    ~BodyPairing() override;

    // A report of the capture script, without the secret: a letter, a space, its payload.
    void scriptMessage(QStringView message);

    // A page accepted a navigation (before it is reported).
    void navigationAccepted(quint64 page, const QUrl &url, bool isRedirect, const PostDataRef &postData);
    // Instead of navigationAccepted, for a POST navigation whose body the program gave itself
    // and delivered already: it takes no capture, and a 307/308 redirect of it gets its body.
    void knownNavigation(quint64 page, const QUrl &url, const PostDataRef &postData);
    // A navigation's request started (a frame's or the page's), with its method: reported by
    // the profile's interceptor (page 0) and by the page's, for the same request, in one turn.
    // The engine does not call the page's for the first load of a pop-up; the profile's is
    // called for every request, but cannot tell the page. Engines that tell them give the
    // request's Content-Type (Qt 6.5 on) and, for a body that could be read safely, its bytes
    // (Qt 6.7 on): those bytes are the body, and the Content-Type's boundary is the multipart
    // body's.
    void navigationRequested(quint64 page, const QUrl &url, const QByteArray &method, bool isRedirect,
                             const QByteArray &contentType = {},
                             const std::optional<QByteArray> &networkBody = std::nullopt);
    // The page is gone. Navigations of it still waiting for their requests (a pop-up the next one
    // replaced) still get their bodies.
    void pageClosed(quint64 page);

    // How long a capture, or a POST navigation still waiting for its capture, is kept.
    void setLifetime(int ms) { m_lifetimeMs = ms; }

    // The doubts delivered with a body.
    static const QString kUnconfirmedDoubt;
    static const QString kMissingDoubt;
    static const QString kStaleDoubt;
    static const QString kFilesFailedDoubt;
    // Captures that no navigation took yet; certain ones only, or with the uncertain ones too;
    // all of them, or those for one address.
    int pendingCaptureCount(bool withUncertain = false, const QUrl &action = {}) const;

    static QString pairingKey(const QUrl &url);

    // Bodies read from the network layer that differed from the capture of their submission:
    // each is a fault of our encoder, and the network's bytes were recorded.
    int encodingDifferences() const { return m_encodingDifferences; }

private:
    struct Accepted { QString key; bool isRedirect; PostDataRef postData; qint64 at; bool known = false; };
    struct Waiter { QString key; PostDataRef postData; qint64 at; qint64 uncertainFrom; QByteArray contentType; };
    struct Request {
        quint64 page;
        QString key;
        QByteArray method;
        bool isRedirect;
        QByteArray contentType;
        std::optional<QByteArray> networkBody;
    };
    // A body taken from the network layer before the capture of its submission came.
    struct NetworkClaim { QString key; QByteArray body; qint64 at; };
    struct Confirmation { QString key; QString signature; qint64 at; };
    struct PageState {
        QList<Accepted> accepted;
        PostDataRef lastPost;
        qint64 lastPostAt = 0;
        // A page closed with navigations still waiting for their requests.
        bool closed = false;
    };

    void accept(quint64 page, const QUrl &url, bool isRedirect, const PostDataRef &postData, bool known);
    void onSubmission(const QString &json);
    void onConfirmation(const QString &json);
    void onChunk(const QString &payload);
    void onEnd(const QString &id);
    void onAbort(const QString &id);
    // A capture that will never be whole: dropped, and the navigation waiting for it told so.
    void giveUp(const std::shared_ptr<FormCapture> &c);
    void finish(const std::shared_ptr<FormCapture> &capture);
    void bind(const std::shared_ptr<FormCapture> &capture, const PostDataRef &postData, const QByteArray &contentType);
    void takeNetworkBody(const PostDataRef &postData, const QString &key, const QByteArray &body,
                         const QByteArray &contentType);
    void resolveRequests();
    void resolveWaiters();
    void resolveWaitersAt(qint64 due);
    void requestStarted(quint64 page, const Request &request);
    void schedulePrune();
    void prune();
    // Appends to one of the queues that prune() empties, keeping it bounded.
    template <typename T>
    void enqueue(QList<T> &queue, T item);
    qint64 now() const { return m_clock->now(); }

    std::unique_ptr<PairingClock> m_ownClock;
    PairingClock *m_clock;
    bool m_pruneScheduled = false;
    int m_lifetimeMs = 15000;
    QHash<QString, std::shared_ptr<FormCapture>> m_inProgress;  // by capture id, while files arrive
    QList<std::shared_ptr<FormCapture>> m_unclaimed;            // oldest first
    QList<Waiter> m_waiters;                                    // oldest first
    QHash<quint64, PageState> m_pages;
    QList<Request> m_requests;  // reported by the interceptors, not yet matched to a page
    QList<Confirmation> m_confirmations;  // navigations with form data, no capture matched yet
    QList<NetworkClaim> m_networkClaims;
    // Requests of the profile's that came before any page accepted their navigation (a pop-up's
    // first load, on some engines): the page that accepts one soon after takes it.
    struct Orphan { Request request; qint64 at; };
    QList<Orphan> m_orphans;
    int m_encodingDifferences = 0;
};
