/*
 * Thin wrappers that hand MsgBox a text, caption, icon, button set and two button choices, and
 * turn its answer into a bool where the box asks something. SayDecision sends a rule's decision to
 * the information box, or to one of the two question forms, and maps the answer onto the
 * decision's own onYes or onNo value.
 */
#include "uMessages.h"

#include "uMsgSeam.h"
#include "uPublic.h"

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
    MsgBox(message, kAppTitle, TMsgIcon::Error, mbOk, mbOk, mbOk);
}

void ShowPlain(const QString& message)
{
    MsgBox(message, kAppTitle, TMsgIcon::None, mbOk, mbOk, mbOk);
}

bool QueryYesNo(const QString& message, const QString& caption, bool defaultYes)
{
    // The last MsgBox argument stays mbNo whatever defaultYes is. Only an answer equal to mbYes
    // yields true.
    return MsgBox(message, caption, TMsgIcon::Question, mbYes | mbNo, defaultYes ? mbYes : mbNo, mbNo) == mbYes;
}

bool QueryOkCancel(const QString& message, const QString& caption, bool defaultOk)
{
    return MsgBox(message, caption, TMsgIcon::Question, mbOk | mbCancel, defaultOk ? mbOk : mbCancel, mbCancel) == mbOk;
}

void ShowSaveFailed(const std::exception& error)
{
    ShowInfo(SaveFailedMessage(error));
}

unsigned SayDecision(const TDecision& decision)
{
    switch (decision.kind) {
    case TDecision::None:
        return 0;
    case TDecision::Notice:
    case TDecision::Warning:
    case TDecision::Refusal:
        ShowInfo(decision.text);
        return 0;
    case TDecision::Question:
        break;
    }
    // Only a Question gets here. okCancel picks the button pair, a true from either query counts
    // as yes, and onYes or onNo is returned as the decision gives it.
    const bool yes = decision.okCancel ? QueryOkCancel(decision.text, decision.caption, decision.defaultYes)
                                       : QueryYesNo(decision.text, decision.caption, decision.defaultYes);
    return yes ? decision.onYes : decision.onNo;
}
