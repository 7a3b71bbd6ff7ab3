#include "InterfaceFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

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
    font.setFamilies({family});
    QApplication::setFont(font);
    return true;
}

} // namespace ui
