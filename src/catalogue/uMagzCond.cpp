/*
 * The periodical condition dialog on the shared catalogue dialog. It adds year and issue boxes and
 * a pair of issue-kind radio buttons to the common terms, and lays out the rows from one
 * caption-and-widget table. Terms adds these three values to the common terms the base reads.
 */
#include "uMagzCond.h"

#include "uAppSession.h"
#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uPublic.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TFrmMagzCond::TFrmMagzCond(QWidget* parent) : TFrmCatalogueCond(TCatalogueDesc::Magz(), parent)
{
    setObjectName(QStringLiteral("FrmMagzCond"));
    NewCommonTerms();
    EditYear = NewBox("EditYear");
    EditNo = NewBox("EditNo");
    QWidget* radios = NewIssueKindCell(this, Panel1, &Rbx, &Rbg);
    Rbx->setChecked(true);
    // Caption and widget pairs, one layout row each, in this order.
    const std::pair<const char*, QWidget*> rows[] = {
        {"期刊编号：", EditCode},  {"期刊名称：", EditName},
        {"索刊号：", EditScode},   {"出版社：", PublisherCell},
        {"ISBN号：", EditISBN},    {"分类号：", SortCell},
        {"编辑：", EditWriter},    {"架位：", CmbPosi},
        {"年度：", EditYear},      {"期号：", EditNo},
        {"状态:", CmbState},       {"目录：", EditRemarks},
        {"期刊类型：", radios},
    };
    LayOutTerms(QStringLiteral("注意:期刊名称支持按简拼/五笔码查询!"), rows);

    // Tab order follows the rows, with both radio buttons before the confirm and cancel buttons.
    QWidget* order[] = {EditCode, EditName, EditScode, EditPublisher, EditISBN, EditSort, EditWriter, CmbPosi,
                        EditYear, EditNo, CmbState, EditRemarks, Rbx, Rbg, BtConfirm, BtCancel};
    ChainTabOrder(order);
    resize(560, 360);
}

void TFrmMagzCond::InitForm()
{
    TFrmCatalogueCond::InitForm();
    // Untouched, the dialog selects this year's current issues.
    EditYear->setText(QString::number(AppBusinessDay().year()));
    Rbx->setChecked(true);
    EditCode->setFocus();
}

TCatalogueTerms TFrmMagzCond::Terms() const
{
    TCatalogueTerms t = CommonTerms();
    t.orderYear = EditYear->text();
    t.periodNo = EditNo->text();
    // True for current issues (Rbx), false for back issues.
    t.isNew = Rbx->isChecked();
    return t;
}
