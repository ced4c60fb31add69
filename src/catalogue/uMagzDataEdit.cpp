#include "uMagzDataEdit.h"

#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uFindSupplier.h"
#include "uMagzMemo.h"
#include "uMoney.h"
#include "uPubRoutines.h"
#include "uPublic.h"
#include "uSortSet.h"
#include "uVXForms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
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

QString moneyText(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QString() : TMoney::fromVariant(v).toString(4);
}

// A date edit shows its minimum as blank: the column holds no date.
const QDate kNoDate(1900, 1, 1);
} // namespace

TFrmMagzDataEdit::TFrmMagzDataEdit(QWidget* parent) : TFrmBaseDataEdit(parent)
{
    setObjectName(QStringLiteral("FrmMagzDataEdit"));
    setWindowTitle(QStringLiteral("期刊信息"));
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
    auto date = [this](const char* name) {
        auto* d = new QDateEdit(Panel1);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(kDateFormat);
        AttachKeyHandler(d);
        return d;
    };
    const QString pickHint = QStringLiteral("点击按钮或按+/F5键选择设定数据");

    EditCode = box("EditCode");
    EditISBN = box("EditISBN");
    EditSort = box("EditSort");
    SpeedButton1 = NewToolButton(Panel1, "SpeedButton1", QStringLiteral("..."), pickHint);
    DBEdit8 = box("DBEdit8");
    EditSCode = box("EditSCode");
    EditName = box("EditName");
    DBEdit1 = box("DBEdit1");
    EditPubNo = box("EditPubNo");
    CmbPubfreq = combo("CmbPubfreq");
    CmbPubfreq->addItems(TCatalogueRules::Frequencies());
    EditYear = box("EditYear");
    EditYear->setMaxLength(4);
    EditPeriodNo = box("EditPeriodNo");
    EditZPeriodNo = box("EditZPeriodNo");
    EditPostNo = box("EditPostNo");
    EditPeriodSt = box("EditPeriodSt");
    DTPPubDate = date("DTPPubDate");
    DTPPubDate->setMinimumDate(kNoDate);
    DTPPubDate->setSpecialValueText(QStringLiteral(" "));
    CmbPosi = combo("CmbPosi");
    CmbLang = combo("CmbLang");
    CmbPrint = combo("CmbPrint");
    CmbSize = combo("CmbSize");
    CmbGrade = combo("CmbGrade");
    CmbAttach = combo("CmbAttach");
    DTPRegDate = date("DTPRegDate");
    EditPrice = box("EditPrice");
    EditPrice->setAlignment(Qt::AlignRight);
    EditAvePrice = box("EditAvePrice");
    EditAvePrice->setAlignment(Qt::AlignRight);
    DBEdit7 = box("DBEdit7");
    DBComboBox6 = combo("DBComboBox6");
    DBComboBox6->addItem(QStringLiteral("限制"));
    EditSupplier = box("EditSupplier");
    SpeedButton2 = NewToolButton(Panel1, "SpeedButton2", QStringLiteral("..."), pickHint);
    EditRemarks = new QPlainTextEdit(Panel1);
    EditRemarks->setObjectName(QStringLiteral("EditRemarks"));
    EditRemarks->setToolTip(QStringLiteral("双击打开窗口"));
    EditRemarks->setTabChangesFocus(true);
    EditRemarks->setFixedHeight(70);
    EditRemarks->viewport()->installEventFilter(this);
    DBEdit4 = shown("DBEdit4");
    DBEdit5 = shown("DBEdit5");
    DBEdit6 = shown("DBEdit6");
    DBEdit3 = shown("DBEdit3");
    Rbx = new QRadioButton(QStringLiteral("现刊"), Panel1);
    Rbx->setObjectName(QStringLiteral("Rbx"));
    Rbg = new QRadioButton(QStringLiteral("过刊"), Panel1);
    Rbg->setObjectName(QStringLiteral("Rbg"));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(Rbx);
    kinds->addButton(Rbg);
    Rbg->setChecked(true);
    ChkCopy = new QCheckBox(QStringLiteral("新增时是否复制上一本期刊信息"), Panel1);
    ChkCopy->setObjectName(QStringLiteral("ChkCopy"));
    for (QWidget* w : {static_cast<QWidget*>(Rbx), static_cast<QWidget*>(Rbg), static_cast<QWidget*>(ChkCopy)})
        AttachKeyHandler(w);
    for (QToolButton* b : {SpeedButton1, SpeedButton2})
        b->setFocusPolicy(Qt::NoFocus);

    auto withButton = [this](QWidget* w, QToolButton* b) {
        auto* holder = new QWidget(Panel1);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(w);
        h->addWidget(b);
        return holder;
    };
    // The running number and the missing issues share one place: only one of them shows.
    auto* kindBoxes = new QWidget(Panel1);
    auto* kindRow = new QHBoxLayout(kindBoxes);
    kindRow->setContentsMargins(0, 0, 0, 0);
    LabelZPeriodNo = new QLabel(QStringLiteral("总期号:"), kindBoxes);
    LabelPeriodSt = new QLabel(QStringLiteral("缺 期:"), kindBoxes);
    kindRow->addWidget(LabelZPeriodNo);
    kindRow->addWidget(EditZPeriodNo);
    kindRow->addWidget(LabelPeriodSt);
    kindRow->addWidget(EditPeriodSt);
    auto* radios = new QWidget(Panel1);
    auto* radioRow = new QHBoxLayout(radios);
    radioRow->setContentsMargins(0, 0, 0, 0);
    radioRow->addWidget(Rbx);
    radioRow->addWidget(Rbg);
    radioRow->addStretch();

    const std::pair<const char*, QWidget*> pairs[] = {
        {"期刊编号:(条形码)", EditCode},  {"ISSN号:", EditISBN},        {"分类号:", withButton(EditSort, SpeedButton1)},
        {"书次号:", DBEdit8},             {"索刊号:", EditSCode},       {"名  称:", EditName},
        {"编辑部:", DBEdit1},             {"统一刊号:", EditPubNo},     {"出版周期:", CmbPubfreq},
        {"订购年度:", EditYear},          {"期 号:", EditPeriodNo},     {"邮发代号:", EditPostNo},
        {"期刊类型:", radios},            {"", kindBoxes},              {"出版日期:", DTPPubDate},
        {"架位:", CmbPosi},               {"语言:", CmbLang},           {"印刷:", CmbPrint},
        {"尺寸:", CmbSize},               {"等级:", CmbGrade},          {"附件:", CmbAttach},
        {"登记日期:", DTPRegDate},        {"期刊价格:", EditPrice},     {"成本价:", EditAvePrice},
        {"期刊页码:", DBEdit7},           {"限制外借:", DBComboBox6},   {"供应商:", withButton(EditSupplier, SpeedButton2)},
    };
    auto* grid = new QGridLayout(Panel1);
    grid->setHorizontalSpacing(6);
    int r = 0, c = 0;
    for (const auto& [caption, w] : pairs) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), Panel1), r, c * 2, Qt::AlignRight);
        grid->addWidget(w, r, c * 2 + 1);
        if (++c == 3) {
            c = 0;
            ++r;
        }
    }
    if (c != 0)
        ++r;
    grid->addWidget(new QLabel(QStringLiteral("目  录:"), Panel1), r, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(EditRemarks, r++, 1, 1, 5);
    const std::pair<const char*, QLineEdit*> loans[] = {
        {"借阅状况:", DBEdit4}, {"最后借出:", DBEdit5}, {"借阅次数:", DBEdit6}, {"借阅人:", DBEdit3}};
    auto* loanRow = new QHBoxLayout;
    for (const auto& [caption, w] : loans) {
        loanRow->addWidget(new QLabel(QString::fromUtf8(caption), Panel1));
        loanRow->addWidget(w);
    }
    grid->addLayout(loanRow, r++, 0, 1, 6);
    auto* options = new QHBoxLayout;
    options->addWidget(ChkCopy);
    options->addStretch();
    grid->addLayout(options, r, 0, 1, 6);
    grid->setRowStretch(r + 1, 1);

    QWidget* order[] = {EditCode, EditISBN, EditSort, DBEdit8, EditSCode, EditName, DBEdit1, EditPubNo, CmbPubfreq,
                        EditYear, EditPeriodNo, EditPostNo, Rbx, Rbg, EditZPeriodNo, EditPeriodSt, DTPPubDate, CmbPosi,
                        CmbLang, CmbPrint, CmbSize, CmbGrade, CmbAttach, DTPRegDate, EditPrice, EditAvePrice, DBEdit7,
                        DBComboBox6, EditSupplier, EditRemarks, ChkCopy, BtSaveAdd, BtSaveExit, BtCancelExit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(EditISBN), static_cast<QWidget*>(EditSort),
                       static_cast<QWidget*>(EditSupplier), static_cast<QWidget*>(EditRemarks)})
        w->installEventFilter(this);

    connect(Rbx, &QRadioButton::clicked, this, &TFrmMagzDataEdit::RbxClick);
    connect(Rbg, &QRadioButton::clicked, this, &TFrmMagzDataEdit::RbxClick);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmMagzDataEdit::SpeedButton1Click);
    ConnectGuarded(SpeedButton2, &QToolButton::clicked, &TFrmMagzDataEdit::SpeedButton2Click);

    AdoqEdit->SetSQL(QStringLiteral("SELECT * FROM Magzinfo"));
    AdoqEdit->SetUpdateTable(QStringLiteral("Magzinfo"), QStringLiteral("Id"));
    // Only what this dialog writes must still be as read: a desk may lend the copy meanwhile.
    AdoqEdit->SetUpdateMode(upWhereChanged);
    DSEdit->OnDataChange = [this](TDataSource*, TField* field) {
        if (!field)
            rowChanged();
    };
    DSEdit->OnUpdateData = [this](TDataSource*) { writeControls(); };
    RbxClick();
    resize(800, 480);
}

const TCatalogueDesc& TFrmMagzDataEdit::desc() const
{
    return TCatalogueDesc::Magz();
}

bool TFrmMagzDataEdit::adding() const
{
    return AdoqEdit->Active() && AdoqEdit->State() == dsInsert;
}

void TFrmMagzDataEdit::setControl(const QString& column, const QVariant& value)
{
    const QString text = value.isValid() && !value.isNull() ? value.toString() : QString();
    const std::pair<const char*, QWidget*> bound[] = {
        {"Code", EditCode},         {"BookIsbn", EditISBN},      {"SortCode", EditSort},     {"SortNum", DBEdit8},
        {"Scode", EditSCode},       {"Name", EditName},          {"Writer", DBEdit1},        {"PubNo", EditPubNo},
        {"Pubfreq", CmbPubfreq},    {"Orderyear", EditYear},     {"PeriodNo", EditPeriodNo}, {"ZPeriodNo", EditZPeriodNo},
        {"PostNo", EditPostNo},     {"PeriodSt", EditPeriodSt},  {"BookPosi", CmbPosi},      {"language", CmbLang},
        {"Print", CmbPrint},        {"Size", CmbSize},           {"Grade", CmbGrade},        {"Attach", CmbAttach},
        {"BookPage", DBEdit7},      {"IsLimit", DBComboBox6},    {"Supplier", EditSupplier}, {"Remarks", EditRemarks},
    };
    auto is = [&column](const char* name) { return column.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0; };
    if (is("BookPrice")) {
        EditPrice->setText(moneyText(value));
    } else if (is("AvePrice")) {
        EditAvePrice->setText(moneyText(value));
    } else if (is("Publisher")) {
        m_publisher = text;
    } else if (is("PubDate")) {
        const QDate d = TDbConnection::toDate(value);
        DTPPubDate->setDate(d.isValid() ? d : kNoDate);
    } else if (is("RegDate")) {
        const QDate d = TDbConnection::toDate(value);
        m_noRegDate = !d.isValid();
        DTPRegDate->setDate(d.isValid() ? d : BusinessDate);
    } else {
        for (const auto& [name, control] : bound) {
            if (!is(name))
                continue;
            if (auto* e = qobject_cast<QLineEdit*>(control))
                e->setText(text);
            else if (auto* cb = qobject_cast<QComboBox*>(control))
                cb->setCurrentText(text);
            else if (auto* m = qobject_cast<QPlainTextEdit*>(control))
                m->setPlainText(text);
            return;
        }
    }
}

void TFrmMagzDataEdit::rowChanged()
{
    if (!AdoqEdit->Active())
        return;
    const bool add = adding();
    if (add) {
        const QDate today = BusinessDate.isValid() ? BusinessDate : QDate::currentDate();
        AdoqEdit->FieldByName(QStringLiteral("RegDate"))->SetAsDate(today);
        AdoqEdit->FieldByName(QStringLiteral("Orderyear"))->SetAsString(QString::number(today.year()));
    }
    m_readCode = add ? QString() : AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    OldCode = m_readCode;
    for (const char* column : {"Code", "PostNo"})
        setControl(QString::fromLatin1(column), AdoqEdit->FieldByName(QString::fromLatin1(column))->AsVariant());
    for (const QString& column : desc().copyColumns)
        setControl(column, AdoqEdit->FieldByName(column)->AsVariant());
    showLoanState();
    if (add && ChkCopy->isChecked() && !LastSavedId.isEmpty()) {
        const QVariantMap previous = TCatalogueRules::CopyRow(*AdoqEdit->Connection(), desc(), LastSavedId.toLongLong());
        if (!previous.isEmpty())
            CopyInto(previous);
    }
}

void TFrmMagzDataEdit::showLoanState()
{
    auto text = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name))->AsString(); };
    DBEdit4->setText(text("IsOut"));
    const QDate borrowed = AdoqEdit->FieldByName(QStringLiteral("BorrowDate"))->AsDate();
    DBEdit5->setText(borrowed.isValid() ? borrowed.toString(kDateFormat) : QString());
    DBEdit6->setText(text("Times"));
    DBEdit3->setText(text("Borrowman"));
}

void TFrmMagzDataEdit::CopyInto(const QVariantMap& row)
{
    for (const QString& column : desc().copyColumns)
        if (row.contains(column))
            setControl(column, row.value(column));
}

void TFrmMagzDataEdit::writeControls()
{
    auto field = [this](const char* name) { return AdoqEdit->FieldByName(QString::fromLatin1(name)); };
    auto put = [&](const char* name, const QString& value) {
        const QString v = value.trimmed();
        if (v.isEmpty())
            field(name)->Clear();
        else
            field(name)->SetAsString(v);
    };
    put("Code", EditCode->text());
    put("BookIsbn", EditISBN->text());
    put("SortCode", EditSort->text());
    put("SortNum", DBEdit8->text());
    put("Scode", EditSCode->text());
    put("Name", EditName->text());
    put("Publisher", m_publisher);
    put("Writer", DBEdit1->text());
    put("PubNo", EditPubNo->text());
    put("Pubfreq", CmbPubfreq->currentText());
    put("Orderyear", EditYear->text());
    put("PeriodNo", EditPeriodNo->text());
    put("ZPeriodNo", EditZPeriodNo->text());
    put("PostNo", EditPostNo->text());
    put("PeriodSt", EditPeriodSt->text());
    if (DTPPubDate->date() == kNoDate)
        field("PubDate")->Clear();
    else
        field("PubDate")->SetAsDate(DTPPubDate->date());
    put("BookPosi", CmbPosi->currentText());
    put("language", CmbLang->currentText());
    put("Print", CmbPrint->currentText());
    put("Size", CmbSize->currentText());
    put("Grade", CmbGrade->currentText());
    put("Attach", CmbAttach->currentText());
    if (!m_noRegDate || DTPRegDate->date() != BusinessDate)
        field("RegDate")->SetAsDate(DTPRegDate->date());
    PutMoneyText(field("BookPrice"), EditPrice->text());
    PutMoneyText(field("AvePrice"), EditAvePrice->text());
    put("BookPage", DBEdit7->text());
    put("IsLimit", DBComboBox6->currentText());
    put("Supplier", EditSupplier->text());
    put("Remarks", EditRemarks->toPlainText());
}

void TFrmMagzDataEdit::FormShow()
{
    if (AddMode == 2) {
        KeyField = QStringLiteral("Id");
        KeyValue = QString::number(EditId);
    }
    // The lists first: the row's values are put into them.
    FillCatalogueLookups(CmbPosi, CmbLang, CmbPrint, CmbSize, CmbGrade, CmbAttach);
    TFrmBaseDataEdit::FormShow();
    RbxClick();
    EditCode->setFocus();
}

void TFrmMagzDataEdit::RbxClick()
{
    const bool current = Rbx->isChecked();
    LabelZPeriodNo->setVisible(current);
    EditZPeriodNo->setVisible(current);
    LabelPeriodSt->setVisible(!current);
    EditPeriodSt->setVisible(!current);
}

bool TFrmMagzDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditCode) {
        if (event->type() == QEvent::FocusIn)
            EditCodeEnter();
        else if (IsOperatorFocusOut(event))
            EditCodeExit();
    } else if (watched == EditISBN) {
        if (IsOperatorFocusOut(event))
            EditISBNExit();
    } else if (watched == EditSort) {
        if (IsOperatorFocusOut(event))
            EditSortExit();
        else if (IsPlainKeyPress(event, Qt::Key_F5)) {
            SpeedButton1Click();
            return true;
        }
    } else if (watched == EditSupplier && IsPlainKeyPress(event, Qt::Key_F5)) {
        SpeedButton2Click();
        return true;
    } else if (watched == EditRemarks && isEnter(event)) {
        BtSaveAdd->setFocus();
        return true;
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == EditRemarks->viewport()) {
        EditRemarksDblClick();
        return true;
    }
    return TFrmBaseDataEdit::FormEventFilter(watched, event);
}

void TFrmMagzDataEdit::EditCodeEnter()
{
    OldCode = EditCode->text().trimmed();
}

void TFrmMagzDataEdit::EditCodeExit()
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

void TFrmMagzDataEdit::EditSortExit()
{
    const QString sortCode = EditSort->text().trimmed();
    if (!TCatalogueRules::ClassExists(Db(), sortCode)) {
        ShowInfo(TCatalogueRules::MagzNoClassMessage);
        EditSort->clear();
        return;
    }
    if (!adding())
        return;
    const int n = TCatalogueRules::NextCallNumber(Db(), desc(), sortCode);
    DBEdit8->setText(QString::number(n));
    EditSCode->setText(TCatalogueRules::CallNumber(sortCode, n));
}

void TFrmMagzDataEdit::EditISBNExit()
{
    const QString issn = EditISBN->text().trimmed();
    if (issn.isEmpty())
        return;
    const QList<QVariantMap> rows = TCatalogueRules::CopySources(Db(), desc(), false, issn);
    if (!rows.isEmpty())
        CopyInto(rows.first());
}

void TFrmMagzDataEdit::SpeedButton1Click()
{
    PickClassInto(EditSort, this);
}

void TFrmMagzDataEdit::SpeedButton2Click()
{
    TFrmFindSupplier picker(this);
    RunPickerInto(picker, EditSupplier);
}

void TFrmMagzDataEdit::EditRemarksDblClick()
{
    TFrmMagzMemo popup(this);
    popup.Memo1->setPlainText(EditRemarks->toPlainText());
    if (popup.exec() == QDialog::Accepted)
        EditRemarks->setPlainText(popup.Memo1->toPlainText());
}

bool TFrmMagzDataEdit::CheckInput()
{
    for (QLineEdit* box : {EditCode, EditName, EditSort})
        if (box->text().trimmed().isEmpty()) {
            ShowInfo(TCatalogueRules::MagzRequiredMessage);
            box->setFocus();
            return false;
        }
    return true;
}

void TFrmMagzDataEdit::SaveData()
{
    if (RowOpen()) {
        AdoqEdit->FieldByName(QStringLiteral("IsNew"))->SetAsBoolean(Rbx->isChecked());
        const QString name = EditName->text().trimmed();
        if (!name.isEmpty()) {
            QString py, wbh, wb;
            GetPyWbCodes(name, py, wbh, wb);
            AdoqEdit->FieldByName(QStringLiteral("Py"))->SetAsString(py);
            AdoqEdit->FieldByName(QStringLiteral("Wbh"))->SetAsString(wbh);
            AdoqEdit->FieldByName(QStringLiteral("Wb"))->SetAsString(wb);
        }
    }
    TFrmBaseDataEdit::SaveData();
    LastSavedId = AdoqEdit->FieldByName(QStringLiteral("Id"))->AsString();
    LastSavedCode = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    m_readCode = LastSavedCode;
}

void TFrmMagzDataEdit::BeforeSave()
{
    TDbConnection& db = *AdoqEdit->Connection();
    const QString code = AdoqEdit->FieldByName(QStringLiteral("Code"))->AsString();
    const bool add = adding();
    // Another workstation may have taken the code since the code box was left.
    if (TCatalogueRules::CodeTaken(db, desc(), code, add ? QString() : m_readCode))
        RefuseSave(TCatalogueRules::CodeTakenMessage);
    if (!add)
        TCatalogueRules::MoveCode(db, desc(), m_readCode, code);
    else
        TCatalogueRules::CountArrival(db, desc(), AdoqEdit->FieldByName(QStringLiteral("Name"))->AsString(),
                                      AdoqEdit->FieldByName(QStringLiteral("BookIsbn"))->AsString());
}
