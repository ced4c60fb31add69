/*
 * Implements the catalogue list that the book, periodical and pre-catalogue windows share. The
 * constructor builds the quick-search row and a footer with the count and price total. InitForm
 * opens the first FirstRows rows by Id. The quick search and the condition dialog both lead to
 * ShowCondition, which reopens the list through OpenList and refreshes the footer with ShowTotals.
 * Adding, editing and the Excel import end by requerying on the affected Id through locateId.
 * Subclasses override ListOrder, RunEditor, NewEditor, RunCondition and Outputs. The three hook
 * holders are function-local statics, so RegisterWindows fills the same objects the lists read
 * later.
 */
#include "uBookData.h"

#include "uBookCond.h"
#include "uBookDataEdit.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uListGrid.h"
#include "uMessages.h"
#include "uMoney.h"
#include "uPublic.h"
#include "uSortSet.h"
#include "uSqlDataSet.h"
#include "uVXForms.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TBookListOutputs& BookListOutputs()
{
    // This is created on the first call and kept until the program exits, so a hook installed at
    // start-up stays in place.
    static TBookListOutputs outputs;
    return outputs;
}

TBookListOutputs& MagzListOutputs()
{
    static TBookListOutputs outputs;
    return outputs;
}

TBookListOutputs& BookPreListOutputs()
{
    static TBookListOutputs outputs;
    return outputs;
}

TFrmBookData::TFrmBookData(QWidget* parent) : TFrmCatalogueList(TCatalogueDesc::Books(), parent) {}

// The descriptor is kept by address, so it must outlive the list.
TFrmCatalogueList::TFrmCatalogueList(const TCatalogueDesc& catalogue, QWidget* parent) : TMDIBaseData(parent), m_desc(&catalogue)
{
    setObjectName(QStringLiteral("FrmBookData"));
    setWindowTitle(QStringLiteral("图书编目"));
    DataTable = catalogue.itemTable;

    const QString hint = QStringLiteral("支持简拼/五笔码查询,输入后回车");
    // Without codes, the prompt leaves out the barcode.
    QHBoxLayout* row = AddQuickSearch(catalogue.HasCodes() ? QStringLiteral("条形码/名称/索书号:") : QStringLiteral("名称/索书号:"),
                                      QStringLiteral("查询"), hint, 150, &Label1, &Editcode, &SbtFind);
    // The class and ISBN boxes go between the code box and the search button.
    row->removeWidget(SbtFind);
    // This removes the trailing stretch that AddQuickSearch added; it is added again after the
    // search button.
    row->takeAt(row->count() - 1);   // the stretch, added again after the button
    EditSort = new QLineEdit(Panel1);
    EditSort->setObjectName(QStringLiteral("EditSort"));
    EditSort->setFixedWidth(90);
    AttachKeyHandler(EditSort);
    SbtSort = NewToolButton(Panel1, "SbtSort", QStringLiteral("..."), QStringLiteral("选择类别"));
    EditIsbn = new QLineEdit(Panel1);
    EditIsbn->setObjectName(QStringLiteral("EditIsbn"));
    EditIsbn->setToolTip(hint);
    EditIsbn->setFixedWidth(130);
    AttachKeyHandler(EditIsbn);
    row->addWidget(new QLabel(QStringLiteral("分类号:"), Panel1));
    row->addWidget(EditSort);
    row->addWidget(SbtSort);
    LabelIsbn = new QLabel(QStringLiteral("ISBN号："), Panel1);
    row->addWidget(LabelIsbn);
    row->addWidget(EditIsbn);
    row->addWidget(SbtFind);
    row->addStretch();

    // The footer.
    auto* foot = new QHBoxLayout(Panel3);
    foot->setContentsMargins(6, 2, 6, 2);
    // The footer boxes only display values: they are read-only, take no focus and are
    // right-aligned at a fixed width.
    auto readOnly = [this](const char* name, int width) {
        auto* e = new QLineEdit(Panel3);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(width);
        return e;
    };
    EditPrice = readOnly("EditPrice", 120);
    EditQty = readOnly("EditQty", 80);
    BtExcel = NewToolButton(Panel3, "BtExcel", QStringLiteral("Excel导入"));
    foot->addWidget(new QLabel(QStringLiteral("价格合计:"), Panel3));
    foot->addWidget(EditPrice);
    foot->addWidget(new QLabel(QStringLiteral("元"), Panel3));
    foot->addSpacing(16);
    foot->addWidget(new QLabel(QStringLiteral("共计:"), Panel3));
    foot->addWidget(EditQty);
    foot->addWidget(new QLabel(QStringLiteral("本"), Panel3));
    foot->addStretch();
    foot->addWidget(BtExcel);
    Panel3->show();
    BtExcel->setEnabled(false);   // InitForm enables it when an import is installed

    for (QLineEdit* box : {Editcode, EditSort, EditIsbn})
        box->installEventFilter(this);
    // One criterion at a time: typing into the code box or the ISBN box empties the other.
    connect(Editcode, &QLineEdit::textEdited, EditIsbn, &QLineEdit::clear);
    // textEdited fires only on user typing, not on clear(), so each clear does not set off the
    // other connection in a loop.
    connect(EditIsbn, &QLineEdit::textEdited, Editcode, &QLineEdit::clear);
    // Each button handler runs guarded, so an error in one handler does not escape the slot.
    ConnectGuarded(SbtFind, &QToolButton::clicked, &TFrmCatalogueList::SbtFindClick);
    ConnectGuarded(SbtSort, &QToolButton::clicked, &TFrmCatalogueList::SbtSortClick);
    ConnectGuarded(BtExcel, &QToolButton::clicked, &TFrmCatalogueList::BtExcelClick);
    // After the base's delete (connected first): the footer follows.
    ConnectGuarded(BtDelete, &QToolButton::clicked, &TFrmCatalogueList::ShowTotals);
}

void TFrmCatalogueList::InitForm()
{
    TMDIBaseData::InitForm();
    ReportFile = QStringLiteral("BookData.rmf");
    HelpTopic = THelpTopic::BookData;
    // The button is enabled only if an import callable has been installed for this list's outputs.
    BtExcel->setEnabled(bool(Outputs().ImportExcel));
    // The list opens with no condition and at most FirstRows (1000) rows.
    OpenList({}, FirstRows);
    ShowTotals();
    Editcode->setFocus();
}

QString TFrmCatalogueList::ListOrder() const
{
    return QStringLiteral("Id");
}

void TFrmCatalogueList::OpenList(const TSqlCondition& condition, int maxRows)
{
    const QString select = QStringLiteral("SELECT * FROM ") + desc().itemTable;
    // The previous condition, row limit and open state are saved so a failed open can restore
    // them.
    const TSqlCondition before = ListCondition;
    const int beforeRows = ADOqData->MaxRows();
    const bool wasOpen = ADOqData->Active();
    try {
        ADOqData->Close();
        ADOqData->SetSelect(select, condition, ListOrder());
        ADOqData->SetMaxRows(maxRows);
        OpenData();
        // ListCondition changes only after OpenData has succeeded, so it always describes the rows
        // shown.
        ListCondition = condition;
    } catch (...) {
        // A failed search leaves the list as it was.
        if (wasOpen) {
            // The old list is restored only if one was open; a list that was closed before stays
            // closed. The original exception is then rethrown, unless the restore throws first.
            ADOqData->Close();
            ADOqData->SetSelect(select, before, ListOrder());
            ADOqData->SetMaxRows(beforeRows);
            OpenData();
        }
        throw;
    }
}

void TFrmCatalogueList::ShowTotals()
{
    // A closed list shows a count of 0 and a zero amount at four decimals.
    if (!ADOqData->Active()) {
        EditQty->setText(QStringLiteral("0"));
        EditPrice->setText(TMoney().toString(4));
        return;
    }
    // The figures of rows not read yet are read in the background: the list shows its first
    // screen at once and they follow.
    ADOqData->SetSumFields({QStringLiteral("BookPrice")});
    if (!ADOqData->TotalsKnown()) {
        EditQty->setText(QStringLiteral("…"));
        EditPrice->setText(QStringLiteral("…"));
        // The QPointer makes the later callback do nothing if the window has been closed before
        // the totals arrive.
        QPointer<TFrmCatalogueList> self(this);
        ADOqData->ReadTotalsLater([self] {
            if (self)
                RunGuarded([&] { self->ShowTotals(); });
        });
        return;
    }
    EditQty->setText(QString::number(ADOqData->TotalCount()));
    const QVariant sum = ADOqData->TotalSum(ADOqData->FieldByName(QStringLiteral("BookPrice")));
    // The sum is converted through TMoney and shown at four decimals, the same format used for a
    // closed list.
    EditPrice->setText(TMoney::fromVariant(sum).toString(4));
}

QString TFrmCatalogueList::CurrentId() const
{
    // An empty list gives an empty Id, which later callers read as "no row to locate".
    if (!HasRows())
        return {};
    return ADOqData->FieldByName(QStringLiteral("Id"))->AsString();
}

void TFrmCatalogueList::SbtFindClick()
{
    // Input is checked before the rule check. A refused search shows its reason on the three boxes
    // and runs nothing.
    if (!CheckInputText(Panel1))
        return;
    if (RefuseSearch(TCatalogueRules::QuickSearchRefusal(desc(), Editcode->text(), EditIsbn->text(), EditSort->text()),
                     {Editcode, EditIsbn, EditSort}))
        return;
    ShowCondition(TCatalogueRules::QuickSearch(Db(), desc(), Editcode->text(), EditIsbn->text(),
                                               EditSort->text()));
}

void TFrmCatalogueList::ShowCondition(const TSqlCondition& condition)
{
    // Zero lifts the row limit, so a search lists every matching row, not only the first thousand.
    OpenList(condition, 0);
    ShowTotals();
}

void TFrmCatalogueList::SbtSortClick()
{
    QString chosen;
    {
        // The tree is scoped so it is destroyed before the search runs. Its SelSortCode is read
        // first.
        TFrmSortSet tree(this);
        tree.exec();
        chosen = tree.SelSortCode;
    }
    // An empty choice, such as a cancelled tree, starts no search. The focus returns to the class
    // box either way.
    if (!chosen.isEmpty()) {
        EditSort->setText(chosen);
        SbtFindClick();
    }
    EditSort->setFocus();
}

void TFrmCatalogueList::BtFindClick()
{
    // When the condition dialog is cancelled, only the footer is refreshed and the list stays as
    // it was.
    TMDIBaseData::BtFindClick();
    TSqlCondition condition;
    if (!RunCondition(&condition)) {
        ShowTotals();
        return;
    }
    ShowCondition(condition);
}

bool TFrmCatalogueList::RunCondition(TSqlCondition* condition)
{
    TFrmBookCond dlg(this);
    // The dialog takes this list's descriptor, so for a catalogue without codes its code boxes are
    // hidden.
    dlg.UseCatalogue(desc());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *condition = dlg.Condition;
    return true;
}

bool TFrmCatalogueList::FormEventFilter(QObject* watched, QEvent* event)
{
    // Plain Enter in any quick-search box runs the search and consumes the key. Focus entering the
    // class box empties the code box, and focus entering the code or ISBN box empties the class
    // box, so a class search and a code search never mix.
    if (watched == Editcode || watched == EditSort || watched == EditIsbn) {
        if (event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
            SbtFindClick();
            return true;
        }
        if (event->type() == QEvent::FocusIn) {
            if (watched == EditSort)
                Editcode->clear();
            else
                EditSort->clear();
        }
    }
    return TMDIBaseData::FormEventFilter(watched, event);
}

TListDelete TFrmCatalogueList::ListDelete() const
{
    return TCatalogueRules::ListDelete(desc());
}

void TFrmCatalogueList::editInDialog(bool add)
{
    // Editing needs a current row; adding does not.
    if (!add && !HasRows())
        return;
    // The current Id is kept unless the editor saved something. For example, if a new row 57 is
    // saved, the list requeries and lands on 57; if the editor is cancelled, it stays on the row
    // that was current.
    LastCode = CurrentId();
    if (const QString saved = RunEditor(add, LastCode); !saved.isEmpty())
        LastCode = saved;
    RequeryOn(LastCode);
}

void TFrmCatalogueList::RequeryOn(const QString& id)
{
    locateId(id);
    ShowTotals();
}

QString TFrmCatalogueList::RunEditor(bool add, const QString& id)
{
    const std::unique_ptr<TFrmBookDataEdit> dlg = NewEditor();
    // 1 is add and 2 is edit. EditId is set only when editing, so an empty Id is never converted.
    dlg->AddMode = add ? 1 : 2;
    if (!add)
        dlg->EditId = id.toLongLong();
    dlg->exec();
    return dlg->LastSavedId;
}

std::unique_ptr<TFrmBookDataEdit> TFrmCatalogueList::NewEditor()
{
    return std::make_unique<TFrmBookDataEdit>(this);
}

TBookListOutputs& TFrmCatalogueList::Outputs() const
{
    // Catalogues with codes use the book hooks, and catalogues without codes use the pre-catalogue
    // hooks.
    return desc().HasCodes() ? BookListOutputs() : BookPreListOutputs();
}

void TFrmCatalogueList::locateId(const QString& id)
{
    // A closed list is left alone. Requery runs the current statement again, and the row is
    // located by numeric Id only when one is given.
    if (!ADOqData->Active())
        return;
    ADOqData->Requery();
    if (!id.isEmpty())
        ADOqData->Locate(QStringLiteral("Id"), id.toLongLong());
}

void TFrmCatalogueList::BtAddClick()
{
    editInDialog(true);
}

void TFrmCatalogueList::BtEditClick()
{
    editInDialog(false);
}

void TFrmCatalogueList::BtExcelClick()
{
    // Without an installed import, nothing happens. After an import, the rows are read again on
    // the current row and the footer is refreshed.
    if (const auto& import = Outputs().ImportExcel) {
        import(*this);
        locateId(CurrentId());
        ShowTotals();
    }
}
