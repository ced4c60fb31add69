/*
 * Runs the MARC import dialog. The tool button fills the path box from a file chooser. The confirm
 * button checks the path, then imports it with the computer's date under a wait cursor, while the
 * busy label counts the records read. A read error is reported and leaves the dialog open;
 * otherwise the summary is shown and the dialog is accepted. An EDbError leaves BtConfirmClick
 * before accept, with the label already put back.
 */
#include "uMarcIn.h"

#include "uDMData.h"
#include "uMarcImport.h"
#include "uMessages.h"
#include "uMsgSeam.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFrmMarcIn::TFrmMarcIn(QWidget* parent) : TFrmBaseD(parent)
{
    setObjectName(QStringLiteral("FrmMarcIn"));
    setWindowTitle(QStringLiteral("从Marc数据导入"));
    HelpTopic = THelpTopic::BookPre;
    SetWindowColour(this, clFormCream);

    auto* label = new QLabel(QStringLiteral("选择Marc文件:"), this);
    EditFile = new QLineEdit(this);
    EditFile->setObjectName(QStringLiteral("EditFile"));
    EditFile->setMinimumWidth(300);
    AttachKeyHandler(EditFile);
    SbtFile = NewToolButton(this, "SbtFile", QStringLiteral("..."), QStringLiteral("选择Marc文件"));
    Label1 = new QLabel(QStringLiteral("正在导入数据,请稍后..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setVisible(false);

    BtConfirm = new QPushButton(QStringLiteral("确定(&C)"), this);
    BtConfirm->setObjectName(QStringLiteral("BtConfirm"));
    BtCancel = new QPushButton(QStringLiteral("取消(&E)"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    setCancelButton(BtCancel);

    auto* file = new QHBoxLayout;
    file->addWidget(label);
    file->addWidget(EditFile, 1);
    file->addWidget(SbtFile);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1);
    buttons->addStretch(1);
    buttons->addWidget(BtConfirm);
    buttons->addWidget(BtCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(file);
    main->addSpacing(8);
    main->addLayout(buttons);
    // With SetFixedSize the dialog takes its layout's size hint and cannot be resized.
    main->setSizeConstraint(QLayout::SetFixedSize);

    ConnectGuarded(SbtFile, &QToolButton::clicked, &TFrmMarcIn::SbtFileClick);
    ConnectGuarded(BtConfirm, &QPushButton::clicked, &TFrmMarcIn::BtConfirmClick);
    ConnectGuarded(BtCancel, &QPushButton::clicked, [this] { close(); });
}

void TFrmMarcIn::SbtFileClick()
{
    TFileRequest request(TFileKind::Import);
    request.caption = QStringLiteral("选择Marc文件");
    // The chooser starts from the typed path with forward slashes. The chosen name is shown back
    // with native separators, and an empty name leaves the box as it was.
    request.fileName = QDir::fromNativeSeparators(EditFile->text().trimmed());
    request.filter = QStringLiteral("Marc 文件 (*.iso *.mrc *.marc *.txt);;所有文件 (*)");
    const QString name = MsgSeam().openFileName(request);
    if (!name.isEmpty())
        EditFile->setText(QDir::toNativeSeparators(name));
}

void TFrmMarcIn::BtConfirmClick()
{
    const QString path = EditFile->text().trimmed();
    // A path that is empty, or that is not a regular file (a directory or nothing at all), is
    // stopped here with focus returned to the box.
    if (path.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择Marc文件!"));
        EditFile->setFocus();
        return;
    }
    if (!QFileInfo(path).isFile()) {
        ShowInfo(QStringLiteral("找不到文件:") + path);
        EditFile->setFocus();
        return;
    }
    // The busy text is saved first. Each progress update then starts from the original text
    // instead of growing, and TRestore can put it back.
    const QString busy = Label1->text();
    Label1->setVisible(true);
    // repaint draws the label at once, because ImportFile runs to the end before the event loop
    // gets control again.
    Label1->repaint();
    TMarcImportResult result;
    {
        TWaitCursor wait;
        // The label as it was, whatever the import ends in.
        struct TRestore {
            QLabel* label;
            QString text;
            ~TRestore()
            {
                label->setText(text);
                label->setVisible(false);
            }
        } restore{Label1, busy};
        // Only the label is repainted while the file is read: the dialog takes no input meanwhile.
        result = TMarcImport::ImportFile(Db(), path, ComputerDate(), [this, &busy](int count) {
            Label1->setText(busy + QStringLiteral("  %1").arg(count));
            Label1->repaint();
        });
    }
    // A read error means nothing was written, and the dialog stays open for another path.
    if (!result.readError.isEmpty()) {
        ShowInfo(QStringLiteral("不能读取文件:") + path + u'\n' + result.readError);
        return;
    }
    ShowInfo(TMarcImport::Summary(result));
    accept();
}
