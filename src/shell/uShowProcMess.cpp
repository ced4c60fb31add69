#include "uShowProcMess.h"

#include "uBaseD.h"
#include "uVXColors.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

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
    repaint();
}
