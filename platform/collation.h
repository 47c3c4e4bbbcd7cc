#pragma once

#include <QByteArray>
#include <QStringView>
#include <memory>

struct UCollator;

namespace platform {

// The user's locale collation with letter case ignored (ICU, strength SECONDARY, punctuation
// not ignored). Comparing two sort keys bytewise gives the same order as compare().
class Collator {
public:
    // How runs of digits compare: as text ("U14" before "U8") or by their value ("U8" before
    // "U14", for names people number).
    enum class Digits { AsText, AsNumbers };

    // localeId as ICU understands it ("de_DE", "en", "root"); empty means root.
    explicit Collator(const QByteArray &localeId, Digits digits = Digits::AsText);
    ~Collator();
    Collator(const Collator &) = delete;
    Collator &operator=(const Collator &) = delete;

    // The collator of the locale named by LC_ALL, LC_COLLATE or LANG (root for "C"/"POSIX").
    static const Collator &user();
    // The same with digits compared by their value.
    static const Collator &userNatural();
    // ICU locale id for an environment locale value such as "de_DE.UTF-8@euro".
    static QByteArray localeIdFromPosix(const QByteArray &posixLocale);
    static QByteArray localeIdFromEnvironment();

    // Negative, zero or positive as a sorts before, together with or after b.
    int compare(QStringView a, QStringView b) const;
    // True when the texts compare equal, i.e. equal regardless of letter case.
    bool equal(QStringView a, QStringView b) const { return compare(a, b) == 0; }
    // Appends the sort key of s (without its terminating zero byte) to out.
    void appendSortKey(QStringView s, QByteArray &out) const;
    QByteArray sortKey(QStringView s) const;
    const QByteArray &localeId() const { return localeId_; }

private:
    UCollator *collator_ = nullptr;
    QByteArray localeId_;
};

} // namespace platform
