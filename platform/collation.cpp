/*
 * Orders texts by a locale's rules through ICU. The constructor opens one UCollator and fixes its
 * attributes before anyone can use it; compare() and the sort keys then read that same object, so
 * their orders agree. The two shared instances take their locale from the environment once, on
 * first use, and later changes to the variables do not reach them.
 */
#include "platform/collation.h"
#include "platform/errors.h"
#include "platform/system.h"

#include <unicode/ucol.h>

#include <QtGlobal>

namespace platform {

namespace {
const UChar *uchars(QStringView s)
{
    return s.utf16();
}

int32_t ulength(QStringView s)
{
    return static_cast<int32_t>(s.size());
}
} // namespace

Collator::Collator(const QByteArray &localeId, Digits digits)
    : localeId_(localeId.isEmpty() ? QByteArray("root") : localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(localeId_.constData(), &status);
    if (U_FAILURE(status)) {
        // An unknown locale id falls back inside ICU; a hard failure means no collation data.
        status = U_ZERO_ERROR;
        // Keeps localeId() truthful about the rules in use. The status was reset first because ICU
        // functions do nothing when handed a failed one.
        localeId_ = "root";
        collator_ = ucol_open("", &status);
        if (U_FAILURE(status))
            throw AppError(QStringLiteral("Die Sortierregeln der Sprache können nicht geladen werden (ICU)"));
    }
    ucol_setStrength(collator_, UCOL_SECONDARY);
    status = U_ZERO_ERROR;
    ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (digits == Digits::AsNumbers)
        ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
}

Collator::~Collator()
{
    ucol_close(collator_);
}

QByteArray Collator::localeIdFromPosix(const QByteArray &posixLocale)
{
    QByteArray id = posixLocale;
    // The first dot wins because the codeset precedes the modifier: "de_DE.UTF-8@euro" is cut to
    // "de_DE" in one step.
    const qsizetype cut = id.indexOf('.') >= 0 ? id.indexOf('.') : id.indexOf('@');
    if (cut >= 0)
        id.truncate(cut);
    if (id.isEmpty() || id == "C" || id == "POSIX")
        return "root";
    return id;
}

QByteArray Collator::localeIdFromEnvironment()
{
    // In POSIX order of precedence; a variable set to nothing counts as unset.
    for (const char *name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return localeIdFromPosix(value);
    }
    return systemLocaleId();
}

const Collator &Collator::user()
{
    static const Collator instance(localeIdFromEnvironment());
    return instance;
}

const Collator &Collator::userNatural()
{
    static const Collator instance(localeIdFromEnvironment(), Digits::AsNumbers);
    return instance;
}

int Collator::compare(QStringView a, QStringView b) const
{
    return static_cast<int>(ucol_strcoll(collator_, uchars(a), ulength(a), uchars(b), ulength(b)));
}

void Collator::appendSortKey(QStringView s, QByteArray &out) const
{
    const qsizetype start = out.size();
    // Lap texts are short; most keys fit the first guess.
    int32_t capacity = static_cast<int32_t>(s.size()) * 4 + 16;
    for (;;) {
        // Bytes already in out stay in front. Resizing may move the buffer, so data() is fetched
        // again in each pass.
        out.resize(start + capacity);
        const int32_t needed = ucol_getSortKey(collator_, uchars(s), ulength(s),
                                               reinterpret_cast<uint8_t *>(out.data() + start), capacity);
        // needed includes the terminating zero. For three characters the first capacity is 28; if
        // ICU reports 40, the next pass offers exactly 40.
        if (needed <= capacity) {
            out.resize(start + needed - 1); // drop the terminating zero byte
            return;
        }
        capacity = needed;
    }
}

QByteArray Collator::sortKey(QStringView s) const
{
    QByteArray key;
    appendSortKey(s, key);
    return key;
}

} // namespace platform
