#pragma once

// Helpers of window tests.
//
// TModalScript drives modal windows that a routine under test opens with exec(): each step waits for the
// next modal window of its class and acts on it. A window still open when the script has run
// out (or after the deadline) is closed, so a wrong step fails the test instead of hanging it.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

// Shows a window and makes it the active one, so focus and keys behave as an operator sees them.
inline void ShowActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    (void)QTest::qWaitForWindowActive(&w);
}

// Makes a shown window the active one again (after a dialog, say) and waits until the application
// has taken it as such: the offscreen platform hands activations over as queued events, and
// qWaitForWindowActive may see a window as active before they are delivered, so a click right
// after it could still go to a window the operator left.
inline bool MakeActive(QWidget* w)
{
    QWidget* window = w->window();
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// A mouse move with no button held, delivered straight to the widget. QTest::mouseMove moves the
// platform cursor instead, which on the offscreen platform activates the window under it: wrong
// for windows that must never take the focus (the candidate pad).
inline void Hover(QWidget* widget, const QPoint& pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class TModalScript {
public:
    explicit TModalScript(int deadlineMs = 10000)
        : m_deadlineMs(deadlineMs)
    {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // Acts on the next modal window that inherits `className`.
    TModalScript& then(const char* className, std::function<void(QWidget*)> action)
    {
        m_steps.push_back({className, std::move(action)});
        return *this;
    }
    template <class T>
    TModalScript& then(std::function<void(T*)> action)
    {
        return then(T::staticMetaObject.className(), [action](QWidget* w) { action(static_cast<T*>(w)); });
    }

    bool finished() const { return m_steps.empty(); }
    // A modal window had to be closed by the script.
    bool forcedClose() const { return m_forced; }

private:
    struct Step {
        const char* className;
        std::function<void(QWidget*)> action;
    };

    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (!m_steps.empty() && w->inherits(m_steps.front().className)) {
            const Step step = m_steps.front();
            m_steps.pop_front();
            m_acted = w;
            step.action(w);
            return;
        }
        // The window just acted on may close a moment later (a close the form posts to itself):
        // only a window no step expected is closed at once.
        if ((m_steps.empty() && w != m_acted) || m_clock.elapsed() > m_deadlineMs) {
            if (auto* dlg = qobject_cast<QDialog*>(w)) {
                m_forced = true;
                dlg->QDialog::done(QDialog::Rejected);
            }
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_deadlineMs;
    std::deque<Step> m_steps;
    QPointer<QWidget> m_acted;
    bool m_forced = false;
};
