#include "uAppLocale.h"

#include <QCoreApplication>
#include <QLocale>

#include <optional>

namespace {
// An environment variable set to `value` for as long as the object lives.
class TEnvironmentScope {
public:
    TEnvironmentScope(const char* name, const char* value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_saved = qgetenv(name);
        qputenv(name, value);
    }
    ~TEnvironmentScope()
    {
        if (m_saved)
            qputenv(m_name, *m_saved);
        else
            qunsetenv(m_name);
    }
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_saved;
};
} // namespace

void UseChineseLocale()
{
    static bool systemChinese = false;
    if (!systemChinese && !QCoreApplication::instance()) {
        // LC_ALL decides over the other categories; LANGUAGE orders the languages of texts.
        const TEnvironmentScope all("LC_ALL", "zh_CN.UTF-8");
        const TEnvironmentScope language("LANGUAGE", "zh_CN");
        systemChinese = QLocale::system().language() == QLocale::Chinese;
        if (!systemChinese)
            qWarning("The system's locale was read before the program could make it Chinese.");
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}
