/*
 * The search dialog shared by the catalogues, built over one TCatalogueDesc. NewCommonTerms
 * creates the common boxes and pickers, and LayOutTerms places caption/control pairs under a red
 * note. CommonTerms gathers the box texts. BuildCondition checks the terms and, when none is
 * refused, sets Condition.
 */
#include "uCatalogueCond.h"

#include "uAppSession.h"
#include "uCatalogueEdits.h"
#include "uCatalogueRules.h"
#include "uDMData.h"
#include "uFindPublish.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uSortSet.h"
#include "uVXForms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TFrmCatalogueCond::TFrmCatalogueCond(const TCatalogueDesc& desc, QWidget* parent)
    : TFrmBaseCond(parent), m_desc(&desc)
{
}

QLineEdit* TFrmCatalogueCond::NewBox(const char* name)
{
    return NewCatalogueBox(this, Panel1, name);
}

QComboBox* TFrmCatalogueCond::NewCombo(const char* name)
{
    return NewCatalogueCombo(this, Panel1, name);
}

void TFrmCatalogueCond::NewCommonTerms()
{
    EditCode = NewBox("EditCode");
    EditName = NewBox("EditName");
    EditScode = NewBox("EditScode");
    EditPublisher = NewBox("EditPublisher");
    SpeedButton1 = NewToolButton(Panel1, "SpeedButton1", QStringLiteral("..."));
    EditISBN = NewBox("EditISBN");
    EditSort = NewBox("EditSort");
    SbtSort = NewToolButton(Panel1, "SbtSort", QStringLiteral("..."));
    EditWriter = NewBox("EditWriter");
    CmbPosi = NewCombo("CmbPosi");
    CmbState = NewCombo("CmbState");
    // The empty first item lets the operator leave the state unchosen.
    CmbState->addItems({QString(), TCatalogueRules::StateIn, TCatalogueRules::StateOut, TCatalogueRules::StateRejected});
    EditRemarks = NewBox("EditRemarks");
    // The picker buttons take no focus, so Tab passes from box to box.
    for (QToolButton* b : {SpeedButton1, SbtSort})
        b->setFocusPolicy(Qt::NoFocus);
    // After AttachKeyHandler: F5 opens the pickers before the base sees the key.
    for (QWidget* w : {EditSort, EditPublisher})
        w->installEventFilter(this);
    ConnectGuarded(SbtSort, &QToolButton::clicked, &TFrmCatalogueCond::SbtSortClick);
    ConnectGuarded(SpeedButton1, &QToolButton::clicked, &TFrmCatalogueCond::SpeedButton1Click);
    // The cells wrap each box with its button; they can be made only after both exist, and the
    // layout then places the cells instead of the bare boxes.
    PublisherCell = WithPickButton(Panel1, EditPublisher, SpeedButton1);
    SortCell = WithPickButton(Panel1, EditSort, SbtSort);
}

TCatalogueTerms TFrmCatalogueCond::CommonTerms() const
{
    TCatalogueTerms t;
    // The texts are taken as typed, without trimming.
    t.code = EditCode->text();
    t.name = EditName->text();
    t.scode = EditScode->text();
    t.publisher = EditPublisher->text();
    t.isbn = EditISBN->text();
    t.sortCode = EditSort->text();
    t.writer = EditWriter->text();
    t.posi = CmbPosi->currentText();
    t.state = CmbState->currentText();
    t.remarks = EditRemarks->text();
    return t;
}

QGridLayout* TFrmCatalogueCond::LayOutTerms(const QString& note, std::span<const std::pair<const char*, QWidget*>> pairs,
                                            int* rows)
{
    auto* noteLabel = new QLabel(note, Panel1);
    noteLabel->setObjectName(QStringLiteral("LabelNote"));
    noteLabel->setStyleSheet(QStringLiteral("color: red;"));
    auto* grid = new QGridLayout(Panel1);
    grid->addWidget(noteLabel, 0, 0, 1, 4);
    int i = 0;
    for (const auto& [caption, w] : pairs) {
        // Two pairs a row below the note: i=0 goes to row 1, column 0; i=1 to row 1, column 2; i=2
        // to row 2, column 0. Labels use the even columns and controls the odd ones.
        const int r = 1 + i / 2, c = (i % 2) * 2;
        auto* label = new QLabel(QString::fromUtf8(caption), Panel1);
        label->setBuddy(w);
        grid->addWidget(label, r, c, Qt::AlignRight);
        grid->addWidget(w, r, c + 1);
        ++i;
    }
    if (rows)
        *rows = 1 + (i + 1) / 2;
    return grid;
}

void TFrmCatalogueCond::InitForm()
{
    TFrmBaseCond::InitForm();
    // Cleared first, so calling InitForm again does not duplicate the positions; the blank item
    // stays first.
    CmbPosi->clear();
    CmbPosi->addItem(QString());
    auto q = Db().exec(QStringLiteral("SELECT Code FROM Bookposi ORDER BY Id"));
    while (q.next())
        CmbPosi->addItem(q.value(0).toString());
    CmbPosi->setCurrentIndex(0);
}

QList<QWidget*> TFrmCatalogueCond::TermBoxes() const
{
    // Code, title, original title, call number, publisher, ISBN, class, author, translator,
    // summary, abstract.
    return {EditCode, EditName, nullptr, EditScode, EditPublisher, EditISBN, EditSort, EditWriter, nullptr, EditRemarks, nullptr};
}

bool TFrmCatalogueCond::BuildCondition()
{
    const TSession& session = AppSession();
    const TCatalogueTerms terms = Terms();
    // On a refusal, Condition is left unchanged and the method returns false.
    if (RefuseSearch(TCatalogueRules::TermsRefusal(*m_desc, terms), TermBoxes()))
        return false;
    // The session's business date and new-book day count are passed along with the terms.
    Condition = TCatalogueRules::TermsCondition(Db(), *m_desc, terms, session.businessDate, session.params.newBookDays);
    return true;
}

bool TFrmCatalogueCond::FormEventFilter(QObject* watched, QEvent* event)
{
    // F5 in EditSort opens the class picker; F5 in any other watched control opens the publisher
    // picker.
    if (IsPlainKeyPress(event, Qt::Key_F5)) {
        if (watched == EditSort)
            SbtSortClick();
        else
            SpeedButton1Click();
        return true;
    }
    return TFrmBaseCond::FormEventFilter(watched, event);
}

void TFrmCatalogueCond::SbtSortClick()
{
    // The chosen class goes into EditSort.
    PickClassInto(EditSort, this);
}

void TFrmCatalogueCond::SpeedButton1Click()
{
    TFrmFindPublish picker(this);
    RunPickerInto(picker, EditPublisher);
}
