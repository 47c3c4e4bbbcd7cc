/*
 * Starts from the default values and replaces each one only when the system locale offers
 * something usable.
 */
#include "platform/regional.h"

#include <QLocale>

namespace platform {

RegionalSettings RegionalSettings::fromSystem()
{
    RegionalSettings settings;
    const QLocale locale = QLocale::system();

    // The separator is the first character between the fields of the long time format.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // With "HH:mm:ss" the letters are passed over and ":" is taken; a format of only letters,
    // quotes and spaces keeps the default.
    for (const QChar c : format) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace()) {
            settings.timeSeparator = c;
            break;
        }
    }
    const QString decimal = locale.decimalPoint();
    // The field is a single QChar, so a longer separator cannot be stored.
    if (decimal.size() == 1)
        settings.decimalSeparator = decimal.at(0);
    const QString am = locale.amText();
    if (!am.isEmpty())
        settings.morningDesignator = am;
    const QString pm = locale.pmText();
    if (!pm.isEmpty())
        settings.afternoonDesignator = pm;
    return settings;
}

} // namespace platform
