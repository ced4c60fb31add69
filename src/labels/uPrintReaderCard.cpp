/*
 * Builds the reader-card window and prints, previews or designs its two card templates. The radio
 * buttons choose the template in CurrentTemplate, and InitForm loads the card-back text from
 * AcctInfo into Memo1. Print and preview open a fresh reader dataset from the statement,
 * condition, order and row limit given to the constructor, and pass the memo text to the template
 * as CardMemo. Design opens the template without data. Exit saves the memo text before closing,
 * creating the parameters row when the update touches none.
 */
#include "uPrintReaderCard.h"

#include "uDMData.h"
#include "uMessages.h"
#include "uPublic.h"
#include "uReportActions.h"
#include "uSqlDataSet.h"
#include "uSysParams.h"
#include "uVXColors.h"
#include "uVXForms.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString frontTemplate = QStringLiteral("ReaderCard.rmf");
const QString backTemplate = QStringLiteral("ReaderCardB.rmf");

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Off, so a focused push button does not become the default button that Enter presses.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFrmPrintReaderCard::TFrmPrintReaderCard(QString select, TSqlCondition condition, QString orderBy, int maxRows, QWidget* parent)
    : TFrmBaseD(parent), m_select(std::move(select)), m_condition(std::move(condition)), m_orderBy(std::move(orderBy)),
      m_maxRows(maxRows)
{
    setObjectName(QStringLiteral("FrmPrintReaderCard"));
    setWindowTitle(QStringLiteral("打印借书证"));
    HelpTopic = THelpTopic::ReaderCards;
    Rb1 = new QRadioButton(QStringLiteral("打印借书证正面"), this);
    Rb1->setObjectName(QStringLiteral("Rb1"));
    // Checked before the toggled handlers are connected below, so CurrentTemplate is not set here;
    // InitForm sets it.
    Rb1->setChecked(true);
    Rb2 = new QRadioButton(QStringLiteral("打印借书证背面"), this);
    Rb2->setObjectName(QStringLiteral("Rb2"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    SbtPrint = button(this, "SbtPrint", QStringLiteral("打印"));
    SbtPreview = button(this, "SbtPreview", QStringLiteral("打印预览"));
    SbtDesign = button(this, "SbtDesign", QStringLiteral("报表设计"));
    BtExit = button(this, "BtExit", QStringLiteral("退出(&E)"));

    auto* sides = new QHBoxLayout;
    sides->addWidget(Rb1);
    sides->addWidget(Rb2);
    sides->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {SbtPrint, SbtPreview, SbtDesign, BtExit})
        buttons->addWidget(b);
    auto* main = new QVBoxLayout(this);
    main->addLayout(sides);
    main->addWidget(new QLabel(QStringLiteral("借书证背面文字："), this));
    main->addWidget(Memo1);
    main->addLayout(buttons);
    resize(460, 320);
    for (QWidget* w : std::initializer_list<QWidget*>{Rb1, Rb2, Memo1, SbtPrint, SbtPreview, SbtDesign, BtExit})
        AttachKeyHandler(w);

    // Only the button turning on writes, so one switch sets the template once; the other button's
    // turning off is ignored.
    ConnectGuarded(Rb1, &QRadioButton::toggled, [this](bool on) { if (on) CurrentTemplate = frontTemplate; });
    ConnectGuarded(Rb2, &QRadioButton::toggled, [this](bool on) { if (on) CurrentTemplate = backTemplate; });
    ConnectGuarded(SbtPrint, &QPushButton::clicked, &TFrmPrintReaderCard::SbtPrintClick);
    ConnectGuarded(SbtPreview, &QPushButton::clicked, &TFrmPrintReaderCard::SbtPreviewClick);
    ConnectGuarded(SbtDesign, &QPushButton::clicked, &TFrmPrintReaderCard::SbtDesignClick);
    ConnectGuarded(BtExit, &QPushButton::clicked, &TFrmPrintReaderCard::BtExitClick);
}

void TFrmPrintReaderCard::InitForm()
{
    TFrmBaseD::InitForm();
    SetWindowColour(this, clFormCream);
    // The text comes from the AcctInfo rows taken in Id order.
    Memo1->setPlainText(Db().scalar(QStringLiteral("SELECT Rcardmemo FROM AcctInfo ORDER BY Id")).toString());
    // Brings the template in line with whichever side is checked when the window opens.
    CurrentTemplate = Rb2->isChecked() ? backTemplate : frontTemplate;
}

void TFrmPrintReaderCard::runTemplate(int action)
{
    // A local dataset is built on each run, so every print or preview reads the readers afresh
    // with the stored statement and limit.
    TSqlDataSet readers(&Db());
    readers.SetName(QStringLiteral("Readers"));
    readers.SetSelect(m_select, m_condition, m_orderBy);
    readers.SetMaxRows(m_maxRows);
    readers.Open();
    TRptDataSet data(&readers);
    // CardMemo carries the memo as it stands now, unsaved edits included.
    RunReportTemplate(this, CurrentTemplate, &data, TReportAction(action), {{QStringLiteral("CardMemo"), Memo1->toPlainText()}},
                      QStringLiteral("没有可以打印的读者！"));
}

void TFrmPrintReaderCard::SbtPrintClick()
{
    runTemplate(int(TReportAction::Print));
}

void TFrmPrintReaderCard::SbtPreviewClick()
{
    runTemplate(int(TReportAction::Preview));
}

void TFrmPrintReaderCard::SbtDesignClick()
{
    // Design passes no dataset, so it works without reading any readers.
    RunReportTemplate(this, CurrentTemplate, nullptr, TReportAction::Design);
}

void TFrmPrintReaderCard::BtExitClick()
{
    try {
        // No WHERE clause: the text goes into every AcctInfo row.
        const QString update = QStringLiteral("UPDATE AcctInfo SET Rcardmemo = ?");
        // A library without its parameters row gets it first.
        if (Db().execAffected(update, {Memo1->toPlainText()}) == 0) {
            CreateSystemParameters(Db());
            Db().exec(update, {Memo1->toPlainText()});
        }
    } catch (const std::exception& e) {
        ShowSaveFailed(e);
        return;
    }
    close();
}
