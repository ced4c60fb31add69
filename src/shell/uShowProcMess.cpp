#include "uShowProcMess.h"

#include "uBaseD.h"
#include "uVXColors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

TFrmShowProcMess::TFrmShowProcMess(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmShowProcMess"));
    ApplyFormLook(this);
    SetWindowColour(this, clSkyBlue);
    Lb = new QLabel(this);
    Lb->setObjectName(QStringLiteral("Lb"));
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setRange(0, 100);
    PB->setMinimumWidth(320);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(16, 16, 16, 16);
    main->addWidget(Lb);
    main->addWidget(PB);
}

void TFrmShowProcMess::SetProgress(const QString& text, int percent)
{
    Lb->setText(text);
    PB->setValue(percent);
    // The box is shown just before a step that holds the event loop: the window system's events
    // are taken now, so it is on the screen and painted before the step starts, not blank until
    // it ends. A box just shown is on the screen once the window system has mapped it, a moment
    // later: the first step waits for that, a second at most. The operator's input waits for
    // the steps.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!m_onScreen && isVisible()) {
        const QDeadlineTimer deadline(1000);
        while (windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        m_onScreen = true;
    }
    repaint();
}
