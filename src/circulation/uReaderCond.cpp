/*
 * Builds the reader search dialog, with six fields in a two-column grid. The type and department
 * boxes are refilled from their code tables on each InitForm. BuildCondition gathers the fields
 * into TReaderTerms and lets TReaderRules refuse them before any condition is built. If they are
 * not refused, it stores TReaderRules::TermsCondition in Condition.
 */
#include "uReaderCond.h"

#include "uDMData.h"
#include "uMessages.h"
#include "uReaderRules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// Reads column 0 of every row as text, in the order the statement returns; an empty result gives
// an empty list.
QStringList codes(const QString& sql)
{
    QStringList out;
    auto q = Db().exec(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

TFrmReaderCond::TFrmReaderCond(QWidget* parent) : TFrmBaseCond(parent)
{
    setObjectName(QStringLiteral("FrmReaderCond"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        AttachKeyHandler(e);
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(Panel1);
        c->setObjectName(QString::fromLatin1(name));
        // Editable, so a code that is not in the list can still be typed.
        c->setEditable(true);
        AttachKeyHandler(c);
        return c;
    };
    EditCode = edit("EditCode");
    EditName = edit("EditName");
    CmbSort = combo("CmbSort");
    CmbDepartment = combo("CmbDepartment");
    EditTel = edit("EditTel");
    EditAddr = edit("EditAddr");
    LabelNote = new QLabel(QStringLiteral("注意:姓名支持按简拼/五笔码查询!"), Panel1);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setStyleSheet(QStringLiteral("color: red;"));

    auto* grid = new QGridLayout(Panel1);
    // Each pair becomes one grid row, caption on the left and control on the right; the note then
    // spans both columns below the last row.
    const std::pair<const char*, QWidget*> rows[] = {{"编  号：", EditCode}, {"姓  名：", EditName},
                                                     {"类  别：", CmbSort},  {"部  门：", CmbDepartment},
                                                     {"电  话：", EditTel},  {"地  址：", EditAddr}};
    int r = 0;
    for (const auto& [caption, w] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), Panel1), r, 0);
        grid->addWidget(w, r, 1);
        ++r;
    }
    grid->addWidget(LabelNote, r, 0, 1, 2);
    resize(360, 300);
}

void TFrmReaderCond::InitForm()
{
    TFrmBaseCond::InitForm();
    for (const auto& [combo, sql] : {std::pair{CmbSort, QStringLiteral("SELECT Code FROM ReaderType ORDER BY Code")},
                                     std::pair{CmbDepartment, QStringLiteral("SELECT Code FROM Readerdept ORDER BY Code")}}) {
        // Clearing first keeps repeated InitForm calls from stacking duplicate codes.
        combo->clear();
        // The blank first item, selected below, makes each box start empty.
        combo->addItem(QString());
        combo->addItems(codes(sql));
        combo->setCurrentIndex(0);
    }
    EditCode->setFocus();
}

bool TFrmReaderCond::BuildCondition()
{
    TReaderTerms terms;
    terms.code = EditCode->text();
    terms.name = EditName->text();
    terms.type = CmbSort->currentText();
    terms.department = CmbDepartment->currentText();
    terms.phone = EditTel->text();
    terms.address = EditAddr->text();
    // On a refusal the method returns false before Condition is touched, so the previous condition
    // stays.
    if (RefuseSearch(TReaderRules::TermsRefusal(terms), {EditCode, EditName, CmbSort, CmbDepartment, EditTel, EditAddr}))
        return false;
    Condition = TReaderRules::TermsCondition(Db(), terms);
    return true;
}
