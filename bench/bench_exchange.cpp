// What recording the whole exchange costs a page load, next to a bare QWebEngineView loading the
// same page from the same local server: a page with N images and a 5 MB script, and the longest
// the user-interface thread was held while a 10 MB response body was recorded.
//
//   bench_exchange --benchmark_filter=Load     # bare and recorded, at 50 and 200 sub-resources
//   bench_exchange --benchmark_filter=SideBySide  # both, loads taken in turn: medians and their ratio
//   bench_exchange --benchmark_filter=Stall    # the longest gap between 2 ms timer ticks

#include "app/recorder.h"
#include "core/recordingsession.h"
#include "webview/exchangechannel.h"
#include "webview/exchangetracker.h"
#include "webview/webpage.h"
#include "webview/webprofile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Serves fixed responses by path from a thread of its own, so the page's load never waits on the
// benchmark's event loop.
class BenchServer : public QThread
{
public:
    QHash<QByteArray, QPair<QByteArray, QByteArray>> routes; // path -> (content type, body)
    quint16 port = 0;

    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        m_ready.release();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    while (true) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        const QByteArray head = buffer->left(end);
                        buffer->remove(0, end + 4);
                        const QByteArray path = head.split(' ').value(1).split('?').first();
                        const auto route = routes.value(path, {"text/plain", "missing"});
                        s->write("HTTP/1.1 200 OK\r\nContent-Type: " + route.first + "\r\nContent-Length: "
                                 + QByteArray::number(route.second.size()) + "\r\nCache-Control: no-store\r\n\r\n");
                        s->write(route.second);
                    }
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        exec();
    }
    void startAndWait()
    {
        start();
        m_ready.acquire();
    }

private:
    QSemaphore m_ready;
};

BenchServer &server()
{
    static BenchServer *s = [] {
        auto *b = new BenchServer;
        QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        b->routes["/img"] = {"image/png", png};
        b->routes["/big.js"] = {"application/javascript", "var big = '" + QByteArray(5 * 1024 * 1024, 'x') + "';"};
        b->routes["/ten"] = {"text/plain", QByteArray(10 * 1024 * 1024, 'y')};
        b->routes["/blank"] = {"text/html", "<html><body>blank</body></html>"};
        for (int n : {50, 200}) {
            QByteArray page = "<html><body>";
            for (int i = 0; i < n; ++i)
                page += "<img src='/img?" + QByteArray::number(i) + "'>";
            page += "<script src='/big.js'></script></body></html>";
            b->routes["/page" + QByteArray::number(n)] = {"text/html", page};
        }
        b->moveToThread(b);
        b->startAndWait();
        return b;
    }();
    return *s;
}

QUrl url(const QByteArray &path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server().port).arg(QString::fromLatin1(path)));
}

// A view as the program has it (its page followed by a recorder into a session), or a bare one.
struct Browser
{
    // A bare view's page is made in `bareProfile` when one is given: the program's profile is the
    // default one, and a recorded view beside it changes that one.
    explicit Browser(bool recorded, QWebEngineProfile *bareProfile = nullptr)
    {
        view.resize(800, 600);
        if (!recorded && bareProfile)
            view.setPage(new QWebEnginePage(bareProfile, &view));
        if (recorded) {
            web = std::make_shared<WebProfile>();
            session = std::make_unique<RecordingSession>();
            recorder = std::make_unique<Recorder>(session.get());
            auto *page = new WebPage(web, &view);
            view.setPage(page);
            recorder->followExchanges(page->exchangeChannel(), RequestWindow::Main);
            auto *tracker = page->exchangeChannel()->findChild<ExchangeTracker *>();
            waitFor([&] { return tracker->isFollowing(); });
        }
        view.show();
        load("/blank");
    }
    bool load(const QByteArray &path)
    {
        QEventLoop loop;
        bool ok = false;
        auto c = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool done) {
            ok = done;
            loop.quit();
        });
        view.load(url(path));
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(c);
        return ok;
    }
    template<typename Done>
    static bool waitFor(Done done, int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }

    WebProfileRef web;
    std::unique_ptr<RecordingSession> session;
    std::unique_ptr<Recorder> recorder;
    QWebEngineView view;
};

void BM_Load(benchmark::State &state)
{
    const bool recorded = state.range(0) != 0;
    const QByteArray path = "/page" + QByteArray::number(state.range(1));
    Browser browser(recorded);
    for (auto _ : state) {
        if (!browser.load(path))
            state.SkipWithError("the page did not load");
    }
    state.SetLabel(recorded ? "recorded" : "bare");
}
BENCHMARK(BM_Load)->ArgsProduct({{0, 1}, {50, 200}})->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A bare view and a recorded one side by side, loading the same page in turn (which goes first
// alternates), so that what else the machine does falls on both: the median load of each and their
// ratio. The bare view's profile is off the record, as the program's (the engine's default profile)
// is: its cache is in memory. A profile with a disk cache loads this page about a tenth slower.
void BM_LoadSideBySide(benchmark::State &state)
{
    const QByteArray path = "/page" + QByteArray::number(state.range(0));
    const int rounds = int(state.range(1));
    QWebEngineProfile bareProfile;
    Browser bare(false, &bareProfile);
    Browser recorded(true);
    std::vector<double> bareMs, recordedMs;
    const auto timedLoad = [&](Browser &b, std::vector<double> &times) {
        QElapsedTimer t;
        t.start();
        if (!b.load(path))
            state.SkipWithError("the page did not load");
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    };
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            if (round % 2) {
                timedLoad(recorded, recordedMs);
                timedLoad(bare, bareMs);
            } else {
                timedLoad(bare, bareMs);
                timedLoad(recorded, recordedMs);
            }
            recorded.session->clear();
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["bare_ms"] = median(bareMs);
    state.counters["recorded_ms"] = median(recordedMs);
    state.counters["ratio"] = median(recordedMs) / median(bareMs);
}
BENCHMARK(BM_LoadSideBySide)->Args({50, 15})->Args({200, 15})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The longest gap between ticks of a 2 ms timer while the page fetches a 10 MB text body and,
// recorded, until its exchange holds the body.
void BM_Stall(benchmark::State &state)
{
    const bool recorded = state.range(0) != 0;
    Browser browser(recorded);
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(2);
        bool fetched = false;
        auto c = QObject::connect(browser.view.page(), &QWebEnginePage::titleChanged, [&](const QString &title) {
            fetched = fetched || title.startsWith(QLatin1String("got"));
        });
        browser.view.page()->runJavaScript(
            QStringLiteral("fetch('/ten').then(r => r.text()).then(t => { document.title = 'got ' + t.length + ' ' + Math.random(); })"));
        const auto bodyKept = [&] {
            if (!recorded)
                return fetched;
            for (const Exchange &e : browser.session->exchanges())
                if (e.url.endsWith("/ten") && e.finished)
                    return true;
            return false;
        };
        if (!Browser::waitFor([&] { return fetched && bodyKept(); }))
            state.SkipWithError("the body was not fetched and kept");
        QObject::disconnect(c);
        QElapsedTimer settle;
        settle.start();
        Browser::waitFor([&] { return settle.elapsed() > 300; });
        worst = std::max(worst, double(longest));
        if (recorded)
            browser.session->clear();
    }
    state.counters["max_stall_ms"] = worst;
    state.SetLabel(recorded ? "recorded" : "bare");
}
BENCHMARK(BM_Stall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
