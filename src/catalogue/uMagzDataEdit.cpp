/*
 * Builds the periodical form on the shared catalogue editor. The constructor creates the
 * periodical-only boxes, lays them out with the shared ones as label pairs, chains the tab order
 * and binds the simple columns. Publisher and PubDate are not in that binding: SetOwnControl
 * carries them into the form and WriteOwnControls carries them back. RbxClick switches between the
 * running-number box and the missing-issue box; it runs at construction and again on each
 * FormShow. SaveData stores the issue kind in IsNew before the base save, and NewRowDefaults gives
 * a new row its order year.
 */
#include "uMagzDataEdit.h"

#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uMagzMemo.h"
#include "uPublic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// A date edit shows its minimum as blank: the column holds no date.
const QDate kNoDate(1900, 1, 1);
} // namespace

TFrmMagzDataEdit::TFrmMagzDataEdit(QWidget* parent) : TFrmCatalogueDataEdit(TCatalogueDesc::Magz(), parent)
{
    setObjectName(QStringLiteral("FrmMagzDataEdit"));
    setWindowTitle(QStringLiteral("期刊信息"));
    HelpTopic = THelpTopic::MagzData;

    NewHeadBoxes();
    DBEdit1 = NewBox("DBEdit1");
    EditPubNo = NewBox("EditPubNo");
    CmbPubfreq = NewCombo("CmbPubfreq");
    CmbPubfreq->addItems(TCatalogueRules::Frequencies());
    EditYear = NewBox("EditYear");
    EditPeriodNo = NewBox("EditPeriodNo");
    EditZPeriodNo = NewBox("EditZPeriodNo");
    EditPostNo = NewBox("EditPostNo");
    EditPeriodSt = NewBox("EditPeriodSt");
    DTPPubDate = NewDateBox("DTPPubDate");
    // The minimum date doubles as the no-date marker. With the special value text, a date equal to
    // kNoDate shows as a blank, and WriteOwnControls turns it back into a cleared column.
    DTPPubDate->setMinimumDate(kNoDate);
    DTPPubDate->setSpecialValueText(QStringLiteral(" "));
    NewLookupCombos();
    NewStockBoxes();
    EditRemarks = NewMemo("EditRemarks", 70);
    NewLoanBoxes();
    // NewIssueKindCell returns the cell holding both radio buttons and sets Rbx and Rbg through
    // the pointers. Checking Rbg here makes every new form start as a back issue.
    QWidget* radios = NewIssueKindCell(this, Panel1, &Rbx, &Rbg);
    Rbg->setChecked(true);
    ChkCopy = new QCheckBox(QStringLiteral("新增时是否复制上一本期刊信息"), Panel1);
    ChkCopy->setObjectName(QStringLiteral("ChkCopy"));
    AttachKeyHandler(ChkCopy);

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

    // LayOutPairs places these pairs in this order and returns the row index r. The memo, loan and
    // options rows are then placed from r. The empty label gives kindBoxes a cell of its own, and
    // the class and supplier boxes carry their pick buttons.
    const std::pair<const char*, QWidget*> pairs[] = {
        {"期刊编号:(条形码)", EditCode},  {"ISSN号:", EditISBN},
        {"分类号:", WithPickButton(Panel1, EditSort, SpeedButton1)},
        {"书次号:", DBEdit8},             {"索刊号:", EditSCode},       {"名  称:", EditName},
        {"编辑部:", DBEdit1},             {"统一刊号:", EditPubNo},     {"出版周期:", CmbPubfreq},
        {"订购年度:", EditYear},          {"期 号:", EditPeriodNo},     {"邮发代号:", EditPostNo},
        {"期刊类型:", radios},            {"", kindBoxes},              {"出版日期:", DTPPubDate},
        {"架位:", CmbPosi},               {"语言:", CmbLang},           {"印刷:", CmbPrint},
        {"尺寸:", CmbSize},               {"等级:", CmbGrade},          {"附件:", CmbAttach},
        {"登记日期:", DTPRegDate},        {"期刊价格:", EditPrice},     {"成本价:", EditAvePrice},
        {"期刊页码:", DBEdit7},           {"限制外借:", DBComboBox6},
        {"供应商:", WithPickButton(Panel1, EditSupplier, SpeedButton2)},
    };
    auto* grid = new QGridLayout(Panel1);
    int r = LayOutPairs(grid, pairs);
    AddMemoRow(grid, r, "目  录:", EditRemarks);
    AddLoanRow(grid, r, "借阅人:");
    AddOptionsRow(grid, r, new QHBoxLayout);

    // Both radios come before the two kind boxes. Whichever of EditZPeriodNo or EditPeriodSt is
    // hidden is passed over, because Qt gives no focus to hidden widgets.
    QWidget* order[] = {EditCode, EditISBN, EditSort, DBEdit8, EditSCode, EditName, DBEdit1, EditPubNo, CmbPubfreq,
                        EditYear, EditPeriodNo, EditPostNo, Rbx, Rbg, EditZPeriodNo, EditPeriodSt, DTPPubDate, CmbPosi,
                        CmbLang, CmbPrint, CmbSize, CmbGrade, CmbAttach, DTPRegDate, EditPrice, EditAvePrice, DBEdit7,
                        DBComboBox6, EditSupplier, EditRemarks, ChkCopy, BtSaveAdd, BtSaveExit, BtCancelExit};
    ChainTabOrder(order);
    WatchCommonControls();
    // Both radios go to one slot that reads only Rbx, so a click on either refreshes which pair is
    // visible.
    connect(Rbx, &QRadioButton::clicked, this, &TFrmMagzDataEdit::RbxClick);
    connect(Rbg, &QRadioButton::clicked, this, &TFrmMagzDataEdit::RbxClick);

    // These columns pass between field and control through the base's binding. Publisher and
    // PubDate are absent here and go through SetOwnControl and WriteOwnControls instead.
    BindColumns({{"PubNo", EditPubNo},
                 {"Pubfreq", CmbPubfreq},
                 {"Orderyear", EditYear},
                 {"PeriodNo", EditPeriodNo},
                 {"ZPeriodNo", EditZPeriodNo},
                 {"PostNo", EditPostNo},
                 {"PeriodSt", EditPeriodSt}});
    // With Rbg checked, this first call hides the running number and shows the missing issues.
    RbxClick();
    resize(800, 480);
}

// Called with each column's stored value. It returns true only for the two columns it takes,
// leaving every other column to the base. Publisher has no box: it is kept in m_publisher, and an
// invalid or null value becomes an empty string. A PubDate that toDate cannot make valid shows as
// kNoDate, that is, blank.
bool TFrmMagzDataEdit::SetOwnControl(const QString& column, const QVariant& value)
{
    if (column.compare(QStringLiteral("Publisher"), Qt::CaseInsensitive) == 0) {
        m_publisher = value.isValid() && !value.isNull() ? value.toString() : QString();
        return true;
    }
    if (column.compare(QStringLiteral("PubDate"), Qt::CaseInsensitive) == 0) {
        const QDate d = TDbConnection::toDate(value);
        DTPPubDate->setDate(d.isValid() ? d : kNoDate);
        return true;
    }
    return false;
}

// A publisher that is blank or only whitespace is cleared rather than stored, and any other
// publisher is stored trimmed, so " X " becomes "X". A date still at kNoDate also clears its
// field.
void TFrmMagzDataEdit::WriteOwnControls()
{
    TField* publisher = AdoqEdit->FieldByName(QStringLiteral("Publisher"));
    if (m_publisher.trimmed().isEmpty())
        publisher->Clear();
    else
        publisher->SetAsString(m_publisher.trimmed());
    TField* pubDate = AdoqEdit->FieldByName(QStringLiteral("PubDate"));
    if (DTPPubDate->date() == kNoDate)
        pubDate->Clear();
    else
        pubDate->SetAsDate(DTPPubDate->date());
}

// Orderyear is stored as the decimal text of the given day's year, not as a number.
void TFrmMagzDataEdit::NewRowDefaults(const QDate& today)
{
    AdoqEdit->FieldByName(QStringLiteral("Orderyear"))->SetAsString(QString::number(today.year()));
}

// RbxClick runs after the base FormShow, so the kind boxes match whichever radio is checked by
// then.
void TFrmMagzDataEdit::FormShow()
{
    TFrmCatalogueDataEdit::FormShow();
    RbxClick();
}

// Exactly one label-and-box pair is visible at a time: the running number when Rbx is checked, the
// missing issues otherwise.
void TFrmMagzDataEdit::RbxClick()
{
    const bool current = Rbx->isChecked();
    LabelZPeriodNo->setVisible(current);
    EditZPeriodNo->setVisible(current);
    LabelPeriodSt->setVisible(!current);
    EditPeriodSt->setVisible(!current);
}

// A blank ISSN does nothing. If copy sources are found, only the first is copied into the form; if
// none are found, the form is left unchanged.
void TFrmMagzDataEdit::EditISBNExit()
{
    const QString issn = EditISBN->text().trimmed();
    if (issn.isEmpty())
        return;
    const QList<QVariantMap> rows = TCatalogueRules::CopySources(Db(), desc(), false, issn);
    if (!rows.isEmpty())
        CopyInto(rows.first());
}

// The popup lives on the stack, so it lasts only for the EditInPopup call on EditRemarks.
void TFrmMagzDataEdit::EditRemarksDblClick()
{
    TFrmMagzMemo popup(this);
    EditInPopup(popup, EditRemarks);
}

// IsNew is written only while a row is open, true when Rbx is checked. It is set before the base
// save so that it is saved with the row.
void TFrmMagzDataEdit::SaveData()
{
    if (RowOpen())
        AdoqEdit->FieldByName(QStringLiteral("IsNew"))->SetAsBoolean(Rbx->isChecked());
    TFrmCatalogueDataEdit::SaveData();
}
