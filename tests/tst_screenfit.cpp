// A window fits the screen it opens on, at any size and scale factor: CTest runs this on a small
// offscreen screen (1024 x 700 pixels) at scale factors 1, 1.5 and 2, where the main window's
// design (792 x 566, at least 710 x 530) does not fit.
#include "placement/formplacement.h"
#include "placement/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QtMath>
#include <QtTest>
#include <memory>

namespace {

void store(const QString &name, const QString &value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavorink"), QStringLiteral("Trailscribe"));
    s.setValue(QStringLiteral("Tavorink/") + name, value);
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Whether the rectangle, in the screen's pixels, lies within them: at a scale factor of 1.5 a
// rectangle of whole units may end half a pixel beyond.
bool onScreenInPixels(const QRect &r)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal scale = screen->devicePixelRatio();
    const QRect pixels(QPoint(0, 0), QSize(qFloor(screen->geometry().width() * scale), qFloor(screen->geometry().height() * scale)));
    const QRect mapped(QPoint(qRound(r.x() * scale), qRound(r.y() * scale)),
                       QPoint(qRound((r.x() + r.width()) * scale) - 1, qRound((r.y() + r.height()) * scale) - 1));
    return pixels.contains(mapped);
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TstScreenFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qInfo("screen %s at scale %.2f", qPrintable(rectText(available())), QGuiApplication::primaryScreen()->devicePixelRatio());
    }
    void init()
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavorink"), QStringLiteral("Trailscribe"));
        s.clear();
    }

    void frameInto_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        // Into 0,0 800x500.
        QTest::newRow("fits: left alone") << QRect(10, 20, 300, 200) << QRect(10, 20, 300, 200);
        QTest::newRow("above the top") << QRect(100, -40, 300, 200) << QRect(100, 0, 300, 200);
        QTest::newRow("beyond the bottom right") << QRect(700, 450, 300, 200) << QRect(500, 300, 300, 200);
        QTest::newRow("too tall: shorter, at the top") << QRect(50, -100, 300, 900) << QRect(50, 0, 300, 500);
        QTest::newRow("too large both ways") << QRect(-20, -20, 1600, 1000) << QRect(0, 0, 800, 500);
        QTest::newRow("on another screen to the left") << QRect(-1500, 100, 600, 400) << QRect(0, 100, 600, 400);
    }
    void frameInto()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        QCOMPARE(fitFrameInto(frame, QRect(0, 0, 800, 500)), expected);
    }

    // The main window's design and stored placements on this screen: the window with its frame
    // lies inside the available area, and its minimum size lets it.
    void windowFits_data()
    {
        QTest::addColumn<QString>("normPos");  // stored NormPos; empty: none stored
        QTest::addColumn<bool>("maximized");
        QTest::newRow("designed size, nothing stored") << QString() << false;
        QTest::newRow("stored on a large screen") << QStringLiteral("40,30,1880,1150") << false;
        QTest::newRow("stored off the screen") << QStringLiteral("3000,2000,3400,2300") << false;
        QTest::newRow("stored above the top") << QStringLiteral("20,-300,420,0") << false;
        QTest::newRow("maximised, normal size from a large screen") << QStringLiteral("0,0,1900,1100") << true;
    }
    void windowFits()
    {
        QFETCH(QString, normPos);
        QFETCH(bool, maximized);
        if (!normPos.isEmpty())
            store(QStringLiteral("NormPos"), normPos);
        if (maximized)
            store(QStringLiteral("ShowCmd"), QStringLiteral("3"));
        auto window = std::make_unique<QWidget>();
        window->resize(792, 566);
        window->setMinimumSize(710, 530);
        auto *placement = new TFormPlacement(window.get());
        placement->SetIniFileName(QStringLiteral("Tavorink\\Trailscribe"));
        placement->SetIniSection(QStringLiteral("Tavorink"));
        placement->SetUseRegistry(true);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        const QRect area = available();
        QCOMPARE(window->isMaximized(), maximized);
        const QRect normal = maximized ? window->normalGeometry() : window->geometry();
        const QRect frame = maximized ? normal : window->frameGeometry();
        QVERIFY2(area.contains(frame), qPrintable(rectText(frame) + " outside " + rectText(area)));
        QVERIFY2(area.contains(normal), qPrintable(rectText(normal) + " outside " + rectText(area)));
        QVERIFY2(onScreenInPixels(frame), qPrintable(rectText(frame) + " beyond the screen's pixels"));
        QVERIFY(normal.width() >= window->minimumWidth() && normal.height() >= window->minimumHeight());
        // The minimum size lets the window with its frame fit, and keeps the design's where the
        // screen has room for it.
        const QSize frameExtra = window->frameGeometry().size() - window->geometry().size();
        QVERIFY(onScreenInPixels(QRect(area.topLeft(), window->minimumSize() + frameExtra)));
        QVERIFY(window->minimumWidth() >= std::min(710, area.width() - frameExtra.width() - 1));
        QVERIFY(window->minimumHeight() == 530 || area.height() < 530 + frameExtra.height());

        // Back to normal, the window stays inside.
        if (maximized) {
            window->showNormal();
            QTRY_VERIFY(!window->isMaximized());
            QVERIFY2(area.contains(window->geometry()), qPrintable(rectText(window->geometry())));
        }
    }
};

QTEST_MAIN(TstScreenFit)
#include "tst_screenfit.moc"
