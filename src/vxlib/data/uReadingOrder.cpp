/*
 * Gives each text an ICU sort key for locale "zh", using one collator per thread, plus the
 * collator's version and the name of a key column. When no collator can be opened, keys fall back
 * to case-folded UTF-8 bytes and the version reads "none".
 */
#include "uReadingOrder.h"

#include "uDbLog.h"

#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <memory>

namespace {

struct TCollatorClose {
    void operator()(UCollator* c) const { ucol_close(c); }
};
using TCollator = std::unique_ptr<UCollator, TCollatorClose>;

TCollator openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    // A failure leaves a null collator, which the callers check before use.
    TCollator c(ucol_open("zh", &status));
    if (U_FAILURE(status)) {
        qCWarning(lcDb).noquote() << QStringLiteral("ICU collator for zh not available: %1").arg(QString::fromLatin1(u_errorName(status)));
        c.reset();
    }
    return c;
}

// A collator serves one thread at a time: each thread has its own.
UCollator* collator()
{
    // Opened on first use in each thread and closed when that thread ends.
    thread_local TCollator c = openCollator();
    return c.get();
}

} // namespace

QByteArray ReadingOrderKey(QStringView text)
{
    UCollator* c = collator();
    if (!c)
        return text.toString().toCaseFolded().toUtf8();
    static_assert(sizeof(UChar) == sizeof(char16_t));
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t length = int32_t(text.size());
    uint8_t small[256];
    // ucol_getSortKey returns the full key length, including its closing zero, even when the
    // buffer is too small.
    int32_t n = ucol_getSortKey(c, chars, length, small, int32_t(sizeof small));
    // n - 1 drops the closing zero, and max keeps the length at zero if n is 0.
    if (n <= int32_t(sizeof small))
        return QByteArray(reinterpret_cast<const char*>(small), std::max(n - 1, 0));
    // A longer key is fetched again into a buffer of exactly its size.
    QByteArray key(n, Qt::Uninitialized);
    n = ucol_getSortKey(c, chars, length, reinterpret_cast<uint8_t*>(key.data()), n);
    key.truncate(std::max(n - 1, 0));
    return key;
}

QString ReadingOrderVersion()
{
    UCollator* c = collator();
    if (!c)
        return QStringLiteral("none");
    UVersionInfo v;
    ucol_getVersion(c, v);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(v, text);
    return QString::fromLatin1(text);
}

QString ReadingKeyColumn(const QString& column)
{
    return column + QStringLiteral("Order");
}
