/*
 * Runs the data upgrade from an old database file and hosts the window that starts it.
 * ChooseOldDatabase gets a file name through the message seam. RunDataUpgrade confirms with the
 * operator, opens the old database, runs UpgradeDatabase under a wait cursor while an optional
 * progress bar follows the tables, lists the rows that were refused, and ends the program when the
 * ending is Terminate. TFrmUpData holds a path box, a picker button and a progress bar. Its
 * upgrade button calls RunDataUpgrade with the Terminate ending and accepts the window only when
 * that call returns true.
 */
#include "uUpData.h"

#include "uDMData.h"
#include "uMessages.h"
#include "uMsgSeam.h"
#include "uOldDatabase.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

QString ChooseOldDatabase(const QString& current)
{
    // An import-kind request, preset with the current path so the dialog can start from it. The
    // caller gets an empty result on cancel.
    TFileRequest request(TFileKind::Import);
    request.caption = QStringLiteral("选择原数据库");
    request.fileName = current;
    request.filter = QStringLiteral("原数据库 (*.dat *.mdb);;所有文件 (*)");
    return MsgSeam().openFileName(request);
}

bool RunDataUpgrade(const QString& path, TUpgradeEnding ending, QProgressBar* progress)
{
    // Declining the question returns false before any file is opened, so the window stays open
    // with its path.
    if (!QueryOkCancel(QStringLiteral("是否要升级。"), QStringLiteral("询问")))
        return false;
    QString why;
    // A null result means the file could not be opened as an old database. The operator is then
    // pointed back to the path box, and nothing has been touched.
    std::unique_ptr<TOldDatabase> old = OpenOldDatabase(path, &why);
    if (!old) {
        ShowPlain(QStringLiteral("请设置右边的原账套数据库"));
        return false;
    }
    // `progress` may be null, and every use of it below checks for that, including the callback.
    if (progress) {
        progress->setValue(0);
        progress->show();
    }
    TUpgradeReport report;
    {
        // The cursor is restored by TRestore's destructor, so it comes back on every way out of
        // the block, including an exception thrown by UpgradeDatabase.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct TRestore {
            ~TRestore() { QApplication::restoreOverrideCursor(); }
        } restore;
        // The ending picks what UpgradeDatabase skips: Terminate passes TUpgradeSkips::DataUpgrade
        // and Stay passes TUpgradeSkips::Parameters. The callback reports tables done out of the
        // total.
        report = UpgradeDatabase(Db(), *old, ending == TUpgradeEnding::Terminate ? TUpgradeSkips::DataUpgrade
                                                                                 : TUpgradeSkips::Parameters,
                                 [progress](int done, int total) {
                                     if (!progress)
                                         return;
                                     // The maximum is kept at 1 or more. A QProgressBar with
                                     // maximum 0 shows a busy bar, so an upgrade of zero tables
                                     // gets range 0..1 with value 0 instead.
                                     progress->setMaximum(qMax(total, 1));
                                     progress->setValue(done);
                                 });
    }
    if (!report.refused.isEmpty()) {
        // At most 20 refused rows are listed. With 35 refused, the box shows the first 20 followed
        // by one line giving the total of 35.
        constexpr int kShown = 20;
        QStringList lines = report.refused.mid(0, kShown);
        if (report.refused.size() > kShown)
            lines << QStringLiteral("……（共 %1 行）").arg(report.refused.size());
        ShowInfo(QStringLiteral("以下数据行不符合本系统的要求，未能升级：\n") + lines.join(u'\n'));
    }
    // Only the Terminate ending hides the bar and ends the program. Stay returns true quietly
    // after any list of refused rows.
    if (ending == TUpgradeEnding::Terminate) {
        if (progress)
            progress->hide();
        ShowPlain(QStringLiteral("升级成功,请重新进入系统！"));
        TerminateApplication();
    }
    return true;
}

TFrmUpData::TFrmUpData(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmUpData"));
    HelpTopic = THelpTopic::Backup;
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    EdtPath = new QLineEdit(panel);
    EdtPath->setObjectName(QStringLiteral("EdtPath"));
    EdtPath->setMinimumWidth(320);
    // The form filters the path box's events so that FormEventFilter can turn "+" and F5 into the
    // picker.
    EdtPath->installEventFilter(this);
    SpeedButton2 = NewToolButton(panel, "SpeedButton2", QStringLiteral("..."),
                                 QStringLiteral("点击按钮或按+/F5键选择设定数据"));
    Pb1 = new QProgressBar(panel);
    Pb1->setObjectName(QStringLiteral("Pb1"));
    Pb1->setValue(0);
    auto* path = new QHBoxLayout;
    path->addWidget(EdtPath);
    path->addWidget(SpeedButton2);
    auto* inner = new QVBoxLayout(panel);
    inner->addWidget(new QLabel(QStringLiteral("请输入要升级的原数据库路径:"), panel));
    inner->addLayout(path);
    inner->addWidget(new QLabel(QStringLiteral("注意:请先选择要升级的旧数据,然后点击数据升级!"), panel));
    inner->addWidget(Pb1);
    BtUpgrade = new QPushButton(QStringLiteral("数据升级"), this);
    BtUpgrade->setObjectName(QStringLiteral("BtUpgrade"));
    BtExit = new QPushButton(QStringLiteral("退出"), this);
    BtExit->setObjectName(QStringLiteral("BtExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtUpgrade);
    buttons->addWidget(BtExit);
    auto* main = new QVBoxLayout(this);
    main->addWidget(panel);
    main->addLayout(buttons);
    // The window takes exactly the size its layout asks for and cannot be resized.
    main->setSizeConstraint(QLayout::SetFixedSize);
    setCancelButton(BtExit);

    // A cancelled dialog returns empty, and the typed path is kept.
    ConnectGuarded(SpeedButton2, &QToolButton::clicked, [this] {
        const QString chosen = ChooseOldDatabase(EdtPath->text());
        if (!chosen.isEmpty())
            EdtPath->setText(chosen);
    });
    // accept() only follows a true result. A declined question or a file that fails to open leaves
    // the window as it was.
    ConnectGuarded(BtUpgrade, &QPushButton::clicked, [this] {
        if (RunDataUpgrade(EdtPath->text(), TUpgradeEnding::Terminate, Pb1))
            accept();
    });
    ConnectGuarded(BtExit, &QPushButton::clicked, [this] { close(); });
}

void TFrmUpData::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("升级数据"));
    SetWindowColour(this, clFormCream);
    SetWindowColour(findChild<QFrame*>(QStringLiteral("Panel1")), clFormCream);
}

bool TFrmUpData::FormEventFilter(QObject* watched, QEvent* event)
{
    // "+" and F5 open the picker from the path box, as its hint says.
    if (watched == EdtPath && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F5 must come without modifiers, through IsPlainKey. "+" is matched by the typed text, so
        // any key that produces "+" counts. Returning true stops the character from reaching the
        // path box.
        if (IsPlainKey(key, Qt::Key_F5) || key->text() == u"+") {
            SpeedButton2->click();
            return true;
        }
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}
