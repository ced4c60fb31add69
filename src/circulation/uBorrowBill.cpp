/*
 * The circulation desk shared by books and periodicals. TBorrowDesk takes an item kind, sets the
 * object name, title and help topic from it and, for periodicals, takes renewal away; everything
 * else comes from TMDIBase. Its overrides supply the mode captions, the item pickers of the kind,
 * and the reservation lists opened for the last save's returned codes or for the typed reader.
 * TFrmBorrowBill is that desk with the book kind.
 */
#include "uBorrowBill.h"

#include "uBookDest.h"
#include "uFindBook.h"
#include "uFindBorrMagz.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

TFrmBorrowBill::TFrmBorrowBill(QWidget* parent) : TBorrowDesk(TItemKind::Book(), parent)
{
}

TBorrowDesk::TBorrowDesk(const TItemKind& kind, QWidget* parent) : TMDIBase(kind, parent)
{
    // The periodical desk hides the Rb2 choice and disables AtRenew, so no renewal can be started
    // from it.
    if (kind.periodical) {
        setObjectName(QStringLiteral("FrmBorrowBill1"));
        setWindowTitle(QStringLiteral("借还期刊"));
        HelpTopic = THelpTopic::MagzDesk;
        LbBCode->setText(QStringLiteral("期刊编号 (条形码):"));
        Rb2->hide();
        AtRenew->setEnabled(false);
    } else {
        setObjectName(QStringLiteral("FrmBorrowBill"));
        setWindowTitle(QStringLiteral("借还图书"));
        HelpTopic = THelpTopic::BookDesk;
    }
}

void TBorrowDesk::InitForm()
{
    TMDIBase::InitForm();
    // The desk opens in borrow mode; a show after a mode change keeps the mode.
    if (!m_shown) {
        m_shown = true;
        SetMode(TDeskMode::Borrow);
        BtSave->setText(QStringLiteral("确定借书(F2/Enter)"));
    }
}

void TBorrowDesk::ShowModeTexts()
{
    // The captions follow the rules' current mode, not the requested one. When setMode keeps the
    // old mode instead of switching to renewal, the captions keep matching it.
    switch (rules().mode()) {
    case TDeskMode::Borrow:
        Label6->setText(QStringLiteral("本次借书:"));
        BtSave->setText(QStringLiteral("确定借书(F2/ENTER)"));
        DBGrid1->setToolTip(QStringLiteral("双击记录,修改还书日!"));
        break;
    case TDeskMode::Renew:
        Label6->setText(QStringLiteral("本次续借:"));
        BtSave->setText(QStringLiteral("确定续借(F2/ENTER)"));
        DBGrid1->setToolTip(QStringLiteral("双击记录,续借此书!"));
        break;
    case TDeskMode::Return:
        Label6->setText(QStringLiteral("本次还书:"));
        BtSave->setText(QStringLiteral("确定还书(F2/ENTER)"));
        DBGrid1->setToolTip(QStringLiteral("双击记录,归还此书!"));
        break;
    }
}

QString TBorrowDesk::PickItem(const QString& preset)
{
    // Each picker is a local modal dialog. RunPicker presets it with the given text and returns
    // the chosen code.
    if (rules().kind().periodical) {
        TFrmFindMagz picker(this);
        return RunPicker(picker, preset);
    }
    TFrmFindBook picker(this);
    return RunPicker(picker, preset);
}

QString TBorrowDesk::PickOnLoanItem(const QString& preset)
{
    // These pickers list items out on loan rather than the whole catalogue.
    if (rules().kind().periodical) {
        TFrmFindBorrMagz picker(this);
        return RunPicker(picker, preset);
    }
    TFrmFindBorrBook picker(this);
    return RunPicker(picker, preset);
}

void TBorrowDesk::ShowReturnedReservations()
{
    // Builds one placeholder per returned code and binds the codes in the same order, so no code
    // text enters the SQL. For example, three codes give "a.Code IN (?,?,?)".
    QStringList marks;
    QVariantList codes;
    for (const QString& c : rules().lastReturnedCodes()) {
        marks << QStringLiteral("?");
        codes << c;
    }
    ShowReservations(rules().kind().periodical, TSqlCondition(QStringLiteral("a.Code IN (%1)").arg(marks.join(u',')), codes), this);
}

void TBorrowDesk::SbtDestClick()
{
    // An empty reader box passes a default TSqlCondition instead of a reader filter. A typed code
    // is trimmed and bound as a parameter.
    const QString reader = EditRCode->text().trimmed();
    ShowReservations(rules().kind().periodical,
                     reader.isEmpty() ? TSqlCondition() : TSqlCondition(QStringLiteral("a.Rcode = ?"), {reader}), this);
}
