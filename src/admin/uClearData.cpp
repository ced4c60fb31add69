/*
 * Lets the operator clear data in one of three scopes: all data including master records, all
 * loans, or returned loans between two dates, after a red reminder to back up first. The
 * constructor lays out the radio buttons, the two date boxes and a progress bar that stays hidden.
 * InitForm fills both dates from the session's business date. BtOkClick turns the checked button
 * into a TClearScope and runs ClearData with a callback that moves the bar. It then reports the
 * outcome whether the clearing finished or failed.
 */
#include "uClearData.h"

#include "uAppSession.h"
#include "uClearRules.h"
#include "uDMData.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Builds a date box with a calendar popup that shows and reads its date in kDateFormat.
QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(kDateFormat);
    return d;
}
} // namespace

TFrmClearData::TFrmClearData(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmClearData"));
    HelpTopic = THelpTopic::Backup;
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* note = new QLabel(QStringLiteral("注意：  清理数据前请先备份数据。"), Panel1);
    note->setStyleSheet(QStringLiteral("color: red"));
    RbAll = new QRadioButton(QStringLiteral("清理全部数据资料(包括基础资料和借还数据)"), Panel1);
    RbAll->setObjectName(QStringLiteral("RbAll"));
    RbLoans = new QRadioButton(QStringLiteral("清理全部业务数据(仅借还数据)"), Panel1);
    RbLoans->setObjectName(QStringLiteral("RbLoans"));
    RbPeriod = new QRadioButton(QStringLiteral("清理指定日期段的还书数据"), Panel1);
    RbPeriod->setObjectName(QStringLiteral("RbPeriod"));
    // The dated scope is checked at first; the two wider scopes must be picked by hand.
    RbPeriod->setChecked(true);
    DateFrom = dateBox(Panel1, "DateFrom");
    DateTo = dateBox(Panel1, "DateTo");
    auto* dates = new QHBoxLayout;
    dates->addSpacing(20);
    dates->addWidget(new QLabel(QStringLiteral("还书日期 从："), Panel1));
    dates->addWidget(DateFrom);
    dates->addWidget(new QLabel(QStringLiteral("到："), Panel1));
    dates->addWidget(DateTo);
    dates->addStretch();
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    // The bar stays hidden until BtOkClick starts a clearing; because the main layout fixes the
    // window to its contents, the window grows to fit the bar when it appears.
    ProgressBar1->hide();
    auto* inner = new QVBoxLayout(Panel1);
    inner->addWidget(note);
    inner->addWidget(RbAll);
    inner->addWidget(RbLoans);
    inner->addWidget(RbPeriod);
    inner->addLayout(dates);
    inner->addWidget(ProgressBar1);
    QHBoxLayout* buttons = NewOkCancelRow(&BtOk, &BtCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(Panel1);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    ConnectGuarded(BtOk, &QPushButton::clicked, &TFrmClearData::BtOkClick);
    ConnectGuarded(BtCancel, &QPushButton::clicked, [this] { close(); });
}

void TFrmClearData::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("清理数据"));
    SetWindowColour(this, clFormCream);
    SetWindowColour(Panel1, clFormCream);
    DateTo->setDate(DefaultClearTo(AppSession().businessDate));
    DateFrom->setDate(DefaultClearFrom(AppSession().businessDate));
}

void TFrmClearData::BtOkClick()
{
    // RbAll takes precedence over RbLoans, and anything else means the date range; the two dates
    // are passed whatever the scope.
    const TClearScope scope = RbAll->isChecked()     ? TClearScope::All
                              : RbLoans->isChecked() ? TClearScope::Loans
                                                     : TClearScope::Period;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    TClearOutcome done;
    try {
        // The callback receives a value in the bar's 0 to 100 range. Processing pending events
        // without user input repaints the bar while clicks and keys wait, so nothing in the dialog
        // can be pressed during the clearing.
        ClearData(Db(), scope, DateFrom->date(), DateTo->date(),
                  [this](int p) {
                      ProgressBar1->setValue(p);
                      // (A year's loans take a while: the bar moves meanwhile.)
                      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                  },
                  &done);
    } catch (const EDbError&) {
        // On a database error the dialog stays open with the bar hidden again. `done`, as
        // ClearData left it, still goes into the message, and the true argument marks the run as
        // failed.
        QApplication::restoreOverrideCursor();
        ProgressBar1->hide();
        ShowInfo(ClearedMessage(scope, done, true));
        return;
    }
    ShowInfo(ClearedMessage(scope, done, false));
    QApplication::restoreOverrideCursor();
    accept();
}
