/*
 * Builds the search-condition dialog shared by book orders and periodical subscriptions and turns
 * its boxes into an SQL condition. The constructor lays out one labelled box for each entry of the
 * kind's term table and records it in m_boxes under its column name. Box, text and Terms read the
 * boxes back by that name. On confirmation, BuildCondition gathers the terms and lets TOrderRules
 * refuse texts too long for their columns; if nothing is refused, it stores the rules' condition
 * in Condition for the caller. F5 in the class number box and the box's "..." button open the same
 * class picker.
 */
#include "uOrderCond.h"

#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uMessages.h"
#include "uOrderRules.h"
#include "uSortSet.h"
#include "uVXForms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
struct TTermBox {
    const char* column;
    const char* caption;
};
const TTermBox kBookTerms[] = {{"Code", "登记编号："}, {"Name", "中文名称："}, {"YName", "原文名称："},
                               {"Publisher", "出版社："}, {"BookIsbn", "ISBN号："}, {"Sortcode", "分类号："},
                               {"Writer", "作者："},      {"Translator", "译者："}};
const TTermBox kMagzTerms[] = {{"Code", "登记编号："},   {"Name", "期刊名称："}, {"Publisher", "出版社："},
                               {"BookIsbn", "ISBN号："}, {"Sortcode", "分类号："}, {"PostNo", "邮发代号："},
                               {"PubNo", "统一刊号："},  {"Pubfreq", "出版周期："}, {"Tel", "联系电话："},
                               {"LinkMan", "联系人："},  {"Writer", "编辑人："}};
} // namespace

TFrmOrderCond::TFrmOrderCond(const TOrderDesc& desc, QWidget* parent) : TFrmBaseCond(parent), m_desc(desc)
{
    setObjectName(desc.periodical ? QStringLiteral("FrmMagzOrderCond") : QStringLiteral("FrmBookShortCond"));
    auto* grid = new QGridLayout(Panel1);
    // The periodical flag picks the table: 8 terms for books, 11 for periodicals.
    const auto terms = desc.periodical ? QList<TTermBox>(std::begin(kMagzTerms), std::end(kMagzTerms))
                                       : QList<TTermBox>(std::begin(kBookTerms), std::end(kBookTerms));
    QList<QWidget*> order;
    int i = 0;
    for (const TTermBox& t : terms) {
        const QString column = QString::fromLatin1(t.column);
        QWidget* box = nullptr;
        // The first entry is blank so the frequency term can be left out, and NoInsert keeps typed
        // text out of the list.
        if (column == u"Pubfreq") {
            auto* c = new QComboBox(Panel1);
            c->setEditable(true);
            c->setInsertPolicy(QComboBox::NoInsert);
            c->addItem(QString());
            c->addItems(TCatalogueRules::Frequencies());
            box = c;
        } else {
            box = new QLineEdit(Panel1);
        }
        box->setObjectName(QStringLiteral("Edit") + column);
        AttachKeyHandler(box);
        QWidget* placed = box;
        if (column == u"Sortcode") {
            SbtSort = NewToolButton(Panel1, "SbtSort", QStringLiteral("..."));
            SbtSort->setFocusPolicy(Qt::NoFocus);
            placed = WithPickButton(Panel1, box, SbtSort);
        }
        m_boxes.insert(column, box);
        order << box;
        // Two boxes a row, label in grid column c and box in c+1; the sixth term (i = 5) lands in
        // row 2, label column 2, box column 3.
        const int r = i / 2, c = (i % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(t.caption), Panel1), r, c, Qt::AlignRight);
        grid->addWidget(placed, r, c + 1);
        ++i;
    }
    // Stretching the first unused row keeps the boxes at the top: 8 book terms fill rows 0–3 and
    // stretch row 4, 11 periodical terms fill rows 0–5 and stretch row 6.
    grid->setRowStretch((i + 1) / 2, 1);
    order << BtConfirm << BtCancel;
    for (qsizetype k = 0; k + 1 < order.size(); ++k)
        setTabOrder(order[k], order[k + 1]);
    EditCode = qobject_cast<QLineEdit*>(Box(QStringLiteral("Code")));
    EditSort = qobject_cast<QLineEdit*>(Box(QStringLiteral("Sortcode")));
    EditSort->installEventFilter(this);
    ConnectGuarded(SbtSort, &QToolButton::clicked, &TFrmOrderCond::SbtSortClick);
    resize(540, desc.periodical ? 300 : 260);
}

void TFrmOrderCond::InitForm()
{
    TFrmBaseCond::InitForm();
    EditCode->setFocus();
}

QString TFrmOrderCond::text(const char* column) const
{
    // A column the kind has no box for gives null, which neither cast accepts, so its text is
    // empty.
    QWidget* w = Box(QString::fromLatin1(column));
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

TOrderTerms TFrmOrderCond::Terms() const
{
    // Every field is filled, those of the other kind too; their text is empty, so they add nothing
    // to the condition.
    TOrderTerms t;
    t.code = text("Code");
    t.name = text("Name");
    t.yname = text("YName");
    t.publisher = text("Publisher");
    t.isbn = text("BookIsbn");
    t.sortCode = text("Sortcode");
    t.postNo = text("PostNo");
    t.pubNo = text("PubNo");
    t.pubfreq = text("Pubfreq");
    t.tel = text("Tel");
    t.linkMan = text("LinkMan");
    t.translator = text("Translator");
    t.writer = text("Writer");
    return t;
}

bool TFrmOrderCond::BuildCondition()
{
    const TOrderTerms terms = Terms();
    // The boxes in the order of the terms.
    QList<QWidget*> boxes;
    // This list follows TOrderTerms' order, the order TermsRefusal counts its boxes in, so a
    // refusal can point at its box; a column the kind lacks leaves a null in its place.
    for (const char* column : {"Code", "Name", "YName", "Publisher", "BookIsbn", "Sortcode", "PostNo", "PubNo", "Pubfreq",
                               "Tel", "LinkMan", "Translator", "Writer"})
        boxes << Box(QString::fromLatin1(column));
    if (RefuseSearch(TOrderRules::TermsRefusal(m_desc, terms), boxes))
        return false;
    Condition = TOrderRules::TermsCondition(Db(), m_desc, terms);
    return true;
}

bool TFrmOrderCond::FormEventFilter(QObject* watched, QEvent* event)
{
    // F5 opens the class picker and is consumed so the box never sees the key.
    if (watched == EditSort && IsPlainKeyPress(event, Qt::Key_F5)) {
        SbtSortClick();
        return true;
    }
    return TFrmBaseCond::FormEventFilter(watched, event);
}

void TFrmOrderCond::SbtSortClick()
{
    PickClassInto(EditSort, this);
}

TFrmBookShortCond::TFrmBookShortCond(QWidget* parent) : TFrmOrderCond(TOrderDesc::Books(), parent) {}

TFrmMagzOrderCond::TFrmMagzOrderCond(QWidget* parent) : TFrmOrderCond(TOrderDesc::Magz(), parent) {}
