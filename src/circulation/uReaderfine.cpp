/*
 * Collects overdue fines for one reader at a time, for books or for periodicals. TFineRules holds
 * all the state: the loaded reader, the unpaid loans, the chosen loan, the waived days and the
 * totals. The window only passes actions to it and redraws. The operator types a code and presses
 * Enter (or picks a reader with F5 or the button), chooses a loan by double-click or Enter in the
 * list, may enter days to waive, and then saves to collect. TFineListModel reads the rules' loan
 * list directly and is reset after each change; ShowState and ShowChoice copy the rules' values
 * into the boxes.
 */
#include "uReaderfine.h"

#include "uAbort.h"
#include "uAppSession.h"
#include "uDMData.h"
#include "uFindReader.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uVXColors.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString moneyText(TMoney m)
{
    // Amounts always show two decimal places.
    return m.toString(2);
}

// A daily rate keeps the places it was set with beyond the two of an amount.
QString rateText(TMoney m)
{
    // Trailing zeros are cut only while more than two places stay after the point. For example,
    // "0.0500" becomes "0.05", and "0.1250" becomes "0.125".
    QString s = m.toString(4);
    while (s.endsWith(u'0') && s.indexOf(u'.') < s.size() - 3)
        s.chop(1);
    return s;
}

} // namespace

// The reader's unpaid fines, one row per loan, with the columns of the item kind.
class TFineListModel : public QAbstractTableModel {
public:
    // Year and Number exist only for periodicals. m_columns maps each view column to one of these
    // values.
    enum TColumn { Code, Name, Year, Number, Borrowed, Returned, Days, Fund };

    // The model holds a reference to the rules, not a copy, so it always shows their current list,
    // and the rules must outlive it. Books get 6 columns and periodicals 8.
    TFineListModel(const TFineRules& rules, QObject* parent) : QAbstractTableModel(parent), m_rules(rules)
    {
        m_columns = {Code, Name};
        if (rules.kind().periodical)
            m_columns << Year << Number;
        m_columns << Borrowed << Returned << Days << Fund;
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The row count is the rules' loan count. A child index has no rows, as in any flat table.
        return parent.isValid() ? 0 : int(m_rules.loans().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_columns.size()); }

    TColumn column(int section) const { return m_columns[section]; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // A row beyond the current loan list gives no data.
        if (!index.isValid() || index.row() >= m_rules.loans().size())
            return {};
        const TFineLoan& l = m_rules.loans()[index.row()];
        const TColumn c = m_columns[index.column()];
        if (role == Qt::TextAlignmentRole)
            return int((c == Days || c == Fund ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (c) {
        case Code: return l.code;
        case Name: return l.name;
        case Year: return l.orderYear;
        case Number: return l.periodNo;
        case Borrowed: return DateText(l.borrowDate);
        case Returned: return DateText(l.returnDate);
        // A loan without days leaves the cell blank instead of showing 0.
        case Days: return l.hasDays ? QString::number(l.exceedDay) : QString();
        case Fund: return moneyText(l.exceedFund);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Vertical headers and other roles fall back to the base class.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_columns.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (m_columns[section]) {
        case Code: return m_rules.kind().periodical ? QStringLiteral("期刊编号") : QStringLiteral("图书编号");
        case Name: return QStringLiteral("名称");
        case Year: return QStringLiteral("年度");
        case Number: return QStringLiteral("期号");
        case Borrowed: return QStringLiteral("借书日期");
        case Returned: return QStringLiteral("还书日期");
        case Days: return QStringLiteral("逾期天数");
        case Fund: return QStringLiteral("罚款金额");
        }
        return {};
    }

    // The whole view is reset instead of reporting row-level changes.
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const TFineRules& m_rules;
    QList<TColumn> m_columns;
};

// The default kind is books.
TFrmReaderFine::TFrmReaderFine(QWidget* parent) : TFrmReaderFine(TItemKind::Book(), parent) {}

TFrmReaderFine::TFrmReaderFine(const TItemKind& kind, QWidget* parent)
    : TFrmBaseD(parent), m_rules(Db(), kind, AppSession()), m_model(new TFineListModel(m_rules, this))
{
    const bool periodical = kind.periodical;
    setObjectName(periodical ? QStringLiteral("FrmReaderFine1") : QStringLiteral("FrmReaderFine"));
    setWindowTitle(QStringLiteral("罚款管理"));
    HelpTopic = THelpTopic::Fines;

    // readOnly locks a box against typing, and number right-aligns it.
    auto edit = [this](const char* name, bool readOnly, bool number) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        if (number)
            e->setAlignment(Qt::AlignRight);
        AttachKeyHandler(e);
        return e;
    };
    auto label = [this](const QString& text) { return new QLabel(text, this); };

    // The reader.
    EditCode = edit("EditCode", false, false);
    SbtReader = new QToolButton(this);
    SbtReader->setObjectName(QStringLiteral("SbtReader"));
    SbtReader->setText(QStringLiteral("..."));
    SbtReader->setToolTip(QStringLiteral("点击按钮或按F5键选择读者"));
    // NoFocus keeps the button out of the tab order. F5 in the code box does the same as a click.
    SbtReader->setFocusPolicy(Qt::NoFocus);
    Label10 = label(QStringLiteral("(输入编号按回车)"));
    Label10->setObjectName(QStringLiteral("Label10"));
    EditName = edit("EditName", true, false);
    EditSax = edit("EditSax", true, false);
    EditSortcode = edit("EditSortcode", true, false);
    EditTel = edit("EditTel", true, false);
    EditDept = edit("EditDept", true, false);

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(2);
    codeRow->addWidget(EditCode, 1);
    codeRow->addWidget(SbtReader);
    codeRow->addWidget(Label10);
    auto* readerBox = new QGridLayout;
    readerBox->addWidget(label(QStringLiteral("读者编号:")), 0, 0);
    readerBox->addLayout(codeRow, 0, 1);
    readerBox->addWidget(label(QStringLiteral("读者姓名:")), 0, 2);
    readerBox->addWidget(EditName, 0, 3);
    readerBox->addWidget(label(QStringLiteral("性  别:")), 1, 0);
    readerBox->addWidget(EditSax, 1, 1);
    readerBox->addWidget(label(periodical ? QStringLiteral("读者类型:") : QStringLiteral("读者类别:")), 1, 2);
    readerBox->addWidget(EditSortcode, 1, 3);
    readerBox->addWidget(label(QStringLiteral("电  话:")), 2, 0);
    readerBox->addWidget(EditTel, 2, 1);
    readerBox->addWidget(label(QStringLiteral("部  门:")), 2, 2);
    readerBox->addWidget(EditDept, 2, 3);
    readerBox->setColumnStretch(1, 1);
    readerBox->setColumnStretch(3, 1);

    // The unpaid fines.
    DBGrid1 = NewReadOnlyTable(this, "DBGrid1");
    DBGrid1->setModel(m_model);
    DBGrid1->verticalHeader()->setFixedWidth(16);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Each width follows the column's kind, not its position, because periodicals add two columns.
    // The default width is 80.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int width = 80;
        switch (m_model->column(c)) {
        case TFineListModel::Code: width = 90; break;
        case TFineListModel::Name: width = periodical ? 130 : 190; break;
        case TFineListModel::Year:
        case TFineListModel::Number: width = 44; break;
        case TFineListModel::Days: width = 64; break;
        case TFineListModel::Fund: width = 70; break;
        default: break;
        }
        DBGrid1->horizontalHeader()->resizeSection(c, width);
    }
    AttachKeyHandler(DBGrid1);
    Label12 = label(QStringLiteral("注意:请选择以上本次要罚款图书,双击!"));
    Label12->setObjectName(QStringLiteral("Label12"));

    // The chosen loan and its fine.
    EditBCode = edit("EditBCode", true, false);
    EditBName = edit("EditBName", true, false);
    EditExceedDay = edit("EditExceedDay", true, true);
    Editprice = edit("Editprice", true, true);
    EditExceedFund = edit("EditExceedFund", true, true);
    EditMinDay = edit("EditMinDay", false, true);
    // The box takes an optional minus and up to six digits, so a negative count reaches waiveDays,
    // which may refuse it. An empty box or a lone minus can also be typed.
    EditMinDay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,6}")), EditMinDay));
    EditMinFund = edit("EditMinFund", true, true);
    EditRealFund = edit("EditRealFund", true, true);
    EditTotal = edit("EditTotal", true, true);
    auto* fineBox = new QGridLayout;
    int row = 0;
    fineBox->addWidget(label(periodical ? QStringLiteral("期刊编号:") : QStringLiteral("图书编号:")), row, 0);
    fineBox->addWidget(EditBCode, row, 1);
    fineBox->addWidget(label(periodical ? QStringLiteral("期刊名称:") : QStringLiteral("图书名称:")), row, 2);
    fineBox->addWidget(EditBName, row, 3, 1, 3);
    // The year and number boxes are made only for periodicals. ShowChoice tests these pointers
    // before it uses them.
    if (periodical) {
        Edityear = edit("Edityear", true, false);
        EditNo = edit("EditNo", true, false);
        ++row;
        fineBox->addWidget(label(QStringLiteral("年  度:")), row, 0);
        fineBox->addWidget(Edityear, row, 1);
        fineBox->addWidget(label(QStringLiteral("期  号:")), row, 2);
        fineBox->addWidget(EditNo, row, 3);
    }
    ++row;
    fineBox->addWidget(label(QStringLiteral("逾期天数:")), row, 0);
    fineBox->addWidget(EditExceedDay, row, 1);
    fineBox->addWidget(label(QStringLiteral("罚款单价:")), row, 2);
    fineBox->addWidget(Editprice, row, 3);
    fineBox->addWidget(label(QStringLiteral("应罚金额:")), row, 4);
    fineBox->addWidget(EditExceedFund, row, 5);
    ++row;
    fineBox->addWidget(label(QStringLiteral("扣减天数:")), row, 0);
    fineBox->addWidget(EditMinDay, row, 1);
    fineBox->addWidget(label(QStringLiteral("扣减金额:")), row, 2);
    fineBox->addWidget(EditMinFund, row, 3);
    fineBox->addWidget(label(QStringLiteral("实际罚金:")), row, 4);
    fineBox->addWidget(EditRealFund, row, 5);
    ++row;
    fineBox->addWidget(label(QStringLiteral("罚金合计:")), row, 0);
    fineBox->addWidget(EditTotal, row, 1);
    for (int c : {1, 3, 5})
        fineBox->setColumnStretch(c, 1);

    BtSave = new QPushButton(QStringLiteral("罚款(&O)"), this);
    BtSave->setObjectName(QStringLiteral("BtSave"));
    BtCancel = new QPushButton(QStringLiteral("退出(&C)"), this);
    BtCancel->setObjectName(QStringLiteral("BtCancel"));
    // Enter presses a button only where it has the focus, never from a box.
    for (QPushButton* b : {BtSave, BtCancel}) {
        // Neither button is a default button, so Enter reaches the event filter instead of
        // pressing one.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(88);
    }
    fineBox->addWidget(BtSave, row, 4);
    fineBox->addWidget(BtCancel, row, 5);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(readerBox);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Label12);
    layout->addLayout(fineBox);

    // Tab runs from the code to the list, the waived days, save and exit.
    setTabOrder(EditCode, DBGrid1);
    setTabOrder(DBGrid1, EditMinDay);
    setTabOrder(EditMinDay, BtSave);
    setTabOrder(BtSave, BtCancel);

    ConnectGuarded(SbtReader, &QToolButton::clicked, &TFrmReaderFine::SbtReaderClick);
    ConnectGuarded(DBGrid1, &QTableView::doubleClicked, &TFrmReaderFine::DBGrid1DblClick);
    ConnectGuarded(BtSave, &QPushButton::clicked, &TFrmReaderFine::BtSaveClick);
    ConnectGuarded(BtCancel, &QPushButton::clicked, &TFrmReaderFine::BtCancelClick);
    // What the box says is no longer what is loaded: nothing is paid until Enter loads it.
    ConnectGuarded(EditCode, &QLineEdit::textEdited, [this] {
        // The rules unload only when something is loaded, so typing into an empty form does not
        // redraw on every key.
        if (m_rules.reader().loaded || m_rules.hasChoice()) {
            m_rules.unloadReader();
            ShowState();
        }
    });
    // Any edit forgets the refused text, so even the same text typed again is submitted again,
    // with its message.
    ConnectGuarded(EditMinDay, &QLineEdit::textEdited, [this] { m_refusedMinDay.clear(); });
    // The filter handles Enter in these four controls, F5 in the code box and the loss of focus in
    // the days box.
    for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(EditMinDay), static_cast<QWidget*>(DBGrid1),
                       static_cast<QWidget*>(BtSave)})
        w->installEventFilter(this);
    setCancelButton(BtCancel);

    resize(660, periodical ? 560 : 530);
}

TFrmReaderFine::~TFrmReaderFine() = default;

void TFrmReaderFine::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clFormCream);
    SetTitleColour(DBGrid1, clTitleBlue);
    EditCode->setFocus();
}

qint64 TFrmReaderFine::LoanId() const
{
    // Gives 0 when no loan is chosen.
    return m_rules.hasChoice() ? m_rules.chosen().id : 0;
}

QString TFrmReaderFine::PickReader()
{
    TFrmFindReader picker(this);
    // An empty string means nothing was picked, and SbtReaderClick then changes nothing.
    return RunPicker(picker, QString());
}

void TFrmReaderFine::ShowState()
{
    const TFineReader& r = m_rules.reader();
    EditName->setText(r.name);
    EditSax->setText(r.sax);
    EditSortcode->setText(r.sortCode);
    EditTel->setText(r.tel);
    EditDept->setText(r.department);
    m_model->refresh();
    // Selecting row 0 puts the first loan under the cursor, so Enter or a double-click in the list
    // acts on it at once.
    if (m_model->rowCount() > 0)
        DBGrid1->selectRow(0);
    ShowChoice();
    // The total is blank whenever the rules report none.
    EditTotal->setText(m_rules.hasTotal() ? moneyText(m_rules.total()) : QString());
}

void TFrmReaderFine::ShowChoice()
{
    const bool chosen = m_rules.hasChoice();
    const TFineLoan& l = m_rules.chosen();
    EditBCode->setText(l.code);
    EditBName->setText(l.name);
    if (Edityear)
        Edityear->setText(l.orderYear);
    if (EditNo)
        EditNo->setText(l.periodNo);
    // Each computed box tests its own flag and stays blank without it, so with no choice the days,
    // rate, due and collected boxes are empty.
    EditExceedDay->setText(chosen && l.hasDays ? QString::number(l.exceedDay) : QString());
    Editprice->setText(chosen ? rateText(m_rules.rate()) : QString());
    EditExceedFund->setText(m_rules.hasDue() ? moneyText(m_rules.due()) : QString());
    EditMinDay->setText(m_rules.hasWaived() ? QString::number(m_rules.waivedDays()) : QString());
    EditMinFund->setText(m_rules.hasWaived() ? moneyText(m_rules.waived()) : QString());
    EditRealFund->setText(m_rules.hasDue() ? moneyText(m_rules.collected()) : QString());
    // Redrawing the choice drops any remembered refusal.
    m_refusedMinDay.clear();
}

void TFrmReaderFine::ReaderLoaded(bool found)
{
    // On success the box shows the code as the rules hold it and the focus moves to the list. On
    // failure the boxes are still redrawn to whatever the rules now hold.
    if (found) {
        EditCode->setText(m_rules.reader().code);
        ShowState();
        DBGrid1->setFocus();
    } else {
        ShowState();
    }
}

void TFrmReaderFine::EditCodeKeyPress()
{
    RunGuarded([this] {
        // A text that CheckInputText refuses empties the box and loads nothing.
        if (!CheckInputText(EditCode)) {
            EditCode->clear();
            return;
        }
        const bool found = m_rules.loadReader(EditCode->text());
        if (!found) {
            ShowInfo(QStringLiteral("没有此读者,请重新输入!"));
            EditCode->clear();
        }
        ReaderLoaded(found);
    });
}

void TFrmReaderFine::SbtReaderClick()
{
    QString code;
    // The picker runs guarded. If it fails, or nothing is picked, code stays empty and the form is
    // left as it was.
    RunGuarded([this, &code] { code = PickReader(); });
    if (code.isEmpty())
        return;
    EditCode->setText(code);
    // The previous reader is unloaded and shown blank before the load, so a failed load leaves no
    // earlier reader on screen.
    m_rules.unloadReader();
    ShowState();
    RunGuarded([this, &code] { ReaderLoaded(m_rules.loadReader(code)); });
}

void TFrmReaderFine::DBGrid1DblClick()
{
    const int row = DBGrid1->currentIndex().row();
    // chooseLoan decides whether the row is usable, for example the -1 of a list with no current
    // row. A refused row leaves the display alone.
    if (!m_rules.chooseLoan(row))
        return;
    ShowChoice();
    EditMinDay->setFocus();
}

// quietAgain comes from saving: a text already refused is neither sent again nor announced again,
// and the save stops with the focus back in the box. When the operator leaves the box, quietAgain
// is false and the text is always tried.
bool TFrmReaderFine::ApplyMinDay(bool quietAgain)
{
    if (!m_rules.hasChoice())
        return true;
    const QString text = EditMinDay->text();
    const QString shown = m_rules.hasWaived() ? QString::number(m_rules.waivedDays()) : QString();
    // Unchanged text needs no call, for example "3" while 3 days are waived, or a blank box while
    // none are.
    if (text.trimmed() == shown)
        return true;
    if (quietAgain && !m_refusedMinDay.isNull() && text == m_refusedMinDay) {
        EditMinDay->setFocus();
        return false;
    }
    // On a refusal the rules' decision is shown, and the text is remembered and selected so it can
    // be typed over.
    if (const TOutcome waived = m_rules.waiveDays(text); !waived) {
        SayDecision(waived.decision);
        m_refusedMinDay = text;
        EditMinDay->setFocus();
        EditMinDay->selectAll();
        return false;
    }
    // The redraw shows the new waived amount and the new collected sum.
    ShowChoice();
    return true;
}

bool TFrmReaderFine::EditMinDayExit()
{
    return ApplyMinDay(false);
}

void TFrmReaderFine::BtSaveClick()
{
    // Days still pending in the box are applied first, and a refusal stops the save.
    if (!ApplyMinDay(true))
        return;
    // Refused stays the result if the guarded block aborts before collect returns.
    TFineResult result = TFineResult::Refused;
    RunGuarded([this, &result] {
        const TFineCollect collect = m_rules.collect();
        result = collect.result;
        // Said before the list is read again: a failed read must not hide that the cash was taken.
        SayDecision(collect.decision);
        // The loan list is read again after both Collected and Conflict.
        if (result == TFineResult::Collected || result == TFineResult::Conflict)
            m_rules.reloadLoans();
    });
    ShowState();
    // The focus goes to the list while loans remain, otherwise back to the code box for the next
    // reader.
    if (result == TFineResult::Collected || result == TFineResult::Conflict) {
        if (m_model->rowCount() > 0)
            DBGrid1->setFocus();
        else
            EditCode->setFocus();
    }
}

void TFrmReaderFine::BtCancelClick()
{
    close();
}

bool TFrmReaderFine::FormEventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == EditCode) {
            // Enter in the code box loads the reader typed, and F5 opens the picker.
            if (IsPlainEnter(key)) {
                EditCodeKeyPress();
                return true;
            }
            if (key->key() == Qt::Key_F5) {
                SbtReaderClick();
                return true;
            }
        } else if (watched == EditMinDay && IsPlainEnter(key)) {
            // Enter in the days box only moves the focus to save. The resulting FocusOut, which
            // has a tab reason, applies the days through EditMinDayExit without saving.
            BtSave->setFocus(Qt::TabFocusReason);
            return true;
        } else if (watched == DBGrid1 && IsPlainEnter(key)) {
            DBGrid1DblClick();
            return true;
        } else if (watched == BtSave && IsPlainEnter(key)) {
            // Enter on the save button clicks it, because no button is a default button.
            BtSave->click();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == EditMinDay) {
        // Leaving the window or going to close it is not leaving the box for another field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The days are not applied while the form is hidden or when the focus is going to the exit
        // button, so a refusal cannot block leaving.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()
            && QApplication::focusWidget() != BtCancel)
            EditMinDayExit();
    }
    return TFrmBaseD::FormEventFilter(watched, event);
}
