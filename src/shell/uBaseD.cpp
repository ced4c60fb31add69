#include "uBaseD.h"

#include "uDataSet.h"
#include "uDbEngine.h"
#include "uPublic.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

namespace {
const QString kFormFamily = QStringLiteral("宋体");

bool isPlainEsc(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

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

// Shows the error of the exception being handled. While its box is open, a further error (a
// view repainted under the box reading the same broken table) is only logged.
void reportHandlerError()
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
    ShowError(text);
}
} // namespace

bool RunGuarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        reportHandlerError();
        return false;
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A close decided by the failed handler does not happen.
        if (event->type() == QEvent::Close)
            event->ignore();
        reportHandlerError();
        return true;
    }
}

bool IsPlainEnter(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void InstallFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QStringList cjk{QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                          QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                          QStringLiteral("Droid Sans Fallback")};
    QFont::insertSubstitutions(kFormFamily, cjk);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), cjk);
}

QFont FormFont()
{
    InstallFontSubstitutes();
    QFont f(kFormFamily);
    f.setPointSize(9);
    return f;
}

void ApplyFormLook(QWidget* window)
{
    window->setFont(FormFont());
}

void SetWindowColour(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

// Passes the key presses of the attached controls to the window's key handler.
class TFrmBaseD::TKeyFilter : public QObject {
public:
    explicit TKeyFilter(TFrmBaseD* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            bool used = false;
            // A key whose handler failed is used up: it does not reach the control as well.
            if (!RunGuarded([&] { used = m_form->FormKeyDown(static_cast<QKeyEvent*>(event)); }) || used)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TFrmBaseD* m_form;
};

TFrmBaseD::TFrmBaseD(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_keyFilter(new TKeyFilter(this))
{
    ApplyFormLook(this);
}

void TFrmBaseD::InitForm()
{
}

void TFrmBaseD::FormShow()
{
    try {
        InitForm();
    } catch (const EAbort&) {
        // A silent abort: the window stays as far as it got.
    }
}

bool TFrmBaseD::FormKeyDown(QKeyEvent* event)
{
    if (!isPlainEsc(event))
        return false;
    close();
    return true;
}

bool TFrmBaseD::CloseQuery()
{
    return true;
}

bool TFrmBaseD::event(QEvent* event)
{
    try {
        return QDialog::event(event);
    } catch (...) {
        if (event->type() == QEvent::Close)
            event->ignore();
        reportHandlerError();
        return true;
    }
}

bool TFrmBaseD::eventFilter(QObject* watched, QEvent* event)
{
    try {
        return FormEventFilter(watched, event);
    } catch (...) {
        reportHandlerError();
        return event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    }
}

bool TFrmBaseD::FormEventFilter(QObject* watched, QEvent* event)
{
    return QDialog::eventFilter(watched, event);
}

void TFrmBaseD::closeEvent(QCloseEvent* event)
{
    const bool asked = std::exchange(m_closeQueried, false);
    if (!asked && !CloseQuery()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmBaseD::AttachKeyHandler(QWidget* control)
{
    control->installEventFilter(m_keyFilter);
}

void TFrmBaseD::setCancelButton(QAbstractButton* button)
{
    m_cancelButton = button;
}

void TFrmBaseD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows asked for by the program; a window restored by the window system is not set up again.
    if (!event->spontaneous())
        FormShow();
}

void TFrmBaseD::keyPressEvent(QKeyEvent* event)
{
    if (!isPlainEsc(event)) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Esc reaches the window when the control with the focus did not use it.
    if (m_cancelButton && m_cancelButton->isVisible() && m_cancelButton->isEnabled()) {
        m_cancelButton->click();
        return;
    }
    // The window's own key: it has the focus itself, or it is active and no control has it.
    const QWidget* focus = QApplication::focusWidget();
    const bool own = focus == this || (!focus && isActiveWindow());
    if (own && FormKeyDown(event))
        return;
    // Only the controls that carry the key handler close the window with Esc.
    event->ignore();
}
