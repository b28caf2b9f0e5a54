#include "fonts.h"

#include "twips.h"

#include <QStringList>

namespace fonts {
namespace {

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
    return japaneseFont(gothicFamilies(), points);
}

QFont msPGothic(double points)
{
    return japaneseFont(pGothicFamilies(), points);
}

QFont windowFont(const QFont &platformFont)
{
    QFont font = platformFont;
    QStringList families = platformFont.families();
    if (families.isEmpty())
        families.append(platformFont.family());
    families.append(pGothicFamilies());
    font.setFamilies(families);
    return font;
}

} // namespace fonts
