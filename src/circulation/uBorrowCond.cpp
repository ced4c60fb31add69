/*
 * Builds the condition dialogs of the circulation queries. TFrmPeriodCond lays out a grid whose
 * first row is the date period, and lets subclasses append captioned rows through AddRow, NewEdit
 * and NewCombo. TFrmLoanCond adds the reader or operator, item, ISBN, department and state rows
 * that its query kind needs, and fills the lists at InitForm. BuildCondition gathers the boxes
 * into TLoanTerms, lets TLoanQueries refuse the search, and otherwise stores its Condition.
 * NewLoanCond maps a query kind to the dialog class that serves it.
 */
#include "uBorrowCond.h"

#include "uAppSession.h"
#include "uDMData.h"
#include "uFindBook.h"
#include "uFindReader.h"
#include "uPublic.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {
// Date boxes show year-month-day and open a calendar popup.
QDateEdit* newDate(QWidget* parent, const char* name)
{
    auto* e = new QDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}

// Picker buttons take no focus, so tabbing moves only between the boxes and the dates.
QToolButton* newPickerButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("…"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A blank first item stays selected after the fill, so an untouched list gives empty text to
// Terms. The rows follow from the first column of sql, and a second call replaces the list because
// of the clear.
void fillList(QComboBox* combo, const QString& sql)
{
    combo->clear();
    combo->addItem(QString());
    auto q = Db().exec(sql);
    while (q.next())
        combo->addItem(q.value(0).toString());
    combo->setCurrentIndex(0);
}
} // namespace

TFrmPeriodCond::TFrmPeriodCond(const QString& periodCaption, QWidget* parent) : TFrmBaseCond(parent)
{
    HelpTopic = THelpTopic::Queries;
    DateFrom = newDate(Panel1, "DateFrom");
    DateTo = newDate(Panel1, "DateTo");
    AttachKeyHandler(DateFrom);
    AttachKeyHandler(DateTo);
    // The grid lives on Panel1. Only column 1 stretches, so boxes widen with the dialog while the
    // captions in column 0 and the buttons in column 2 keep their size.
    m_grid = new QGridLayout(Panel1);
    m_grid->addWidget(new QLabel(periodCaption + QStringLiteral("从"), Panel1), 0, 0);
    auto* period = new QHBoxLayout;
    period->addWidget(DateFrom, 1);
    period->addWidget(new QLabel(QStringLiteral("到"), Panel1));
    period->addWidget(DateTo, 1);
    m_grid->addLayout(period, 0, 1, 1, 2);
    m_grid->setColumnStretch(1, 1);
}

void TFrmPeriodCond::InitForm()
{
    TFrmBaseCond::InitForm();
    const QDate business = AppSession().businessDate;
    // The period starts on the first of the business month. A business date on the 17th gives the
    // 1st to the 17th of that month.
    DateFrom->setDate(QDate(business.year(), business.month(), 1));
    DateTo->setDate(business);
    DateFrom->setFocus();
}

QDate TFrmPeriodCond::From() const
{
    return DateFrom->date();
}

QDate TFrmPeriodCond::To() const
{
    return DateTo->date();
}

QString TFrmPeriodCond::PeriodCaption(const QString& prefix) const
{
    return TLoanQueries::PeriodCaption(prefix, From(), To());
}

void TFrmPeriodCond::AddRow(const QString& caption, QWidget* box, QWidget* button)
{
    // rowCount grows with every added row, so each call appends below the last one. Without a
    // button, the box spans columns 1 and 2.
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(caption, Panel1), row, 0);
    m_grid->addWidget(box, row, 1, 1, button ? 1 : 2);
    if (button)
        m_grid->addWidget(button, row, 2);
}

QLineEdit* TFrmPeriodCond::NewEdit(const char* name)
{
    auto* e = new QLineEdit(Panel1);
    e->setObjectName(QString::fromLatin1(name));
    AttachKeyHandler(e);
    return e;
}

QComboBox* TFrmPeriodCond::NewCombo(const char* name)
{
    auto* c = new QComboBox(Panel1);
    c->setObjectName(QString::fromLatin1(name));
    // The combo is editable, so a value missing from the list can still be typed.
    c->setEditable(true);
    AttachKeyHandler(c);
    return c;
}

// The period caption names the return date for Returns queries and the loan date for the other
// kinds.
TFrmLoanCond::TFrmLoanCond(TLoanQueryKind kind, bool periodical, QWidget* parent)
    : TFrmPeriodCond(kind == TLoanQueryKind::Returns ? QStringLiteral("还书日期：") : QStringLiteral("借书日期："), parent)
    , m_kind(kind)
    , m_periodical(periodical)
{
    // Operator queries get an operator list in place of the reader box and its picker. The boxes a
    // kind does not build stay null, and InitForm and Terms test for that.
    if (kind != TLoanQueryKind::Operator) {
        EditRcode = NewEdit("EditRcode");
        SpeedButton1 = newPickerButton(Panel1, "SpeedButton1");
        AddRow(QStringLiteral("读者编号："), EditRcode, SpeedButton1);
        ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmLoanCond::SpeedButton1Click);
    } else {
        CbxOper = NewCombo("CbxOper");
        AddRow(QStringLiteral("操作员："), CbxOper);
    }
    // Every kind gets the item box and picker; the branches below only decide which rows follow
    // it. Loans add ISBN, department and state, Returns add department, and Operator adds nothing.
    EditCode = NewEdit("EditCode");
    SpeedButton2 = newPickerButton(Panel1, "SpeedButton2");
    ConnectGuarded(SpeedButton2, &QToolButton::clicked, &TFrmLoanCond::SpeedButton2Click);
    if (kind == TLoanQueryKind::Loans) {
        AddRow(QStringLiteral("图书编号："), EditCode, SpeedButton2);
        EditIsbn = NewEdit("EditIsbn");
        AddRow(QStringLiteral("ISBN号："), EditIsbn);
        CmbDepartment = NewCombo("CmbDepartment");
        AddRow(QStringLiteral("部  门："), CmbDepartment);
        Rb1 = new QRadioButton(QStringLiteral("全部"), Panel1);
        Rb1->setObjectName(QStringLiteral("Rb1"));
        Rb2 = new QRadioButton(QStringLiteral("未还"), Panel1);
        Rb2->setObjectName(QStringLiteral("Rb2"));
        Rb3 = new QRadioButton(QStringLiteral("已还"), Panel1);
        Rb3->setObjectName(QStringLiteral("Rb3"));
        // "全部" (all) is checked at first. Terms sets a state only when Rb2 or Rb3 is checked.
        Rb1->setChecked(true);
        auto* states = new QHBoxLayout;
        for (QRadioButton* rb : {Rb1, Rb2, Rb3}) {
            AttachKeyHandler(rb);
            states->addWidget(rb);
        }
        states->addStretch();
        // The state buttons take a row of their own with no caption, spanning the box and button
        // columns.
        m_grid->addLayout(states, m_grid->rowCount(), 1, 1, 2);
    } else if (kind == TLoanQueryKind::Returns) {
        CmbDepartment = NewCombo("CmbDepartment");
        AddRow(QStringLiteral("图书编号："), EditCode, SpeedButton2);
        AddRow(QStringLiteral("部  门："), CmbDepartment);
    } else {
        AddRow(QStringLiteral("图书编号："), EditCode, SpeedButton2);
    }
    // Loans have three rows more than the other kinds, hence the taller dialog.
    resize(400, kind == TLoanQueryKind::Loans ? 300 : 220);
}

void TFrmLoanCond::InitForm()
{
    TFrmPeriodCond::InitForm();
    // Each list is reloaded on every InitForm, and only when this kind built it.
    if (CmbDepartment)
        fillList(CmbDepartment, QStringLiteral("SELECT Code FROM Readerdept ORDER BY Code"));
    if (CbxOper)
        fillList(CbxOper, QStringLiteral("SELECT UseName FROM SystemUser ORDER BY UseName"));
}

// Fields whose box is null keep their default values. For example, an operator query carries no
// reader and a returns query no ISBN.
TLoanTerms TFrmLoanCond::Terms() const
{
    TLoanTerms t;
    t.from = From();
    t.to = To();
    if (EditRcode)
        t.reader = EditRcode->text();
    if (EditCode)
        t.item = EditCode->text();
    if (EditIsbn)
        t.isbn = EditIsbn->text();
    if (CmbDepartment)
        t.department = CmbDepartment->currentText();
    if (CbxOper)
        t.oper = CbxOper->currentText();
    // With neither Rb2 nor Rb3 checked, or with no state row at all, the state stays as TLoanTerms
    // constructs it.
    if (Rb2 && Rb2->isChecked())
        t.state = TLoanTerms::OpenOnly;
    else if (Rb3 && Rb3->isChecked())
        t.state = TLoanTerms::ReturnedOnly;
    return t;
}

bool TFrmLoanCond::BuildCondition()
{
    const TLoanTerms terms = Terms();
    // RefuseSearch gets the refusal text and the boxes it may concern; the boxes this kind lacks
    // go in as nulls. A refusal returns false and leaves Condition as it was.
    if (RefuseSearch(TLoanQueries::TermsRefusal(m_periodical, terms), {EditRcode, EditCode, EditIsbn, CmbDepartment, CbxOper}))
        return false;
    // The condition depends on this dialog's query kind and item kind as well as on the terms.
    Condition = TLoanQueries::Condition(Db().dialect(), m_kind, m_periodical, terms);
    return true;
}

void TFrmLoanCond::SpeedButton1Click()
{
    TFrmFindReader picker(this);
    // An empty pick keeps the typed text. Focus goes back to the box either way.
    if (const QString code = RunPicker(picker, EditRcode->text().trimmed()); !code.isEmpty())
        EditRcode->setText(code);
    EditRcode->setFocus();
}

void TFrmLoanCond::SpeedButton2Click()
{
    QString code;
    // The item picker follows the item kind, periodicals or books.
    if (m_periodical) {
        TFrmFindMagz picker(this);
        code = RunPicker(picker, EditCode->text().trimmed());
    } else {
        TFrmFindBook picker(this);
        code = RunPicker(picker, EditCode->text().trimmed());
    }
    if (!code.isEmpty())
        EditCode->setText(code);
    EditCode->setFocus();
}

TFrmBorrowCond::TFrmBorrowCond(bool periodical, QWidget* parent) : TFrmLoanCond(TLoanQueryKind::Loans, periodical, parent)
{
    setObjectName(QStringLiteral("FrmBorrowCond"));
}

TFrmLentCond::TFrmLentCond(bool periodical, QWidget* parent) : TFrmLoanCond(TLoanQueryKind::Returns, periodical, parent)
{
    setObjectName(QStringLiteral("FrmLentCond"));
}

TFrmOperCond::TFrmOperCond(bool periodical, QWidget* parent) : TFrmLoanCond(TLoanQueryKind::Operator, periodical, parent)
{
    setObjectName(QStringLiteral("FrmOperCond"));
}

// The Operator case, and any value outside the switch, falls through to TFrmOperCond, so a dialog
// is always returned.
std::unique_ptr<TFrmLoanCond> NewLoanCond(TLoanQueryKind kind, bool periodical, QWidget* parent)
{
    switch (kind) {
    case TLoanQueryKind::Loans: return std::make_unique<TFrmBorrowCond>(periodical, parent);
    case TLoanQueryKind::Returns: return std::make_unique<TFrmLentCond>(periodical, parent);
    case TLoanQueryKind::Operator: break;
    }
    return std::make_unique<TFrmOperCond>(periodical, parent);
}
