#include "uBookDataEdit.h"

#include "uBookMemo.h"
#include "uBookMemo1.h"
#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uFindBookSet.h"
#include "uFindPublish.h"
#include "uFindSupplier.h"
#include "uMoney.h"
#include "uPubRoutines.h"
#include "uPublic.h"
#include "uSortSet.h"
#include "uVXColors.h"
#include "uVXForms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
bool isEnter(QEvent* event)
{
    return event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event));
}

// The controls bound to the row's columns, by column.
struct TBound {
    QString column;
    QWidget* control;
};

QString moneyText(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QString() : TMoney::fromVariant(v).toString(4);
}
} // namespace

TFrmBookDataEdit::TFrmBookDataEdit(QWidget* parent) : TFrmBookDataEdit(TCatalogueDesc::Books(), parent)
{
}

TFrmBookDataEdit::TFrmBookDataEdit(const TCatalogueDesc& catalogue, QWidget* parent)
    : TFrmBaseDataEdit(parent), m_desc(&catalogue)
{
    setObjectName(QStringLiteral("FrmBookDataEdit"));
    setWindowTitle(QStringLiteral("图书信息"));
    const bool codes = catalogue.HasCodes();
    auto box = [this](const char* name) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        AttachKeyHandler(e);
        return e;
    };
    auto shown = [this](const char* name) {
        QLineEdit* e = NewReadOnlyBox(name);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(Panel1);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        AttachKeyHandler(c);
        return c;
    };
    auto money = [&](const char* name) {
        QLineEdit* e = box(name);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    auto memo = [this](const char* name) {
        auto* m = new QPlainTextEdit(Panel1);
        m->setObjectName(QString::fromLatin1(name));
        m->setToolTip(QStringLiteral("双击打开窗口"));
        m->setTabChangesFocus(true);
        m->setFixedHeight(54);
        m->viewport()->installEventFilter(this);
        return m;
    };
    const QString pickHint = QStringLiteral("点击按钮或按+/F5键选择设定数据");

    EditCode = box("EditCode");
    EditSet = box("EditSet");
    EditISBN = box("EditISBN");
    EditSort = box("EditSort");
    SpeedButton1 = NewToolButton(Panel1, "SpeedButton1", QStringLiteral("..."), pickHint);
    DBEdit8 = box("DBEdit8");
    EditSCode = box("EditSCode");
    EditName = box("EditName");
    EditYName = box("EditYName");
    EditPublisher = box("EditPublisher");
    SpeedButton3 = NewToolButton(Panel1, "SpeedButton3", QStringLiteral("..."), pickHint);
    DBEdit1 = box("DBEdit1");
    DBEdit2 = box("DBEdit2");
    CmbPosi = combo("CmbPosi");
    CmbLang = combo("CmbLang");
    CmbPrint = combo("CmbPrint");
    CmbSize = combo("CmbSize");
    CmbGrade = combo("CmbGrade");
    CmbAttach = combo("CmbAttach");
    DBEdit9 = box("DBEdit9");
    DTPRegDate = new QDateEdit(Panel1);
    DTPRegDate->setObjectName(QStringLiteral("DTPRegDate"));
    DTPRegDate->setCalendarPopup(true);
    DTPRegDate->setDisplayFormat(kDateFormat);
    AttachKeyHandler(DTPRegDate);
    EditPrice = money("EditPrice");
    EditAvePrice = money("EditAvePrice");
    DBEdit7 = box("DBEdit7");
    DBEdit10 = box("DBEdit10");
    DBComboBox6 = combo("DBComboBox6");
    DBComboBox6->addItem(QStringLiteral("限制"));
    EditSupplier = box("EditSupplier");
    SpeedButton2 = NewToolButton(Panel1, "SpeedButton2", QStringLiteral("..."), pickHint);
    EditRemarks = memo("EditRemarks");
    DBEdit4 = shown("DBEdit4");
    DBEdit5 = shown("DBEdit5");
    DBEdit6 = shown("DBEdit6");
    DBEdit3 = shown("DBEdit3");
    EditRemarks1 = memo("EditRemarks1");
    ChkSet = new QCheckBox(QStringLiteral("套录"), Panel1);
    ChkSet->setObjectName(QStringLiteral("ChkSet"));
    ChkSet->setChecked(true);
    Rb2 = new QRadioButton(QStringLiteral("预编库"), Panel1);
    Rb2->setObjectName(QStringLiteral("Rb2"));
    Rb1 = new QRadioButton(QStringLiteral("图书库"), Panel1);
    Rb1->setObjectName(QStringLiteral("Rb1"));
    auto* sources = new QButtonGroup(this);
    sources->addButton(Rb2);
    sources->addButton(Rb1);
    Rb2->setChecked(true);
    ChkCopy = new QCheckBox(QStringLiteral("新增时是否复制上一本书信息"), Panel1);
    ChkCopy->setObjectName(QStringLiteral("ChkCopy"));
    for (QWidget* w : {static_cast<QWidget*>(ChkSet), static_cast<QWidget*>(Rb2), static_cast<QWidget*>(Rb1),
                       static_cast<QWidget*>(ChkCopy)})
        AttachKeyHandler(w);
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
        b->setFocusPolicy(Qt::NoFocus);

    // Three label/control pairs a row, in tab order; a picker button sits beside its box.
    auto withButton = [this](QWidget* w, QToolButton* b) {
        auto* holder = new QWidget(Panel1);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(w);
        h->addWidget(b);
        return holder;
    };
    std::pair<const char*, QWidget*> pairs[] = {
        {"书籍编号:(条形码)", EditCode}, {"卷册号：", EditSet},      {"ISBN号:", EditISBN},
        {"分类号:", withButton(EditSort, SpeedButton1)}, {"书次号:", DBEdit8}, {"索书号：", EditSCode},
        {"中文名称:", EditName},           {"原文名称:", EditYName},  {"出版社:", withButton(EditPublisher, SpeedButton3)},
        {"作  者:", DBEdit1},              {"译  者:", DBEdit2},      {"架位:", CmbPosi},
        {"语言:", CmbLang},                {"印刷:", CmbPrint},       {"尺寸:", CmbSize},
        {"等级:", CmbGrade},               {"附件:", CmbAttach},      {"出版日期:", DBEdit9},
        {"登记日期:", DTPRegDate},         {"书籍价格:", EditPrice},  {"成本价:", EditAvePrice},
        {"书籍页码:", DBEdit7},            {"版次:", DBEdit10},       {"限制外借:", DBComboBox6},
        {"供应商:", withButton(EditSupplier, SpeedButton2)},
    };
    // Without a code the record starts at its ISBN.
    if (!codes)
        std::swap(pairs[1], pairs[2]);
    auto* grid = new QGridLayout(Panel1);
    grid->setHorizontalSpacing(6);
    int r = 0, c = 0;
    for (const auto& [caption, w] : pairs) {
        if (w == EditCode && !codes)
            continue;
        grid->addWidget(new QLabel(QString::fromUtf8(caption), Panel1), r, c * 2, Qt::AlignRight);
        grid->addWidget(w, r, c * 2 + 1);
        if (++c == 3) {
            c = 0;
            ++r;
        }
    }
    ++r;
    grid->addWidget(new QLabel(QStringLiteral("内容简介:"), Panel1), r, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(EditRemarks, r++, 1, 1, 5);
    const std::pair<const char*, QLineEdit*> loans[] = {
        {"借阅状况:", DBEdit4}, {"最后借出:", DBEdit5}, {"借阅次数:", DBEdit6}, {"借书人:", DBEdit3}};
    if (codes) {
        auto* loanRow = new QHBoxLayout;
        for (const auto& [caption, w] : loans) {
            loanRow->addWidget(new QLabel(QString::fromUtf8(caption), Panel1));
            loanRow->addWidget(w);
        }
        grid->addLayout(loanRow, r++, 0, 1, 6);
    }
    grid->addWidget(new QLabel(QStringLiteral("摘  要:"), Panel1), r, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(EditRemarks1, r++, 1, 1, 5);
    auto* options = new QHBoxLayout;
    if (codes) {
        options->addWidget(ChkSet);
        options->addWidget(Rb2);
        options->addWidget(Rb1);
        options->addSpacing(24);
    } else {
        // No codes: neither a code nor a loan state to show, and no copy cataloguing.
        for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(DBEdit4), static_cast<QWidget*>(DBEdit5),
                           static_cast<QWidget*>(DBEdit6), static_cast<QWidget*>(DBEdit3), static_cast<QWidget*>(ChkSet),
                           static_cast<QWidget*>(Rb2), static_cast<QWidget*>(Rb1)}) {
            w->hide();
            w->setEnabled(false);
        }
        ChkSet->setChecked(false);
    }
    options->addWidget(ChkCopy);
    options->addStretch();
    grid->addLayout(options, r, 0, 1, 6);
    // Spare height goes below the controls, not between their rows.
    grid->setRowStretch(r + 1, 1);

    QWidget* order[] = {EditCode, EditSet, EditISBN, EditSort, DBEdit8, EditSCode, EditName, EditYName, EditPublisher,
                        DBEdit1, DBEdit2, CmbPosi, CmbLang, CmbPrint, CmbSize, CmbGrade, CmbAttach, DBEdit9,
                        DTPRegDate, EditPrice, EditAvePrice, DBEdit7, DBEdit10, DBComboBox6, EditSupplier,
                        EditRemarks, EditRemarks1, ChkSet, Rb2, Rb1, ChkCopy, BtSaveAdd, BtSaveExit, BtCancelExit};
    if (!codes)
        std::swap(order[1], order[2]);
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // After AttachKeyHandler: these filters see the keys first.
    for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(EditISBN), static_cast<QWidget*>(EditSort),
                       static_cast<QWidget*>(EditPublisher), static_cast<QWidget*>(EditSupplier),
                       static_cast<QWidget*>(EditRemarks), static_cast<QWidget*>(EditRemarks1)})
        w->installEventFilter(this);

    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmBookDataEdit::SpeedButton1Click);
    ConnectGuarded(SpeedButton2, &QToolButton::clicked, &TFrmBookDataEdit::SpeedButton2Click);
    ConnectGuarded(SpeedButton3, &QToolButton::clicked, &TFrmBookDataEdit::SpeedButton3Click);

    AdoqEdit->SetSQL(QStringLiteral("SELECT * FROM %1").arg(catalogue.itemTable));
    AdoqEdit->SetUpdateTable(catalogue.itemTable, QStringLiteral("Id"));
    // Only what this dialog writes must still be as read: a desk may lend the copy meanwhile.
    AdoqEdit->SetUpdateMode(upWhereChanged);
    DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field)
            rowChanged();
    };
    DSEdit->OnUpdateData = [this](TDataSource*) { writeControls(); };
    resize(780, 500);
}

const TCatalogueDesc& TFrmBookDataEdit::desc() const
{
    return *m_desc;
}

bool TFrmBookDataEdit::adding() const
{
    return AdoqEdit->Active() && AdoqEdit->State() == dsInsert;
}

void TFrmBookDataEdit::setControl(const QString& column, const QVariant& value)
{
    const QString text = value.isValid() && !value.isNull() ? value.toString() : QString();
    const TBound bound[] = {
        {QStringLiteral("CodeSet"), EditSet},     {QStringLiteral("BookIsbn"), EditISBN},  {QStringLiteral("SortCode"), EditSort},
        {QStringLiteral("SortNum"), DBEdit8},     {QStringLiteral("Scode"), EditSCode},    {QStringLiteral("Name"), EditName},
        {QStringLiteral("YName"), EditYName},     {QStringLiteral("Publisher"), EditPublisher},
        {QStringLiteral("Writer"), DBEdit1},      {QStringLiteral("Translator"), DBEdit2}, {QStringLiteral("BookPosi"), CmbPosi},
        {QStringLiteral("language"), CmbLang},    {QStringLiteral("Print"), CmbPrint},     {QStringLiteral("Size"), CmbSize},
        {QStringLiteral("Grade"), CmbGrade},      {QStringLiteral("Attach"), CmbAttach},   {QStringLiteral("PubDate"), DBEdit9},
        {QStringLiteral("BookPage"), DBEdit7},    {QStringLiteral("PubNum"), DBEdit10},    {QStringLiteral("IsLimit"), DBComboBox6},
        {QStringLiteral("Supplier"), EditSupplier}, {QStringLiteral("Remarks"), EditRemarks},
        {QStringLiteral("Remarks1"), EditRemarks1}, {QStringLiteral("Code"), EditCode},
    };
    if (column.compare(QStringLiteral("BookPrice"), Qt::CaseInsensitive) == 0) {
        EditPrice->setText(moneyText(value));
    } else if (column.compare(QStringLiteral("AvePrice"), Qt::CaseInsensitive) == 0) {
        EditAvePrice->setText(moneyText(value));
    } else if (column.compare(QStringLiteral("RegDate"), Qt::CaseInsensitive) == 0) {
        const QDate d = TDbConnection::toDate(value);
        m_noRegDate = !d.isValid();
        DTPRegDate->setDate(d.isValid() ? d : BusinessDate);
    } else {
        for (const TBound& b : bound) {
            if (b.column.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            if (auto* e = qobject_cast<QLineEdit*>(b.control))
                e->setText(text);
            else if (auto* cb = qobject_cast<QComboBox*>(b.control))
                cb->setCurrentText(text);
            else if (auto* m = qobject_cast<QPlainTextEdit*>(b.control))
                m->setPlainText(text);
            return;
        }
    }
}

void TFrmBookDataEdit::rowChanged()
{
    if (!AdoqEdit->Active())
        return;
    const bool add = adding();
    // A new copy (also after 保存增加) is registered on the business date.
    if (add)
        AdoqEdit->FieldByName(QStringLiteral("RegDate"))->SetAsDate(BusinessDate.isValid() ? BusinessDate : QDate::currentDate());
    const bool codes = desc().HasCodes();
    m_readCode = add || !codes ? QString() : AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    OldCode = m_readCode;
    if (codes)
        setControl(QStringLiteral("Code"), AdoqEdit->FieldByName(QStringLiteral("Code"))->AsVariant());
    for (const QString& column : desc().copyColumns)
        setControl(column, AdoqEdit->FieldByName(column)->AsVariant());
    if (codes)
        showLoanState();
    // 保存增加 with copy-previous: the next copy starts as the one saved last, but its code.
    if (add && ChkCopy->isChecked() && !LastSavedId.isEmpty()) {
        const QVariantMap previous = TCatalogueRules::CopyRow(*AdoqEdit->Connection(), desc(), LastSavedId.toLongLong());
        if (!previous.isEmpty())
            CopyInto(previous);
    }
}

void TFrmBookDataEdit::showLoanState()
{
    auto text = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name))->AsString(); };
    DBEdit4->setText(text("IsOut"));
    const QDate borrowed = AdoqEdit->FieldByName(QStringLiteral("BorrowDate"))->AsDate();
    DBEdit5->setText(borrowed.isValid() ? borrowed.toString(kDateFormat) : QString());
    DBEdit6->setText(text("Times"));
    DBEdit3->setText(text("Borrowman"));
}

void TFrmBookDataEdit::CopyInto(const QVariantMap& row)
{
    for (const QString& column : desc().copyColumns)
        if (row.contains(column))
            setControl(column, row.value(column));
}

void TFrmBookDataEdit::writeControls()
{
    auto field = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name)); };
    auto put = [&](const char* name, const QString& value) {
        const QString v = value.trimmed();
        if (v.isEmpty())
            field(name)->Clear();
        else
            field(name)->SetAsString(v);
    };
    if (desc().HasCodes())
        put("Code", EditCode->text());
    put("CodeSet", EditSet->text());
    put("BookIsbn", EditISBN->text());
    put("SortCode", EditSort->text());
    put("SortNum", DBEdit8->text());
    put("Scode", EditSCode->text());
    put("Name", EditName->text());
    put("YName", EditYName->text());
    put("Publisher", EditPublisher->text());
    put("Writer", DBEdit1->text());
    put("Translator", DBEdit2->text());
    put("BookPosi", CmbPosi->currentText());
    put("language", CmbLang->currentText());
    put("Print", CmbPrint->currentText());
    put("Size", CmbSize->currentText());
    put("Grade", CmbGrade->currentText());
    put("Attach", CmbAttach->currentText());
    put("PubDate", DBEdit9->text());
    if (!m_noRegDate || DTPRegDate->date() != BusinessDate)
        field("RegDate")->SetAsDate(DTPRegDate->date());
    // Money to four places; anything else is refused by its field, with the field's message.
    PutMoneyText(field("BookPrice"), EditPrice->text());
    PutMoneyText(field("AvePrice"), EditAvePrice->text());
    put("BookPage", DBEdit7->text());
    put("PubNum", DBEdit10->text());
    put("IsLimit", DBComboBox6->currentText());
    put("Supplier", EditSupplier->text());
    put("Remarks", EditRemarks->toPlainText());
    put("Remarks1", EditRemarks1->toPlainText());
}

void TFrmBookDataEdit::FormShow()
{
    if (AddMode == 2) {
        KeyField = QStringLiteral("Id");
        KeyValue = QString::number(EditId);
    }
    // The lists first: the row's values are put into them.
    FillCatalogueLookups(CmbPosi, CmbLang, CmbPrint, CmbSize, CmbGrade, CmbAttach);
    TFrmBaseDataEdit::FormShow();
    EditCode->setFocus();
}

bool TFrmBookDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditCode) {
        if (event->type() == QEvent::FocusIn)
            EditCodeEnter();
        else if (IsOperatorFocusOut(event))
            EditCodeExit();
    } else if (watched == EditISBN) {
        if (isEnter(event) && !EditISBN->text().trimmed().isEmpty())
            EditISBNEnter();
        else if (IsOperatorFocusOut(event))
            EditISBNExit();
    } else if (watched == EditSort) {
        if (IsOperatorFocusOut(event))
            EditSortExit();
        else if (IsPlainKeyPress(event, Qt::Key_F5)) {
            SpeedButton1Click();
            return true;
        }
    } else if (watched == EditPublisher && IsPlainKeyPress(event, Qt::Key_F5)) {
        SpeedButton3Click();
        return true;
    } else if (watched == EditSupplier && IsPlainKeyPress(event, Qt::Key_F5)) {
        SpeedButton2Click();
        return true;
    } else if ((watched == EditRemarks || watched == EditRemarks1) && isEnter(event)) {
        BtSaveAdd->setFocus();
        return true;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == EditRemarks->viewport()) {
            EditRemarksDblClick();
            return true;
        }
        if (watched == EditRemarks1->viewport()) {
            EditRemarks1DblClick();
            return true;
        }
    }
    return TFrmBaseDataEdit::FormEventFilter(watched, event);
}

void TFrmBookDataEdit::EditCodeEnter()
{
    OldCode = EditCode->text().trimmed();
}

void TFrmBookDataEdit::EditCodeExit()
{
    const QString code = EditCode->text().trimmed();
    if (code.isEmpty() || !RowOpen())
        return;
    const bool add = adding();
    if (!TCatalogueRules::CodeTaken(Db(), desc(), code, add ? QString() : m_readCode))
        return;
    ShowInfo(TCatalogueRules::CodeTakenMessage);
    EditCode->setText(add ? QString() : OldCode);
}

void TFrmBookDataEdit::EditSortExit()
{
    const QString sortCode = EditSort->text().trimmed();
    if (!TCatalogueRules::ClassExists(Db(), sortCode)) {
        ShowInfo(TCatalogueRules::NoClassMessage);
        EditSort->clear();
        return;
    }
    if (!adding())
        return;
    const int n = TCatalogueRules::NextClassNumber(Db(), desc(), sortCode);
    DBEdit8->setText(QString::number(n));
    EditSCode->setText(TCatalogueRules::CallNumber(sortCode, n));
}

void TFrmBookDataEdit::EditISBNEnter()
{
    const QString isbn = EditISBN->text().trimmed();
    const QString publisher = TCatalogueRules::PublisherForIsbn(Db(), isbn);
    if (!publisher.isEmpty())
        EditPublisher->setText(publisher);
    if (!ChkSet->isChecked())
        return;
    const QList<QVariantMap> rows = TCatalogueRules::CopySources(Db(), desc(), Rb2->isChecked(), isbn);
    if (rows.isEmpty())
        return;
    int chosen = 0;
    if (rows.size() > 1) {
        TFrmFindBookSet chooser(this);
        chooser.SetRows(rows);
        chooser.exec();
        chosen = chooser.Confirmed ? chooser.CurrentRow() : -1;
    }
    if (chosen >= 0 && chosen < rows.size())
        CopyInto(rows[chosen]);
}

void TFrmBookDataEdit::EditISBNExit()
{
}

void TFrmBookDataEdit::SpeedButton1Click()
{
    PickClassInto(EditSort, this);
}

void TFrmBookDataEdit::SpeedButton2Click()
{
    TFrmFindSupplier picker(this);
    RunPickerInto(picker, EditSupplier);
}

void TFrmBookDataEdit::SpeedButton3Click()
{
    TFrmFindPublish picker(this);
    RunPickerInto(picker, EditPublisher);
}

void TFrmBookDataEdit::EditRemarksDblClick()
{
    TFrmBookMemo popup(this);
    popup.Memo1->setPlainText(EditRemarks->toPlainText());
    if (popup.exec() == QDialog::Accepted)
        EditRemarks->setPlainText(popup.Memo1->toPlainText());
}

void TFrmBookDataEdit::EditRemarks1DblClick()
{
    TFrmBookMemo1 popup(this);
    popup.Memo1->setPlainText(EditRemarks1->toPlainText());
    if (popup.exec() == QDialog::Accepted)
        EditRemarks1->setPlainText(popup.Memo1->toPlainText());
}

bool TFrmBookDataEdit::CheckInput()
{
    for (QLineEdit* box : {EditCode, EditName, EditSort})
        if (box->text().trimmed().isEmpty()) {
            ShowInfo(TCatalogueRules::RequiredMessage);
            box->setFocus();
            return false;
        }
    return true;
}

void TFrmBookDataEdit::SaveData()
{
    const QString name = EditName->text().trimmed();
    if (!name.isEmpty() && RowOpen()) {
        QString py, wbh, wb;
        GetPyWbCodes(name, py, wbh, wb);
        AdoqEdit->FieldByName(QStringLiteral("Py"))->SetAsString(py);
        AdoqEdit->FieldByName(QStringLiteral("Wbh"))->SetAsString(wbh);
        AdoqEdit->FieldByName(QStringLiteral("Wb"))->SetAsString(wb);
    }
    TFrmBaseDataEdit::SaveData();
    LastSavedId = AdoqEdit->FieldByName(QStringLiteral("Id"))->AsString();
    if (!desc().HasCodes())
        return;
    LastSavedCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    m_readCode = LastSavedCode;
}

void TFrmBookDataEdit::BeforeSave()
{
    TDbConnection& db = *AdoqEdit->Connection();
    const QString code = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    const bool add = adding();
    // Another workstation may have taken the code since the code box was left.
    if (TCatalogueRules::CodeTaken(db, desc(), code, add ? QString() : m_readCode))
        RefuseSave(TCatalogueRules::CodeTakenMessage);
    // The loans and write-offs follow the code as it was read, however often the box changed.
    if (!add)
        TCatalogueRules::MoveCode(db, desc(), m_readCode, code);
    else
        TCatalogueRules::CountArrival(db, desc(), AdoqEdit->FieldByName(QStringLiteral("Name"))->AsString(),
                                      AdoqEdit->FieldByName(QStringLiteral("BookIsbn"))->AsString());
}
