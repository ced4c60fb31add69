/*
 * Dialog that adds an operator to SystemUser or changes one, with the rules left to TOperators.
 * UserEditMode and EditedCode must be set before InitForm runs. InitForm sets the title and, for
 * an edit, loads the code, name and duty of EditedCode. BtOkClick checks the column widths and
 * asks for confirmation. It then passes the five boxes to TOperators::Add or Edit and focuses the
 * box a refusal names. On success UserCode holds the trimmed code and an edit is reported to the
 * session. Cancel clears UserCode so the caller can tell that nothing was saved.
 */
#include "useradd.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uMessages.h"
#include "uOperators.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The operator left the box; a window that closes or loses the activation did not.
bool movedByOperator(Qt::FocusReason reason)
{
    // Tab, back-tab, mouse and other moves count. Focus lost to window activation, pop-ups or
    // shortcuts does not, so switching to another program with mismatched passwords shows no
    // message.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
           || reason == Qt::OtherFocusReason;
}
} // namespace

TFrmUseradd::TFrmUseradd(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmUseradd"));
    HelpTopic = THelpTopic::Rights;
    EditCode = new QLineEdit(this);
    EditCode->setObjectName(QStringLiteral("EditCode"));
    Editname = new QLineEdit(this);
    Editname->setObjectName(QStringLiteral("Editname"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The duty list ends with kSuperUserDuty. InitForm disables the box for an operator whose
    // stored duty is that one, so it cannot be changed from here.
    ComboBox1->addItems({QStringLiteral("操作员"), QStringLiteral("管理员"), kSuperUserDuty});
    Editpassword = new QLineEdit(this);
    Editpassword->setObjectName(QStringLiteral("Editpassword"));
    EditPassword1 = new QLineEdit(this);
    EditPassword1->setObjectName(QStringLiteral("EditPassword1"));
    // Both password boxes mask what is typed. InitForm empties them each time.
    for (QLineEdit* e : {Editpassword, EditPassword1}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    auto* grid = new QGridLayout;
    const QString labels[] = {QStringLiteral("用户代码："), QStringLiteral("用户名称："), QStringLiteral("职    务："),
                              QStringLiteral("密    码："), QStringLiteral("密码确认：")};
    QWidget* boxes[] = {EditCode, Editname, ComboBox1, Editpassword, EditPassword1};
    // labels[i] and boxes[i] share row i, so the two arrays must stay in the same order. The event
    // filter lets FormEventFilter turn Enter into moving to the next box.
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(boxes[i], i, 1);
        boxes[i]->setMinimumWidth(180);
        boxes[i]->installEventFilter(this);
    }
    QHBoxLayout* buttons = NewOkCancelRow(&BtOk, &BtCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    ConnectGuarded(BtOk, &QPushButton::clicked, &TFrmUseradd::BtOkClick);
    // Clearing UserCode before closing marks the dialog as not saved, even if an earlier OK had
    // set it.
    ConnectGuarded(BtCancel, &QPushButton::clicked, [this] {
        UserCode.clear();
        close();
    });
}

void TFrmUseradd::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clFormCream);
    // UserEditMode 0 means add. Any other value takes the edit path below.
    setWindowTitle(UserEditMode == 0 ? QStringLiteral("用户新增") : QStringLiteral("用户修改"));
    Editpassword->clear();
    EditPassword1->clear();
    // Adding starts with empty password boxes and focus on the code. The other boxes keep whatever
    // they held.
    if (UserEditMode == 0) {
        EditCode->setFocus();
        return;
    }
    // A password is never shown: the boxes stay empty and keep the stored one unless typed.
    auto q = Db().exec(QStringLiteral("SELECT UseCode, UseName, Duty FROM SystemUser WHERE UseCode = ?"),
                            {EditedCode});
    if (q.next()) {
        EditCode->setText(q.value(0).toString());
        Editname->setText(q.value(1).toString());
        const QString duty = q.value(2).toString();
        // A stored duty that is not one of the three items is passed to setEditText instead of
        // being selected.
        const int i = ComboBox1->findText(duty);
        if (i >= 0)
            ComboBox1->setCurrentIndex(i);
        else
            ComboBox1->setEditText(duty);
        ComboBox1->setEnabled(duty != kSuperUserDuty);
        // The seed administrator's code box is disabled, so its code cannot be renamed from here.
        EditCode->setEnabled(q.value(0).toString() != TSeedData::AdminCode());
    }
    Editname->setFocus();
}

// Pairs the code, name and duty boxes with their SystemUser columns. The password boxes are not
// listed.
QList<TFrmBaseD::TColumnBox> TFrmUseradd::ColumnBoxes() const
{
    const QString table = QStringLiteral("SystemUser");
    return {{EditCode, table, QStringLiteral("UseCode")},
            {Editname, table, QStringLiteral("UseName")},
            {ComboBox1, table, QStringLiteral("Duty")}};
}

void TFrmUseradd::BtOkClick()
{
    // A text its column cannot take is refused before the question, so that a 是 is not asked
    // for a save that cannot be made.
    if (!CheckColumnWidths() || !QueryYesNo(QStringLiteral("是否确定完成!"), QStringLiteral("提示！")))
        return;
    // The raw box texts go to TOperators, including both password entries for its comparison. Only
    // UserCode is trimmed here.
    const TOperatorInput input{EditCode->text(), Editname->text(), ComboBox1->currentText(), Editpassword->text(),
                               EditPassword1->text()};
    TOperators ops(Db());
    // Edit gets EditedCode, the operator's old code, because the code box may now hold a new one.
    const TOperatorRefusal r = UserEditMode == 0 ? ops.Add(input) : ops.Edit(EditedCode, input);
    if (r.refused()) {
        ShowInfo(r.message);
        // Only Code and Password move the focus. Any other refusal leaves focus where it was.
        if (r.focus == TOperatorRefusal::Code)
            EditCode->setFocus();
        else if (r.focus == TOperatorRefusal::Password)
            Editpassword->setFocus();
        return;
    }
    UserCode = input.code.trimmed();
    if (UserEditMode != 0)
        AppSession().operatorChanged(EditedCode, UserCode, input.name.trimmed());
    accept();
}

bool TFrmUseradd::FormEventFilter(QObject* watched, QEvent* event)
{
    // Enter moves through the boxes in order. From the confirmation box it moves to OK without
    // pressing it, and the key is consumed.
    if (IsEnterPress(event)) {
        if (watched == EditPassword1)
            BtOk->setFocus();
        else
            focusNextChild();
        return true;
    }
    // Mismatched passwords are reported only when the dialog is visible, the operator moved the
    // focus, and the new focus is not Cancel. Leaving to cancel stays quiet. The event still goes
    // on to the base filter.
    if (event->type() == QEvent::FocusOut && watched == EditPassword1 && isVisible()
        && movedByOperator(static_cast<QFocusEvent*>(event)->reason())
        && EditPassword1->text() != Editpassword->text() && focusWidget() != BtCancel)
        ShowInfo(QStringLiteral("用户密码不一致，请重新输入"));
    return TFrmBaseD::FormEventFilter(watched, event);
}
