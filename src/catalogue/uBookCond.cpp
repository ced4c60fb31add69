#include "uBookCond.h"

#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uFindPublish.h"
#include "uPublic.h"
#include "uSortSet.h"
#include "uVXForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TFrmBookCond::TFrmBookCond(QWidget* parent) : TFrmBaseCond(parent), m_desc(&TCatalogueDesc::Books())
{
    setObjectName(QStringLiteral("FrmBookCond"));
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
    EditYName = edit("EditYName");
    EditScode = edit("EditScode");
    EditPublisher = edit("EditPublisher");
    SpeedButton1 = NewToolButton(Panel1, "SpeedButton1", QStringLiteral("..."));
    EditISBN = edit("EditISBN");
    EditSort = edit("EditSort");
    SbtSort = NewToolButton(Panel1, "SbtSort", QStringLiteral("..."));
    EditWriter = edit("EditWriter");
    EditTranslator = edit("EditTranslator");
    CmbPosi = combo("CmbPosi");
    EditRemarks = edit("EditRemarks");
    EditRemarks1 = edit("EditRemarks1");
    CmbState = combo("CmbState");
    CmbState->addItems({QString(), TCatalogueRules::StateIn, TCatalogueRules::StateOut, TCatalogueRules::StateRejected});
    ChkNew = new QCheckBox(QStringLiteral("是否新书"), Panel1);
    ChkNew->setObjectName(QStringLiteral("ChkNew"));
    ChkCode = new QCheckBox(QStringLiteral("编码从："), Panel1);
    ChkCode->setObjectName(QStringLiteral("ChkCode"));
    EditFrom = edit("EditFrom");
    EditTo = edit("EditTo");
    for (QWidget* w : {static_cast<QWidget*>(ChkNew), static_cast<QWidget*>(ChkCode)})
        AttachKeyHandler(w);
    for (QToolButton* b : {SpeedButton1, SbtSort})
        b->setFocusPolicy(Qt::NoFocus);

    auto* note = new QLabel(QStringLiteral("注意:中文名称支持按简拼/五笔码查询!"), Panel1);
    note->setObjectName(QStringLiteral("LabelNote"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    auto* grid = new QGridLayout(Panel1);
    grid->addWidget(note, 0, 0, 1, 4);
    const std::pair<const char*, QWidget*> rows[] = {
        {"图书编号：", EditCode},   {"中文名称：", EditName},
        {"原文名称：", EditYName},  {"索书号：", EditScode},
        {"出版社：", withButton(EditPublisher, SpeedButton1)}, {"ISBN号：", EditISBN},
        {"分类号：", withButton(EditSort, SbtSort)},           {"作者：", EditWriter},
        {"译者：", EditTranslator}, {"架位：", CmbPosi},
        {"内容简介：", EditRemarks}, {"摘要：", EditRemarks1},
        {"状态:", CmbState},
    };
    int i = 0;
    for (const auto& [caption, w] : rows) {
        const int r = 1 + i / 2, c = (i % 2) * 2;
        auto* label = new QLabel(QString::fromUtf8(caption), Panel1);
        label->setBuddy(w);
        grid->addWidget(label, r, c, Qt::AlignRight);
        grid->addWidget(w, r, c + 1);
        ++i;
    }
    const int last = 1 + (i + 1) / 2;
    grid->addWidget(ChkNew, last - 1, 2, 1, 2);
    auto* range = new QHBoxLayout;
    range->addWidget(ChkCode);
    range->addWidget(EditFrom);
    auto* to = new QLabel(QStringLiteral("到"), Panel1);
    to->setBuddy(EditTo);
    range->addWidget(to);
    range->addWidget(EditTo);
    grid->addLayout(range, last, 0, 1, 4);

    QWidget* order[] = {EditCode, EditName, EditYName, EditScode, EditPublisher, EditISBN, EditSort, EditWriter,
                        EditTranslator, CmbPosi, EditRemarks, EditRemarks1, CmbState, ChkNew, ChkCode, EditFrom, EditTo,
                        BtConfirm, BtCancel};
    for (size_t k = 0; k + 1 < std::size(order); ++k)
        setTabOrder(order[k], order[k + 1]);
    // After AttachKeyHandler: F5 opens the pickers before the base sees the key.
    for (QWidget* w : {EditSort, EditPublisher, EditRemarks, EditRemarks1})
        w->installEventFilter(this);
    ConnectGuarded(SbtSort, &QToolButton::clicked, &TFrmBookCond::SbtSortClick);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmBookCond::SpeedButton1Click);
    resize(560, 400);
}

void TFrmBookCond::InitForm()
{
    TFrmBaseCond::InitForm();
    CmbPosi->clear();
    CmbPosi->addItem(QString());
    auto q = Db().exec(QStringLiteral("SELECT Code FROM Bookposi ORDER BY Id"));
    while (q.next())
        CmbPosi->addItem(q.value(0).toString());
    CmbPosi->setCurrentIndex(0);
    (m_desc->HasCodes() ? EditCode : EditName)->setFocus();
}

void TFrmBookCond::UseCatalogue(const TCatalogueDesc& desc)
{
    m_desc = &desc;
    const bool codes = desc.HasCodes();
    const QList<QWidget*> coded{EditCode, CmbState, ChkCode, EditFrom, EditTo};
    for (QWidget* w : coded)
        w->setVisible(codes);
    QLabel* nameLabel = nullptr;
    for (QLabel* label : Panel1->findChildren<QLabel*>()) {
        if (coded.contains(label->buddy()))
            label->setVisible(codes);
        if (label->buddy() == EditName)
            nameLabel = label;
    }
    // The title takes the code's place at the head of the terms.
    auto* grid = qobject_cast<QGridLayout*>(Panel1->layout());
    if (!codes && grid && nameLabel) {
        grid->removeWidget(nameLabel);
        grid->removeWidget(EditName);
        grid->addWidget(nameLabel, 1, 0, Qt::AlignRight);
        grid->addWidget(EditName, 1, 1);
    }
}

TCatalogueTerms TFrmBookCond::Terms() const
{
    TCatalogueTerms t;
    t.code = EditCode->text();
    t.name = EditName->text();
    t.yname = EditYName->text();
    t.scode = EditScode->text();
    t.publisher = EditPublisher->text();
    t.isbn = EditISBN->text();
    t.sortCode = EditSort->text();
    t.writer = EditWriter->text();
    t.translator = EditTranslator->text();
    t.posi = CmbPosi->currentText();
    t.state = CmbState->currentText();
    t.remarks = EditRemarks->text();
    t.remarks1 = EditRemarks1->text();
    t.newOnly = ChkNew->isChecked();
    t.codeRange = ChkCode->isChecked();
    t.codeFrom = EditFrom->text();
    t.codeTo = EditTo->text();
    return t;
}

bool TFrmBookCond::BuildCondition()
{
    Condition = TCatalogueRules::TermsCondition(Db(), *m_desc, Terms(), BusinessDate, NewBookDays);
    return true;
}

bool TFrmBookCond::FormEventFilter(QObject* watched, QEvent* event)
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

void TFrmBookCond::SbtSortClick()
{
    PickClassInto(EditSort, this);
}

void TFrmBookCond::SpeedButton1Click()
{
    TFrmFindPublish picker(this);
    RunPickerInto(picker, EditPublisher);
}
