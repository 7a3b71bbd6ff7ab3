#include "InterfaceFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace ui {

QString interfaceFontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

bool useInterfaceFont()
{
    const QString family = interfaceFontFamily();
    // Asked for a family it lacks, the font system silently substitutes one.
    if (!QFontDatabase::families().contains(family))
        return false;
    QFont font = QApplication::font();
    font.setFamilies(familiesWithFallbacks(family));
    QApplication::setFont(font);
    return true;
}

QStringList scriptFallbackFamilies()
{
    static const QStringList installed = [] {
        // CJK families Debian packages, the small one scripts/deps installs first
        static const char *const preferred[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans CJK JP",
                                                "Noto Sans CJK KR",    "Noto Sans CJK TC", "WenQuanYi Zen Hei",
                                                "Droid Sans Fallback", "UnDotum",          "Baekmuk Gulim"};
        const QStringList families = QFontDatabase::families();
        QStringList found;
        for (const char *name : preferred)
            if (families.contains(QLatin1String(name), Qt::CaseInsensitive))
                found << QLatin1String(name);
        return found;
    }();
    return installed;
}

QStringList familiesWithFallbacks(const QString &family)
{
    QStringList families{family};
    // A family not installed is matched by the system's stand-in for it
    // (Courier New by a monospaced face): named next, before the script
    // fallbacks, or a layout made for a fixed pitch would take the first
    // fallback's proportional face instead.
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        const QString standIn = QFontInfo(QFont(family)).family();
        if (!standIn.isEmpty() && standIn.compare(family, Qt::CaseInsensitive) != 0)
            families << standIn;
    }
    for (const QString &fallback : scriptFallbackFamilies())
        if (fallback.compare(family, Qt::CaseInsensitive) != 0)
            families << fallback;
    return families;
}

} // namespace ui
