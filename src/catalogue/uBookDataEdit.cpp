/*
 * Builds the book editor on the catalogue editor base. The constructor creates the book-only boxes
 * among the shared ones, lays them out three label/control pairs a row and, when the catalogue has
 * no codes, hides the code, loan and copy-cataloguing controls. FormEventFilter handles F5 in the
 * publisher box, Enter in the abstract box and a double-click on the abstract box. EditISBNEnter
 * fills the publisher from the ISBN. When 套录 is checked, it then copies a matching earlier
 * description from the source that the radio pair selects.
 */
#include "uBookDataEdit.h"

#include "uBookMemo.h"
#include "uBookMemo1.h"
#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uFindBookSet.h"
#include "uFindPublish.h"
#include "uPublic.h"
#include "uVXForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

// Delegates to the protected constructor with the Books description; subclasses pass their own
// description to that constructor.
TFrmBookDataEdit::TFrmBookDataEdit(QWidget* parent) : TFrmBookDataEdit(TCatalogueDesc::Books(), parent)
{
}

TFrmBookDataEdit::TFrmBookDataEdit(const TCatalogueDesc& catalogue, QWidget* parent)
    : TFrmCatalogueDataEdit(catalogue, parent)
{
    setObjectName(QStringLiteral("FrmBookDataEdit"));
    setWindowTitle(QStringLiteral("图书信息"));
    HelpTopic = THelpTopic::BookData;
    // Read once, so the layout, the hidden controls and the tab order below all follow the same
    // choice.
    const bool codes = catalogue.HasCodes();

    // The inherited New* helpers create the shared controls that the pair list and the tab order
    // refer to, such as EditCode and the Cmb lookups. Both of those take the pointers, so every
    // control must exist before they are built.
    NewHeadBoxes();
    EditSet = NewBox("EditSet");
    EditYName = NewBox("EditYName");
    EditPublisher = NewBox("EditPublisher");
    SpeedButton3 = NewPickButton("SpeedButton3");
    DBEdit1 = NewBox("DBEdit1");
    DBEdit2 = NewBox("DBEdit2");
    NewLookupCombos();
    DBEdit9 = NewBox("DBEdit9");
    NewStockBoxes();
    DBEdit10 = NewBox("DBEdit10");
    EditRemarks = NewMemo("EditRemarks", 54);
    NewLoanBoxes();
    EditRemarks1 = NewMemo("EditRemarks1", 54);
    ChkSet = new QCheckBox(QStringLiteral("套录"), Panel1);
    ChkSet->setObjectName(QStringLiteral("ChkSet"));
    // Checked by default, so Enter in the ISBN box copies a description; the no-codes branch below
    // unchecks it.
    ChkSet->setChecked(true);
    NewRadioPair(this, Panel1, &Rb2, "Rb2", QStringLiteral("预编库"), &Rb1, "Rb1", QStringLiteral("图书库"));
    // The default source for copying is 预编库: EditISBNEnter passes Rb2->isChecked() to CopySources.
    Rb2->setChecked(true);
    ChkCopy = new QCheckBox(QStringLiteral("新增时是否复制上一本书信息"), Panel1);
    ChkCopy->setObjectName(QStringLiteral("ChkCopy"));
    for (QWidget* w : {static_cast<QWidget*>(ChkSet), static_cast<QWidget*>(ChkCopy)})
        AttachKeyHandler(w);

    // Three label/control pairs a row, in tab order; a picker button sits beside its box.
    std::vector<std::pair<const char*, QWidget*>> pairs = {
        {"书籍编号:(条形码)", EditCode}, {"卷册号：", EditSet},      {"ISBN号:", EditISBN},
        {"分类号:", WithPickButton(Panel1, EditSort, SpeedButton1)}, {"书次号:", DBEdit8}, {"索书号：", EditSCode},
        {"中文名称:", EditName},           {"原文名称:", EditYName},
        {"出版社:", WithPickButton(Panel1, EditPublisher, SpeedButton3)},
        {"作  者:", DBEdit1},              {"译  者:", DBEdit2},      {"架位:", CmbPosi},
        {"语言:", CmbLang},                {"印刷:", CmbPrint},       {"尺寸:", CmbSize},
        {"等级:", CmbGrade},               {"附件:", CmbAttach},      {"出版日期:", DBEdit9},
        {"登记日期:", DTPRegDate},         {"书籍价格:", EditPrice},  {"成本价:", EditAvePrice},
        {"书籍页码:", DBEdit7},            {"版次:", DBEdit10},       {"限制外借:", DBComboBox6},
        {"供应商:", WithPickButton(Panel1, EditSupplier, SpeedButton2)},
    };
    // Without a code the record starts at its ISBN.
    if (!codes) {
        // Worked example: the list begins Code, Set, ISBN; the swap gives Code, ISBN, Set, and the
        // erase drops Code. The first row then reads ISBN, Set, 分类号.
        std::swap(pairs[1], pairs[2]);
        pairs.erase(pairs.begin());
    }
    auto* grid = new QGridLayout(Panel1);
    // LayOutPairs returns the row after the pairs. The memo, loan and options rows are then placed
    // from r in this order.
    int r = LayOutPairs(grid, pairs);
    AddMemoRow(grid, r, "内容简介:", EditRemarks);
    // The borrower row is added only for a catalogue with codes.
    if (codes)
        AddLoanRow(grid, r, "借书人:");
    AddMemoRow(grid, r, "摘  要:", EditRemarks1);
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
            // Disabled as well as hidden, so the tab chain below, which still names these
            // controls, passes over them.
            w->hide();
            w->setEnabled(false);
        }
        // Unchecked, so EditISBNEnter stops after filling the publisher and never copies a
        // description.
        ChkSet->setChecked(false);
    }
    AddOptionsRow(grid, r, options);

    QWidget* order[] = {EditCode, EditSet, EditISBN, EditSort, DBEdit8, EditSCode, EditName, EditYName, EditPublisher,
                        DBEdit1, DBEdit2, CmbPosi, CmbLang, CmbPrint, CmbSize, CmbGrade, CmbAttach, DBEdit9,
                        DTPRegDate, EditPrice, EditAvePrice, DBEdit7, DBEdit10, DBComboBox6, EditSupplier,
                        EditRemarks, EditRemarks1, ChkSet, Rb2, Rb1, ChkCopy, BtSaveAdd, BtSaveExit, BtCancelExit};
    // Puts ISBN before Set in the tab chain, matching the layout after the swap above; with codes,
    // the order stays Code, Set, ISBN.
    if (!codes)
        std::swap(order[1], order[2]);
    ChainTabOrder(order);
    // After AttachKeyHandler: these filters see the keys first.
    WatchCommonControls();
    // These two controls get the handling in FormEventFilter: F5 in the publisher box, and Enter
    // in the abstract box.
    for (QWidget* w : {static_cast<QWidget*>(EditPublisher), static_cast<QWidget*>(EditRemarks1)})
        w->installEventFilter(this);
    ConnectGuarded(SpeedButton3, &QToolButton::clicked, &TFrmBookDataEdit::SpeedButton3Click);

    // Binds each book-only column by name to its box, for example CodeSet to the 卷册号 box and
    // PubNum to the 版次 box.
    BindColumns({{"CodeSet", EditSet},
                 {"YName", EditYName},
                 {"Publisher", EditPublisher},
                 {"Translator", DBEdit2},
                 {"PubDate", DBEdit9},
                 {"PubNum", DBEdit10},
                 {"Remarks1", EditRemarks1}});
    resize(780, 500);
}

bool TFrmBookDataEdit::FormEventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key, so neither the base filter nor the box sees the F5.
    if (watched == EditPublisher && IsPlainKeyPress(event, Qt::Key_F5)) {
        SpeedButton3Click();
        return true;
    }
    // A plain Enter in the abstract box moves focus to 保存增加 instead of adding a line break.
    if (watched == EditRemarks1 && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        BtSaveAdd->setFocus();
        return true;
    }
    // A plain text edit receives its mouse events on its viewport, so the double-click is matched
    // there rather than on EditRemarks1.
    if (watched == EditRemarks1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        EditRemarks1DblClick();
        return true;
    }
    return TFrmCatalogueDataEdit::FormEventFilter(watched, event);
}

void TFrmBookDataEdit::EditISBNEnter()
{
    const QString isbn = EditISBN->text().trimmed();
    // The publisher is filled even when 套录 is off; only the copying depends on the check box.
    FillPublisher(isbn);
    if (!ChkSet->isChecked())
        return;
    // Rb2 checked takes the copy sources from 预编库; otherwise they come from 图书库. No rows means
    // nothing is copied.
    const QList<QVariantMap> rows = TCatalogueRules::CopySources(Db(), desc(), Rb2->isChecked(), isbn);
    if (rows.isEmpty())
        return;
    int chosen = 0;
    // A single match is copied at once; several matches open the chooser. Closing the chooser
    // unconfirmed gives -1, so nothing is copied.
    if (rows.size() > 1) {
        TFrmFindBookSet chooser(this);
        chooser.SetRows(rows);
        chooser.exec();
        chosen = chooser.Confirmed ? chooser.CurrentRow() : -1;
    }
    // The range check also stops a CurrentRow that lies outside rows.
    if (chosen >= 0 && chosen < rows.size())
        CopyInto(rows[chosen]);
}

void TFrmBookDataEdit::FillPublisher(const QString& isbn)
{
    const QString publisher = TCatalogueRules::PublisherForIsbn(Db(), isbn);
    // An empty result leaves the publisher box as the operator typed it.
    if (!publisher.isEmpty())
        EditPublisher->setText(publisher);
}

void TFrmBookDataEdit::SpeedButton3Click()
{
    TFrmFindPublish picker(this);
    // The picker's choice goes into EditPublisher through RunPickerInto.
    RunPickerInto(picker, EditPublisher);
}

void TFrmBookDataEdit::EditRemarksDblClick()
{
    TFrmBookMemo popup(this);
    // The summary is edited in the larger popup; EditInPopup carries the text between the box and
    // the popup.
    EditInPopup(popup, EditRemarks);
}

void TFrmBookDataEdit::EditRemarks1DblClick()
{
    TFrmBookMemo1 popup(this);
    // The abstract uses its own popup class, which differs from the summary's only in its caption.
    EditInPopup(popup, EditRemarks1);
}
