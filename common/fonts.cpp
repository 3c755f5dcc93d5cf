/*
 * Picks installed faces to stand in for Tahoma and MS Sans Serif. A missing one is replaced by the
 * first installed face from a fixed list, or "Sans Serif" when none is installed. Both names then
 * get the installed CJK faces as further substitutes.
 */
#include "common/fonts.h"

#include <QFontDatabase>

QStringList cjkFallbackFamilies()
{
    const QStringList families = QFontDatabase::families();
    QStringList found;
    // The list's order is the order of preference; faces that are not installed are skipped, so
    // the result may be empty.
    for (const char *face : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback", "WenQuanYi Zen Hei"}) {
        const QString name = QString::fromLatin1(face);
        if (families.contains(name))
            found.append(name);
    }
    return found;
}

void installFontSubstitutes()
{
    const QStringList families = QFontDatabase::families();
    const QStringList candidates{QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                 QStringLiteral("Arial"), QStringLiteral("Helvetica")};
    QString fallback = QStringLiteral("Sans Serif");
    for (const QString &c : candidates) {
        if (families.contains(c)) {
            fallback = c;
            break;
        }
    }
    const QStringList cjk = cjkFallbackFamilies();
    for (const char *face : {"Tahoma", "MS Sans Serif"}) {
        const QString name = QString::fromLatin1(face);
        // An installed face is not replaced, but it still gets the CJK faces added below.
        if (!families.contains(name))
            QFont::insertSubstitution(name, fallback);
        QFont::insertSubstitutions(name, cjk);
    }
}

QFont tahoma8()
{
    QFont f(QStringLiteral("Tahoma"));
    // The size is set in pixels, not points, so it does not follow the screen's dpi.
    f.setPixelSize(11);
    return f;
}
