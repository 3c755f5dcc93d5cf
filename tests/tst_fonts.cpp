// Chinese, Japanese and Korean text in the windows' font is drawn with real glyphs, not empty
// boxes: the set-up installs a face for them and the font falls back to it.
#include "common/fonts.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QtTest>

class TstFonts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        QVERIFY2(!cjkFallbackFamilies().isEmpty(), "no face for Chinese, Japanese and Korean (scripts/install-deps installs fonts-wqy-microhei)");
    }

    void cjkTextHasGlyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Chinese") << QStringLiteral("\u4e2d\u6587\u7f51\u9875 \u8868\u5355");
        QTest::newRow("Japanese") << QStringLiteral("\u3072\u3089\u304c\u306a \u30ab\u30bf\u30ab\u30ca \u65e5\u672c\u8a9e");
        QTest::newRow("Korean") << QStringLiteral("\ud55c\uad6d\uc5b4 \uc8fc\uc18c");
        QTest::newRow("mixed with Latin") << QStringLiteral("http://a.test/?q=\u691c\u7d22&n=\ud55c");
    }
    void cjkTextHasGlyphs()
    {
        QFETCH(QString, text);
        QTextLayout layout(text, tahoma8());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            for (quint32 index : run.glyphIndexes()) {
                QVERIFY2(index != 0, qPrintable(QStringLiteral("a missing glyph in %1").arg(run.rawFont().familyName())));
                ++glyphs;
            }
        }
        QCOMPARE(glyphs, text.size());
    }
};

QTEST_MAIN(TstFonts)
#include "tst_fonts.moc"
