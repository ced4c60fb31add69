/*
 * Runs the reader list window. The constructor builds the quick-search row with a read-only total
 * box and puts the import and card buttons on the tool bar; both buttons are enabled from the
 * shared ReaderListOutputs registry. openList stores the condition, rebuilds and reopens ADOqData
 * ordered by Code, sets the stop flag to show as text and refreshes the total. The quick search,
 * the condition dialog, the editor and the import each end by reopening or requerying and calling
 * showTotal. showTotal may ask for the count in the background and call itself again once it
 * arrives.
 */
#include "uReaderData.h"

#include "uDMData.h"
#include "uListGrid.h"
#include "uMessages.h"
#include "uOrderKeys.h"
#include "uPublic.h"
#include "uReaderCond.h"
#include "uReaderDataEdit.h"
#include "uReaderRules.h"
#include "uSqlDataSet.h"
#include "uVXForms.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

TReaderListOutputs& ReaderListOutputs()
{
    // A function-local static, so every list and every filler share one registry, built on first
    // use; entries filled after a window is built show up at its next InitForm.
    static TReaderListOutputs outputs;
    return outputs;
}

const QString TFrmReaderData::ListColumns = QStringLiteral(
    "Id, Code, Name, Sax, SortCode, RegDate, CardId, BornDate, Department, Addr, TelDay, TelNight, HandTel, "
    "E_mail, Remarks, Isstop, DepoSum, Times, BookQty, Overdue, Times1, BookQty1, Overdue1, BorrowDate, Photo, Py, Wb, Wbh");
const QString TFrmReaderData::ListSelect = QStringLiteral("SELECT %1 FROM Readerinfo").arg(TFrmReaderData::ListColumns);

TFrmReaderData::TFrmReaderData(QWidget* parent) : TMDIBaseData(parent)
{
    setObjectName(QStringLiteral("FrmReaderData"));
    setWindowTitle(QStringLiteral("读者管理"));
    DataTable = QStringLiteral("Readerinfo");

    QHBoxLayout* row = AddQuickSearch(QStringLiteral("编号/姓名:"), QStringLiteral("查询"), QStringLiteral("支持简拼/五笔码查询,输入后回车"),
                                      180, &Label1, &Editcode, &SbtFind);
    LabelQty = new QLabel(QStringLiteral("共计:"), Panel1);
    EditQty = new QLineEdit(Panel1);
    EditQty->setObjectName(QStringLiteral("EditQty"));
    EditQty->setReadOnly(true);
    EditQty->setFixedWidth(80);
    EditQty->setAlignment(Qt::AlignRight);
    auto* unit = new QLabel(QStringLiteral("人"), Panel1);
    row->addWidget(LabelQty);
    row->addWidget(EditQty);
    row->addWidget(unit);

    // The import and the card printing sit on the tool bar before the layout entries.
    BtExcel = NewToolButton(ToolBar1, "BtExcel", QStringLiteral("从Excel导入"));
    SBtCard = NewToolButton(ToolBar1, "SBtCard", QStringLiteral("打印借书证"));
    // If no action holds BtInterface, before stays null and Qt appends both buttons at the end of
    // the tool bar; if several match, the last one wins.
    QAction* before = nullptr;
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == BtInterface)
            before = a;
    ToolBar1->insertWidget(before, BtExcel);
    ToolBar1->insertWidget(before, SBtCard);
    // Called again in InitForm, because the registry may be filled between construction and
    // showing.
    enableOutputs();

    Editcode->installEventFilter(this);
    ConnectGuarded(SbtFind, &QToolButton::clicked, &TFrmReaderData::SbtFindClick);
    ConnectGuarded(BtExcel, &QToolButton::clicked, &TFrmReaderData::BtExcelClick);
    ConnectGuarded(SBtCard, &QToolButton::clicked, &TFrmReaderData::SBtCardClick);
    // After the base's delete (connected first): the total follows.
    ConnectGuarded(BtDelete, &QToolButton::clicked, &TFrmReaderData::showTotal);
}

void TFrmReaderData::enableOutputs()
{
    const TReaderListOutputs& out = ReaderListOutputs();
    BtExcel->setEnabled(bool(out.ImportExcel));
    SBtCard->setEnabled(bool(out.PrintCards));
}

void TFrmReaderData::InitForm()
{
    TMDIBaseData::InitForm();
    ReportFile = QStringLiteral("ReaderData.rmf");
    HelpTopic = THelpTopic::Readers;
    enableOutputs();
    // An empty condition lists every reader, but only FirstRows (1000) of them, for a fast first
    // screen.
    openList({}, FirstRows);
    Editcode->setFocus();
}

void TFrmReaderData::openList(const TSqlCondition& condition, int maxRows)
{
    ListCondition = condition;
    ADOqData->Close();
    // The key-column text is joined straight after ListColumns, so any separating comma must come
    // from KeyColumnsSql itself.
    ADOqData->SetSelect(QStringLiteral("SELECT %1%2 FROM Readerinfo").arg(ListColumns, TOrderKeys::KeyColumnsSql(Db().engine(), DataTable)),
                        condition, QStringLiteral("Code"));
    // 0 means no limit: ShowCondition passes it so a search lists every match, and showTotal only
    // clamps when this is above 0.
    ADOqData->SetMaxRows(maxRows);
    OpenData();
    // Set again after each OpenData because the query was closed and reopened; if the column is
    // absent, nothing is formatted.
    if (TField* f = ADOqData->FindField(QStringLiteral("Isstop")))
        f->OnGetText = [](TField* field, QString& text, bool) {
            text = field->AsBoolean() ? QStringLiteral("是") : QStringLiteral("否");
        };
    showTotal();
}

void TFrmReaderData::showTotal()
{
    // The count of readers not read yet is read in the background: the list shows its first
    // screen at once and the count follows.
    if (ADOqData->Active() && !ADOqData->TotalsKnown()) {
        EditQty->setText(QStringLiteral("…"));
        // Guards the callback: if the window is gone before the count arrives, nothing runs;
        // otherwise showTotal re-enters and takes the known-totals branch.
        QPointer<TFrmReaderData> self(this);
        ADOqData->ReadTotalsLater([self] {
            if (self)
                RunGuarded([&] { self->showTotal(); });
        });
        return;
    }
    int n = ADOqData->Active() ? ADOqData->TotalCount() : 0;
    // The box shows rows listed, not rows matching: 5000 readers on the first screen show 1000,
    // while a search (limit 0) shows its full count.
    if (ADOqData->MaxRows() > 0)
        n = std::min(n, ADOqData->MaxRows());
    EditQty->setText(QString::number(n));
}

void TFrmReaderData::SbtFindClick()
{
    if (!CheckInputText(Panel1))
        return;
    const QString t = Editcode->text().trimmed();
    if (RefuseSearch(TReaderRules::QuickSearchRefusal(t), {Editcode}))
        return;
    // The whole list once the box is empty; a search lists every reader it finds.
    ShowCondition(TReaderRules::QuickSearch(Db(), t));
}

void TFrmReaderData::ShowCondition(const TSqlCondition& condition)
{
    openList(condition, 0);
}

void TFrmReaderData::BtFindClick()
{
    // The base step runs first; a cancelled dialog leaves the list and its condition unchanged.
    TMDIBaseData::BtFindClick();
    TFrmReaderCond dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    ShowCondition(dlg.Condition);
}

bool TFrmReaderData::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == Editcode && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        RunGuarded([this] { SbtFindClick(); });
        // Consumes the Enter so the base filter and the box never see it.
        return true;
    }
    return TMDIBaseData::FormEventFilter(watched, event);
}

TListDelete TFrmReaderData::ListDelete() const
{
    return TReaderRules::ListDelete();
}

QString TFrmReaderData::DeleteQuestion() const
{
    return TReaderRules::DeleteQuestion;
}

QString TFrmReaderData::MarkedDeleteQuestion(int rows) const
{
    return TReaderRules::MarkedDeleteQuestion(rows);
}

void TFrmReaderData::BtAddClick()
{
    // true opens the editor for a new reader; the total is refreshed whatever the dialog ended
    // with.
    EditInDialog<TFrmReaderDataEdit>(true);
    showTotal();
}

void TFrmReaderData::BtEditClick()
{
    // Editing needs a current row; an empty list does nothing.
    if (!HasRows())
        return;
    EditInDialog<TFrmReaderDataEdit>(false);
    showTotal();
}

void TFrmReaderData::BtExcelClick()
{
    if (const auto& import = ReaderListOutputs().ImportExcel) {
        import(*this);
        // Requeries and goes back to the code current once the import returns, then recounts.
        RequeryAndLocate(CurrentCode());
        showTotal();
    }
}

void TFrmReaderData::SBtCardClick()
{
    if (const auto& print = ReaderListOutputs().PrintCards)
        print(*this, ListSelect, ListCondition, QStringLiteral("Code"), ADOqData->MaxRows());
}
