#include "uPublic.h"

#include "uMsgSeam.h"

QString AppTitle;
QString OperatorCode;
QString OperatorName;
QString LoginPassword;
QDate BusinessDate;
QString CorpName;
TMoney BookFinePerDay;
TMoney MagzFinePerDay;
bool FineEnabled = false;
bool OverdueWarning = false;
bool RepeatBorrowWarning = false;
int NewBookDays = 30;

namespace {
QString titleOrDefault()
{
    return AppTitle.isEmpty() ? kAppTitle : AppTitle;
}
} // namespace

void ShowInfo(const QString& message)
{
    MsgBox(message, QStringLiteral("信息"), TMsgIcon::Information, mbOk, mbOk, mbOk);
}

bool ConfirmExitUnsaved()
{
    return MsgBox(QStringLiteral("数据未存盘，是否退出？"), QStringLiteral("提示！"), TMsgIcon::Question,
                  mbYes | mbNo, mbNo, mbNo) == mbYes;
}

void ShowError(const QString& message)
{
    MsgBox(message, titleOrDefault(), TMsgIcon::Error, mbOk, mbOk, mbOk);
}

void ShowPlain(const QString& message)
{
    MsgBox(message, titleOrDefault(), TMsgIcon::None, mbOk, mbOk, mbOk);
}

bool QueryYesNo(const QString& message, const QString& caption, bool defaultYes)
{
    return MsgBox(message, caption, TMsgIcon::Question, mbYes | mbNo, defaultYes ? mbYes : mbNo, mbNo) == mbYes;
}

bool QueryOkCancel(const QString& message, const QString& caption)
{
    return MsgBox(message, caption, TMsgIcon::Question, mbOk | mbCancel, mbOk, mbCancel) == mbOk;
}
