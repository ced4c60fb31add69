#include "uVXGuard.h"

#include "uAbort.h"
#include "uAppLocale.h"
#include "uDataSet.h"
#include "uDbEngine.h"
#include "uMsgSeam.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
void defaultErrorBox(const QString& text)
{
    MsgBox(text, QCoreApplication::applicationName(), TMsgIcon::Error, mbOk, mbOk, mbOk);
}

void (*g_errorBox)(const QString&) = &defaultErrorBox;

// The text of the exception being handled for the error box; empty for a silent abort.
QString handlerErrorText()
{
    try {
        throw;
    } catch (const EAbort&) {
        return {};
    } catch (const EDbError& e) {
        return e.message();
    } catch (const EDatabaseError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("程序内部错误。");
    }
}
} // namespace

void SetHandlerErrorBox(void (*show)(const QString& text))
{
    g_errorBox = show ? show : &defaultErrorBox;
}

void ReportHandlerError()
{
    static bool showing = false;
    const QString text = handlerErrorText();
    if (text.isEmpty())
        return;
    if (showing) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    showing = true;
    struct TReset {
        ~TReset() { showing = false; }
    } reset;
    g_errorBox(text);
}

bool RunGuarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        ReportHandlerError();
        return false;
    }
}

// The locale is set up in the base's argument list, so before the base reads it.
TApplication::TApplication(int& argc, char** argv)
    : QApplication((UseChineseLocale(), argc), argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A close decided by the failed handler does not happen.
        if (event->type() == QEvent::Close)
            event->ignore();
        ReportHandlerError();
        return true;
    }
}
