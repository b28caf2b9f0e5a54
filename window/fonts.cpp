#include "fonts.h"

#include "twips.h"

#include <QFontDatabase>
#include <QStringList>

namespace fonts {
namespace {

// The game's own faces, subsets of IPA Gothic and IPA P Gothic with every
// character of its texts, built into it: the faces of a machine without any
// Japanese font, and of a browser, which gives a page none of its fonts.
const QString kOwnGothic = QStringLiteral("STOP Gothic");
const QString kOwnPGothic = QStringLiteral("STOP PGothic");

// The families as listed where the machine has any of them; the game's own
// face where it has none. The font system stands a face of its own choosing in
// for a first family that it lacks (fontconfig picks one by name alone, which
// draws no Japanese), and never gets to the families after it. The own faces
// are added to the font system only then: reading them costs the window's
// start a good part of its time.
QStringList orOwnFace(const QStringList &families, const QString &own)
{
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family))
            return families;
    }
    static const bool added = [] {
        for (const QString &file : {QStringLiteral(":/fonts/stop-gothic.ttf"),
                                    QStringLiteral(":/fonts/stop-pgothic.ttf")})
            QFontDatabase::addApplicationFont(file);
        return true;
    }();
    Q_UNUSED(added);
    return {own};
}

// MS Gothic comes with Windows only as one of its optional Japanese fonts;
// Yu Gothic, and its narrower interface cut, come with every Windows since
// 10, whatever its language. They stand in for it where it is missing.
const QStringList &gothicFamilies()
{
    static const QStringList families{
        QStringLiteral("ＭＳ ゴシック"),
        QStringLiteral("MS Gothic"),
        QStringLiteral("Yu Gothic UI"),
        QStringLiteral("Yu Gothic"),
        QStringLiteral("IPAGothic"),
        QStringLiteral("IPAexGothic"),
        QStringLiteral("Noto Sans Mono CJK JP"),
    };
    return families;
}

const QStringList &pGothicFamilies()
{
    static const QStringList families{
        QStringLiteral("ＭＳ Ｐゴシック"),  QStringLiteral("MS PGothic"),
        QStringLiteral("Yu Gothic UI"),     QStringLiteral("Yu Gothic"),
        QStringLiteral("IPAPGothic"),       QStringLiteral("IPAexGothic"),
        QStringLiteral("Noto Sans CJK JP"),
    };
    return families;
}

// Asked once: the answer holds for the life of the program.
const QStringList &pGothicOrOwn()
{
    static const QStringList families = orOwnFace(pGothicFamilies(), kOwnPGothic);
    return families;
}

QFont japaneseFont(const QStringList &families, double points)
{
    QFont font;
    font.setFamilies(families);
    // Sized in pixels like the rest of the design, so the text keeps its place
    // in the fixed-size window whatever the screen's font resolution.
    font.setPixelSize(twips::pointsToPixels(points));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // Each of these fonts draws every character of the texts it is given, so
    // no other font is merged in: a glyph never comes from a stranger, and the
    // toolkit is spared working out a fallback list for each of them.
    font.setStyleHint(QFont::SansSerif, QFont::NoFontMerging);
    return font;
}

} // namespace

QFont msGothic(double points)
{
    static const QStringList families = orOwnFace(gothicFamilies(), kOwnGothic);
    return japaneseFont(families, points);
}

QFont msPGothic(double points)
{
    return japaneseFont(pGothicOrOwn(), points);
}

QFont windowFont(const QFont &platformFont)
{
#ifdef Q_OS_WASM
    // A browser offers the page none of its fonts, and the toolkit's browser
    // plugin is built without its own: the toolkit's default face comes with
    // the game, cut down to the characters of its texts.
    static const bool added = [] {
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
        return true;
    }();
    Q_UNUSED(added);
#endif
    QFont font = platformFont;
    QStringList families = platformFont.families();
    if (families.isEmpty())
        families.append(platformFont.family());
    families.append(pGothicOrOwn());
    font.setFamilies(families);
    return font;
}

} // namespace fonts
