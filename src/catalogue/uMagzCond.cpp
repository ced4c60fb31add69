#include "uMagzCond.h"

#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uFindPublish.h"
#include "uPublic.h"
#include "uSortSet.h"
#include "uVXForms.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

TFrmMagzCond::TFrmMagzCond(QWidget* parent) : TFrmBaseCond(parent)
{
    setObjectName(QStringLiteral("FrmMagzCond"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        AttachKeyHandler(e);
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
    auto withButton = [this](QWidget* w, QToolButton* b) {
        auto* holder = new QWidget(Panel1);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(w);
        h->addWidget(b);
        return holder;
    };
    EditCode = edit("EditCode");
    EditName = edit("EditName");
    EditScode = edit("EditScode");
    EditPublisher = edit("EditPublisher");
    SpeedButton1 = NewToolButton(Panel1, "SpeedButton1", QStringLiteral("..."));
    EditISBN = edit("EditISBN");
    EditSort = edit("EditSort");
    SbtSort = NewToolButton(Panel1, "SbtSort", QStringLiteral("..."));
    EditWriter = edit("EditWriter");
    CmbPosi = combo("CmbPosi");
    EditYear = edit("EditYear");
    EditNo = edit("EditNo");
    CmbState = combo("CmbState");
    CmbState->addItems({QString(), TCatalogueRules::StateIn, TCatalogueRules::StateOut, TCatalogueRules::StateRejected});
    EditRemarks = edit("EditRemarks");
    Rbx = new QRadioButton(QStringLiteral("现刊"), Panel1);
    Rbx->setObjectName(QStringLiteral("Rbx"));
    Rbg = new QRadioButton(QStringLiteral("过刊"), Panel1);
    Rbg->setObjectName(QStringLiteral("Rbg"));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(Rbx);
    kinds->addButton(Rbg);
    Rbx->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(Rbx), static_cast<QWidget*>(Rbg)})
        AttachKeyHandler(w);
    for (QToolButton* b : {SpeedButton1, SbtSort})
        b->setFocusPolicy(Qt::NoFocus);

    auto* note = new QLabel(QStringLiteral("注意:期刊名称支持按简拼/五笔码查询!"), Panel1);
    note->setObjectName(QStringLiteral("LabelNote"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    auto* radios = new QWidget(Panel1);
    auto* radioRow = new QHBoxLayout(radios);
    radioRow->setContentsMargins(0, 0, 0, 0);
    radioRow->addWidget(Rbx);
    radioRow->addWidget(Rbg);
    radioRow->addStretch();
    auto* grid = new QGridLayout(Panel1);
    grid->addWidget(note, 0, 0, 1, 4);
    const std::pair<const char*, QWidget*> rows[] = {
        {"期刊编号：", EditCode},  {"期刊名称：", EditName},
        {"索刊号：", EditScode},   {"出版社：", withButton(EditPublisher, SpeedButton1)},
        {"ISBN号：", EditISBN},    {"分类号：", withButton(EditSort, SbtSort)},
        {"编辑：", EditWriter},    {"架位：", CmbPosi},
        {"年度：", EditYear},      {"期号：", EditNo},
        {"状态:", CmbState},       {"目录：", EditRemarks},
        {"期刊类型：", radios},
    };
    int i = 0;
    for (const auto& [caption, w] : rows) {
        const int r = 1 + i / 2, c = (i % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(caption), Panel1), r, c, Qt::AlignRight);
        grid->addWidget(w, r, c + 1);
        ++i;
    }

    QWidget* order[] = {EditCode, EditName, EditScode, EditPublisher, EditISBN, EditSort, EditWriter, CmbPosi,
                        EditYear, EditNo, CmbState, EditRemarks, Rbx, Rbg, BtConfirm, BtCancel};
    for (size_t k = 0; k + 1 < std::size(order); ++k)
        setTabOrder(order[k], order[k + 1]);
    for (QWidget* w : {EditSort, EditPublisher})
        w->installEventFilter(this);
    ConnectGuarded(SbtSort, &QToolButton::clicked, &TFrmMagzCond::SbtSortClick);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmMagzCond::SpeedButton1Click);
    resize(560, 360);
}

void TFrmMagzCond::InitForm()
{
    TFrmBaseCond::InitForm();
    CmbPosi->clear();
    CmbPosi->addItem(QString());
    auto q = Db().exec(QStringLiteral("SELECT Code FROM Bookposi ORDER BY Id"));
    while (q.next())
        CmbPosi->addItem(q.value(0).toString());
    CmbPosi->setCurrentIndex(0);
    // Untouched, the dialog selects this year's current issues.
    EditYear->setText(QString::number((BusinessDate.isValid() ? BusinessDate : QDate::currentDate()).year()));
    Rbx->setChecked(true);
    EditCode->setFocus();
}

TCatalogueTerms TFrmMagzCond::Terms() const
{
    TCatalogueTerms t;
    t.code = EditCode->text();
    t.name = EditName->text();
    t.scode = EditScode->text();
    t.publisher = EditPublisher->text();
    t.isbn = EditISBN->text();
    t.sortCode = EditSort->text();
    t.writer = EditWriter->text();
    t.posi = CmbPosi->currentText();
    t.orderYear = EditYear->text();
    t.periodNo = EditNo->text();
    t.state = CmbState->currentText();
    t.remarks = EditRemarks->text();
    t.isNew = Rbx->isChecked();
    return t;
}

bool TFrmMagzCond::BuildCondition()
{
    Condition = TCatalogueRules::TermsCondition(Db(), TCatalogueDesc::Magz(), Terms(), BusinessDate, NewBookDays);
    return true;
}

bool TFrmMagzCond::FormEventFilter(QObject* watched, QEvent* event)
{
    if (IsPlainKeyPress(event, Qt::Key_F5)) {
        if (watched == EditSort)
            SbtSortClick();
        else
            SpeedButton1Click();
        return true;
    }
    return TFrmBaseCond::FormEventFilter(watched, event);
}

void TFrmMagzCond::SbtSortClick()
{
    PickClassInto(EditSort, this);
}

void TFrmMagzCond::SpeedButton1Click()
{
    TFrmFindPublish picker(this);
    RunPickerInto(picker, EditPublisher);
}
