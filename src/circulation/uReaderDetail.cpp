/*
 * Shows one reader's card in a modal dialog of read-only boxes. The constructor builds the boxes
 * and lays them out as a form. LoadReader fills them from the Readerinfo row with the given code,
 * and folds the three phone columns into one text block. The send button opens a mailto link for
 * the address shown. ShowReaderDetail ties these together: it trims the code, builds the dialog,
 * loads the reader and runs the dialog modally.
 */
#include "uReaderDetail.h"

#include "uDMData.h"
#include "uMsgSeam.h"
#include "uVXColors.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Each widget gets an object name and is a child of the dialog, so it is deleted with the dialog.
// The single-line boxes come from NewReadOnlyBox, and the two memos are made read-only here by
// hand.
TFrmReaderDetail::TFrmReaderDetail(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmReaderDetail"));
    EditCode = NewReadOnlyBox("EditCode");
    EditName = NewReadOnlyBox("EditName");
    EditMail = NewReadOnlyBox("EditMail");
    EditDept = NewReadOnlyBox("EditDept");
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("发信"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFixedHeight(64);
    MemoAddr = new QPlainTextEdit(this);
    MemoAddr->setReadOnly(true);
    MemoAddr->setFixedHeight(48);
    BitBtn1 = new QPushButton(QStringLiteral("关闭"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    AttachKeyHandler(Memo1);
    AttachKeyHandler(MemoAddr);

    // The mail box and its send button share one form row, with the button to the right of the
    // address.
    auto* mail = new QHBoxLayout;
    mail->addWidget(EditMail);
    mail->addWidget(SpeedButton1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("读者编号:"), EditCode);
    form->addRow(QStringLiteral("读者名称:"), EditName);
    form->addRow(QStringLiteral("E_Mail:"), mail);
    form->addRow(QStringLiteral("电话:"), Memo1);
    form->addRow(QStringLiteral("地址:"), MemoAddr);
    form->addRow(QStringLiteral("部  门:"), EditDept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Close only accepts the dialog, because nothing on the card can be changed. The send button
    // goes through ConnectGuarded like the form's other handlers.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmReaderDetail::SpeedButton1Click);
    setCancelButton(BitBtn1);
}

void TFrmReaderDetail::InitForm()
{
    TFrmBaseD::InitForm();
    setWindowTitle(QStringLiteral("读者信息"));
    setStyleSheet(QStringLiteral("TFrmReaderDetail { background: %1; }").arg(clFormCream.name()));
}

// The columns are read by position, so the SELECT list must keep the order that indexes 0 to 7
// below rely on. Only the first matching row is used. When no row matches, false is returned and
// the boxes keep what they held.
bool TFrmReaderDetail::LoadReader(const QString& code)
{
    auto q = Db().exec(QStringLiteral("SELECT Code, Name, E_mail, TelDay, TelNight, HandTel, Addr, Department "
                                           "FROM Readerinfo WHERE Code = ?"),
                            {code});
    if (!q.next())
        return false;
    EditCode->setText(q.value(0).toString());
    EditName->setText(q.value(1).toString());
    EditMail->setText(q.value(2).toString());
    // Each phone gets its own labelled line. For example, a day number, an empty night number and
    // a mobile number give three lines, the second with only its label.
    Memo1->setPlainText(QStringLiteral("电话(日):%1\n电话(夜):%2\n手机:%3")
                            .arg(q.value(3).toString(), q.value(4).toString(), q.value(5).toString()));
    MemoAddr->setPlainText(q.value(6).toString());
    EditDept->setText(q.value(7).toString());
    return true;
}

void TFrmReaderDetail::SpeedButton1Click()
{
    // An address made only of spaces counts as empty and sends nothing.
    const QString address = EditMail->text().trimmed();
    if (address.isEmpty())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The trimmed address becomes the path of the URL, so the link reads mailto: followed by the
    // address.
    url.setPath(address);
    MsgSeam().openUrl(url);
}

void ShowReaderDetail(const QString& readerCode, QWidget* parent)
{
    // A blank or all-space code opens nothing. The trimmed code is the one looked up.
    if (readerCode.trimmed().isEmpty())
        return;
    TFrmReaderDetail dlg(parent);
    dlg.LoadReader(readerCode.trimmed());
    dlg.exec();
}
