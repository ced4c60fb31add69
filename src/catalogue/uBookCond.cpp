/*
 * Builds the book condition dialog on top of the shared catalogue condition dialog. The
 * constructor first creates the common boxes, then adds the book-only boxes, lays out every
 * labelled term through LayOutTerms, puts the new-copy check and the code-range row after them,
 * and chains the tab order. UseCatalogue switches the dialog to another catalogue and hides
 * everything tied to codes when that catalogue has none. TermBoxes and Terms place the book-only
 * boxes and values into what the shared dialog builds its condition from.
 */
#include "uBookCond.h"

#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrmBookCond::TFrmBookCond(QWidget* parent) : TFrmCatalogueCond(TCatalogueDesc::Books(), parent)
{
    setObjectName(QStringLiteral("FrmBookCond"));
    // This must run first, because the row table and the tab order below use the boxes it creates.
    NewCommonTerms();
    EditYName = NewBox("EditYName");
    EditTranslator = NewBox("EditTranslator");
    EditRemarks1 = NewBox("EditRemarks1");
    ChkNew = new QCheckBox(QStringLiteral("是否新书"), Panel1);
    ChkNew->setObjectName(QStringLiteral("ChkNew"));
    ChkCode = new QCheckBox(QStringLiteral("编码从："), Panel1);
    ChkCode->setObjectName(QStringLiteral("ChkCode"));
    EditFrom = NewBox("EditFrom");
    EditTo = NewBox("EditTo");
    for (QWidget* w : {static_cast<QWidget*>(ChkNew), static_cast<QWidget*>(ChkCode)})
        AttachKeyHandler(w);

    // The order of this table is the order of the grid rows. Each label is paired with its box or
    // cell.
    const std::pair<const char*, QWidget*> rows[] = {
        {"图书编号：", EditCode},       {"中文名称：", EditName},
        {"原文名称：", EditYName},      {"索书号：", EditScode},
        {"出版社：", PublisherCell},    {"ISBN号：", EditISBN},
        {"分类号：", SortCell},         {"作者：", EditWriter},
        {"译者：", EditTranslator},     {"架位：", CmbPosi},
        {"内容简介：", EditRemarks},    {"摘要：", EditRemarks1},
        {"状态:", CmbState},
    };
    int last = 0;
    // LayOutTerms returns the grid and sets `last` to the first row after the terms.
    QGridLayout* grid = LayOutTerms(QStringLiteral("注意:中文名称支持按简拼/五笔码查询!"), rows, &last);
    // The new-copy check goes in the row before `last`, across columns 2 and 3.
    grid->addWidget(ChkNew, last - 1, 2, 1, 2);
    auto* range = new QHBoxLayout;
    range->addWidget(ChkCode);
    range->addWidget(EditFrom);
    auto* to = new QLabel(QStringLiteral("到"), Panel1);
    to->setBuddy(EditTo);
    range->addWidget(to);
    range->addWidget(EditTo);
    // The code range takes the whole row `last`, across all four columns.
    grid->addLayout(range, last, 0, 1, 4);

    // The tab order uses the publisher and class edit boxes themselves rather than their cells, so
    // Tab lands in the text.
    QWidget* order[] = {EditCode, EditName, EditYName, EditScode, EditPublisher, EditISBN, EditSort, EditWriter,
                        EditTranslator, CmbPosi, EditRemarks, EditRemarks1, CmbState, ChkNew, ChkCode, EditFrom, EditTo,
                        BtConfirm, BtCancel};
    ChainTabOrder(order);
    // F5 in the memo boxes opens the publisher picker too.
    for (QWidget* w : {EditRemarks, EditRemarks1})
        w->installEventFilter(this);
    // Only the starting size; the layout can still change it.
    resize(560, 400);
}

void TFrmBookCond::InitForm()
{
    // The base does its set-up first; the focus is set afterwards so it is not overridden.
    TFrmCatalogueCond::InitForm();
    (desc().HasCodes() ? EditCode : EditName)->setFocus();
}

void TFrmBookCond::UseCatalogue(const TCatalogueDesc& catalogue)
{
    // The descriptor is set before anything else, so desc() already answers for the new catalogue
    // when InitForm later picks the focus box.
    setDesc(catalogue);
    const bool codes = catalogue.HasCodes();
    const QList<QWidget*> coded{EditCode, CmbState, ChkCode, EditFrom, EditTo};
    for (QWidget* w : coded)
        w->setVisible(codes);
    QLabel* nameLabel = nullptr;
    // Labels are matched by their buddy. The "到" label's buddy is EditTo, so it hides together
    // with the code range.
    for (QLabel* label : Panel1->findChildren<QLabel*>()) {
        if (coded.contains(label->buddy()))
            label->setVisible(codes);
        if (label->buddy() == EditName)
            nameLabel = label;
    }
    // The title takes the code's place at the head of the terms.
    auto* grid = qobject_cast<QGridLayout*>(Panel1->layout());
    // The title is moved only when the codes are gone and both the grid and its label were found.
    // It goes to row 1, with the label right-aligned in column 0 and the box in column 1.
    if (!codes && grid && nameLabel) {
        grid->removeWidget(nameLabel);
        grid->removeWidget(EditName);
        grid->addWidget(nameLabel, 1, 0, Qt::AlignRight);
        grid->addWidget(EditName, 1, 1);
    }
}

QList<QWidget*> TFrmBookCond::TermBoxes() const
{
    // The slots are replaced by index, so this depends on the base list having at least eleven
    // entries.
    QList<QWidget*> boxes = TFrmCatalogueCond::TermBoxes();
    boxes[2] = EditYName;
    boxes[8] = EditTranslator;
    boxes[10] = EditRemarks1;
    return boxes;
}

TCatalogueTerms TFrmBookCond::Terms() const
{
    // EditFrom and EditTo are copied even when ChkCode is off. codeRange carries whether the range
    // applies, and boxes hidden by UseCatalogue still hand over their text.
    TCatalogueTerms t = CommonTerms();
    t.yname = EditYName->text();
    t.translator = EditTranslator->text();
    t.remarks1 = EditRemarks1->text();
    t.newOnly = ChkNew->isChecked();
    t.codeRange = ChkCode->isChecked();
    t.codeFrom = EditFrom->text();
    t.codeTo = EditTo->text();
    return t;
}
